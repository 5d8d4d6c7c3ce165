#pragma once

// A long randomised run of one plug-in instance, driven the way hosts and users drive it: the
// audio thread renders random block sizes while the message thread automates every host
// parameter by value and by text, saves and restores the state, and loads and removes reference
// tracks; the sample rate changes between sessions. Every output sample is checked.
//
// The driver only uses juce::AudioProcessor, so the same run works on the plug-in loaded through
// the test host and on the processor linked into the test (which can also count allocations).

#include "tools/host/HostTransport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <set>

namespace korvix::test
{
/** What differs between the ways of reaching the plug-in. */
class SoakTarget
{
public:
    virtual ~SoakTarget() = default;

    virtual juce::AudioProcessor& processor() = 0;
    /** The play head the processor reads; the driver moves it on the audio thread only. */
    virtual host::HostTransport& transport() = 0;

    /** Message thread, while no block runs. */
    virtual void prepare (double sampleRate, int maximumBlockSize) = 0;
    virtual void release() = 0;

    /** Message thread, while blocks run. */
    virtual juce::MemoryBlock saveState() = 0;
    virtual void restoreState (const juce::MemoryBlock&) = 0;
    virtual juce::String textFor (juce::AudioProcessorParameter&, float normalised) = 0;
    /** The plug-in's own reading of a value text, whatever it makes of it. */
    virtual std::optional<float> valueFor (juce::AudioProcessorParameter&, const juce::String& text) = 0;

    /** Reference tracks, message thread; false when this target cannot load them. */
    virtual bool loadTrack (int /*track*/, const juce::File&) { return false; }
    virtual bool removeTrack (int /*track*/) { return false; }

    /** Audio thread, around each block: whatever the block allocated, or -1 when not counted. */
    virtual void blockStarts() {}
    virtual long blockEnded() { return -1; }
};

struct SoakOptions
{
    double secondsOfAudio = 60.0;
    juce::int64 seed = 1;
    int inputChannels = 2; // into a stereo output
    /** Reference files the message thread loads into tracks and removes while playing. */
    juce::Array<juce::File> referenceFiles;
};

struct SoakReport
{
    double secondsRendered = 0.0;
    int blocks = 0, bypassedBlocks = 0, smallestBlock = 0, largestBlock = 0;
    std::set<double> sampleRates;
    int automations = 0, textAutomations = 0, audioThreadAutomations = 0;
    int stateSaves = 0, stateRestores = 0, trackLoads = 0, trackRemovals = 0;

    /** Output samples that are NaN, infinite or beyond +-16, and where the first one was. */
    juce::int64 badSamples = 0;
    juce::String firstBadSample;
    /** Texts the plug-in read as a value outside 0..1 or not a number. */
    juce::StringArray badTextValues;
    /** -1 when not counted. */
    long allocations = -1;
    juce::String firstAllocation;

    juce::String summary() const;
};

SoakReport runSoak (SoakTarget&, const SoakOptions&);

/** What every soak run must show: at least 60 s at all four rates, tracks loaded while playing,
    no sample out of bounds and every value text read back. */
void expectCleanRun (const SoakReport&);

/** Short reference files for the tracks: the given count, mixed formats, rates and lengths.
    Peaks at 0.08, so that B at the largest stream and track gains (+36 dB), through the
    listening filters' overshoot, stays within the output bound. */
juce::Array<juce::File> writeReferenceFiles (const juce::File& folder, int count);
} // namespace korvix::test
