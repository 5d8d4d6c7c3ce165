#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "common/Layouts.h"
#include "core/Constants.h"
#include "core/KorvidanAudioProcessor.h"

#include <cmath>
#include <limits>

using korvix::test::AllocationCounter;

namespace
{
struct ScriptedPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! present)
            return {};
        return info;
    }

    bool present = true;
    PositionInfo info;
};

// Varies the transport the way hosts do: stopped, playing, jumping, looping, odd tempi.
void scriptPosition (ScriptedPlayHead& head, int block, juce::int64 frame)
{
    auto& p = head.info;
    head.present = block % 11 != 5;
    p.setIsPlaying (block % 9 > 2);
    p.setIsLooping (block % 4 == 0);
    p.setTimeInSamples (block % 13 == 0 ? juce::Optional<juce::int64>() : juce::Optional<juce::int64> (frame));
    p.setTimeInSeconds ((double) frame / 48000.0);
    p.setPpqPosition ((double) frame / 24000.0 - (block % 17 == 0 ? 10.0 : 0.0));
    const double tempi[] = { 120.0, 0.0, -5.0, std::numeric_limits<double>::quiet_NaN(), 97.5 };
    p.setBpm (tempi[block % 5]);
    p.setLoopPoints (juce::AudioPlayHead::LoopPoints { 4.0, block % 3 == 0 ? 2.0 : 8.0 });
}

// Varies the parameters the callback reads between blocks: every mix path, monitor mode and
// filter position, and values a damaged document could hold.
void scriptParameters (korvix::Korvidan& model, int block)
{
    auto set = [&model] (const std::string& scope, int index, double value) {
        model.getParameterManager().setValue ({ scope, index }, value, nullptr, korvix::changeSourceModel);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int track = block % 3;
    set (korvix::globalSection, 4, track);                         // "Selected Track"
    set (korvix::globalSection, 0, block % 6 < 3 ? 0.0 : 1.0);     // "AB Switch"
    set (korvix::globalSection, 1, (block % 37) - 18.0);           // "A Stream Fader"
    set (korvix::globalSection, 2, 18.0 - (block % 29));           // "B Stream Fader"
    set (korvix::globalSection, 8, block % 5);                     // "Stereo Mode"
    set (korvix::globalSection, 9, block % 2);                     // "Stereo In Place"
    set (korvix::globalSection, 3, block % 6);                     // "Selected Tab"
    set (korvix::globalSection, 15, block % 4 < 2 ? 1.0 : 0.0);    // "Listen A + B"
    set (korvix::loudnessSection, 9, block % 8 < 4 ? 1.0 : 0.0);   // "Dynamics Pre Post"
    set (korvix::analysisSection, 59, block % 3 == 0 ? 0.0 : 1.0); // "PDC Switch"
    set (korvix::analysisSection, 60, (block * 997) % 100001);     // "PDC Value"
    const auto scope = korvix::trackScopeName (track);
    set (scope, 0, (block / 4) % 4);                      // "Track Sync"
    set (scope, 3, block % 7 - 3.0);                      // "Track Gain"
    set (scope, 14, block * 100.0);                       // "Cue 5 Frame"
    set (scope, 30, block % 5 == 0 ? nan : block * 50.0); // "Cue Sync Box Frame"
    set (scope, 4, block % 8 - 1.0);                      // "Selected Cue", also outside 0..4
    if (block % 23 == 0)
        model.getSlotTable().setPosition (track, block * 1000); // a position request from the editor
}

// Pause after each block lets disk worker A fill the voices' rings, so B streams while counted.
long countProcessAllocations (KorvidanAudioProcessor& p, int numChannels, int pauseMs = 0)
{
    static const int sizes[] = { 512, 1, 64, 441, 4096, 33, 20000, 128, 0, 2048, 16384, 16385, 7 };
    ScriptedPlayHead head;
    p.setPlayHead (&head);
    juce::AudioBuffer<float> storage (numChannels, 20000);
    juce::MidiBuffer midi;

    long total = 0;
    juce::int64 frame = 0;
    for (int block = 0; block < 400; ++block)
    {
        const int n = sizes[block % std::size (sizes)];
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                storage.setSample (c, i, (float) std::sin (0.01 * (double) (frame + i)) * 0.5f);

        juce::AudioBuffer<float> view (storage.getArrayOfWritePointers(), numChannels, n);
        scriptPosition (head, block, frame);
        scriptParameters (p.getModel(), block);
        if (block % 7 == 0)
            p.getModel().requestSyncCapture();

        AllocationCounter::start();
        p.processBlock (view, midi);
        total += AllocationCounter::stop();
        frame += block % 10 == 0 ? 5000 : n;

        if (pauseMs > 0)
            juce::Thread::sleep (pauseMs);
    }
    p.setPlayHead (nullptr);
    return total;
}
// A 3 s stereo sine as a 32-bit float WAV in the test's own home folder.
juce::File writeSine (double rate, const juce::String& name)
{
    auto file = juce::File ("~").getChildFile (name);
    juce::AudioBuffer<float> sine (2, (int) (3.0 * rate));
    for (int i = 0; i < sine.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            sine.setSample (c, i, 0.5f * (float) std::sin (0.05 * i + c));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, 2, 32, {}, 0));
    EXPECT_TRUE (writer != nullptr && writer->writeFromAudioSampleBuffer (sine, 0, sine.getNumSamples()));
    return file;
}
} // namespace

