#pragma once

#include "tools/host/HostedPlugin.h"

#include <memory>
#include <vector>

namespace korvix::host
{
/** A host parameter change at a time into the render. */
struct TimedParameter
{
    double seconds = 0.0;
    juce::String name;
    juce::String value; // normalised or value text, see HostedPlugin::parseValue
};

struct RenderSettings
{
    juce::File input;
    juce::File output;
    double sampleRate = 0.0; // 0: the input file's rate; otherwise the samples are taken as they are
    int blockSize = 512;
    bool offline = false;      // tells the plug-in it is rendering offline
    bool paced = false;        // hands out blocks no faster than real time
    int outputChannels = 0;    // 0: as many as the input has
    double extraSeconds = 0.0; // silence rendered after the input
    std::vector<TimedParameter> changes;
};

/** Runs an audio file through the plug-in into a 32-bit float WAV file. The audio runs on a
    thread of its own while this (the message) thread keeps dispatching messages, as in a DAW;
    parameter changes land on their exact sample by splitting the block there. The transport
    is taken as it is set on the plug-in. Leaves the plug-in unprepared. */
bool renderWav (HostedPlugin& plugin, const RenderSettings& settings, juce::String& error);

/** An audio file played through the plug-in in real time, the output discarded, on a thread of
    its own while the caller's thread runs the message loop: an editor open meanwhile sees the
    plug-in play as in a DAW. Parameter changes land on their frames as in a render. */
class LivePlayback
{
public:
    /** Reads the input (mono or stereo) and prepares the plug-in for it, with as many outputs as
        inputs, at the given rate (0: the input's). Fails with the reason in error. */
    static std::unique_ptr<LivePlayback> prepare (HostedPlugin& plugin, const juce::File& input, double sampleRate,
                                                  int blockSize, const std::vector<TimedParameter>& changes, juce::String& error);
    ~LivePlayback();

    void start();
    bool isFinished() const;
    // Seconds of the input processed so far.
    double getPlayedSeconds() const;
    double getLengthSeconds() const;

private:
    struct Impl;
    explicit LivePlayback (std::unique_ptr<Impl>);
    std::unique_ptr<Impl> impl;
};
} // namespace korvix::host