TEST (CallbackAllocation, ProcessBlockAllocatesNothingWhileBPlaysStreamsLoopsAndChangesTracks)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "sanitizer build";

    KorvidanAudioProcessor p;
    p.prepareToPlay (48000.0, 20000);
    auto& model = p.getModel();

    // Tracks 0 and 2 are resampled, track 1 plays at the host's rate; every cue loops somewhere.
    const auto resampled = writeSine (44100.0, "alloc44.wav"), equal = writeSine (48000.0, "alloc48.wav");
    for (int t = 0; t < 3; ++t)
    {
        ASSERT_EQ (model.getSampleManager().loadSample (t, (t == 1 ? equal : resampled).getFullPathName()), 0);
        const auto scope = korvix::trackScopeName (t);
        for (int cue = 0; cue < 5; ++cue)
        {
            auto set = [&] (int index, double value) { model.getParameterManager().setValue ({ scope, index }, value, nullptr, korvix::changeSourceModel); };
            set (5 + cue, cue % 2);                                       // "Cue n Active"
            set (10 + cue, 20000.0 * cue + 777);                          // "Cue n Frame"
            set (15 + cue, 1);                                            // "Cue n Loop"
            set (25 + cue, 20000.0 * cue + 777 + (cue == 3 ? -5 : 9000)); // "Cue n Loop Frame", one before its start
        }
        model.getParameterManager().setValue ({ scope, 1 }, 1, nullptr, korvix::changeSourceModel); // "Track Transport"
    }
    for (int i = 0; i < 5000 && model.getSampleManager().getSampleInfo (2) == nullptr; ++i)
        juce::Thread::sleep (1);
    ASSERT_NE (model.getSampleManager().getSampleInfo (2), nullptr);

    EXPECT_EQ (countProcessAllocations (p, 2, 3), 0);

    juce::int64 played = 0;
    for (int t = 0; t < 3; ++t)
        played += std::abs (model.getSlotTable().getSourcePosition (t));
    EXPECT_GT (played, 0) << "B never played";
}

TEST (CallbackAllocation, ProcessBlockAllocatesNothingAfterPrepare)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "sanitizer build";

    // The counter itself works.
    AllocationCounter::start();
    auto* probe = new int (3);
    EXPECT_GE (AllocationCounter::stop(), 1);
    delete probe;

    {
        KorvidanAudioProcessor stereo;
        stereo.prepareToPlay (48000.0, 20000);
        EXPECT_EQ (countProcessAllocations (stereo, 2), 0);
    }
    {
        KorvidanAudioProcessor monoIn;
        ASSERT_TRUE (monoIn.setBusesLayout (korvix::test::monoToStereo()));
        monoIn.prepareToPlay (44100.0, 4096);
        EXPECT_EQ (countProcessAllocations (monoIn, 2), 0);
    }
    {
        KorvidanAudioProcessor offline;
        offline.setNonRealtime (true);
        offline.prepareToPlay (96000.0, 4096);
        EXPECT_EQ (countProcessAllocations (offline, 2), 0);
    }
}
