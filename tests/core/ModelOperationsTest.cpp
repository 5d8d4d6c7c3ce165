#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "core/Constants.h"
#include "core/KorvidanAudioProcessor.h"

#include <chrono>
#include <cmath>
#include <thread>

using korvix::test::AllocationCounter;

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
using korvix::analysisSection;
using korvix::globalSection;
using korvix::preferencesSection;

constexpr double rate = 48000.0;
constexpr int block = 512;

// Cue parameters of a track: cue c (0..4) at first + c.
enum Track
{
    trackSync = 0,
    trackGain = 3,
    selectedCue = 4,
    cueActive = 5,
    cueFrame = 10,
    cueLoop = 15,
    cueLoopSet = 20,
    cueLoopFrame = 25,
    cueSyncBoxFrame = 30
};

enum Analysis
{
    frequencyZoomSwitch = 33,
    frequencyZoomLow = 34,
    frequencyZoomHigh = 35,
    filterPreset = 39,
    filterZoomLock = 40,
    filterSwitch = 41,
    filterMode = 42,
    filterLowFreq = 44,
    filterHighFreq = 45,
    filterSubLow = 46,
    filterSubHigh = 47
};

// Runs the message loop until the condition holds or ten seconds have passed.
template <typename Condition>
bool pumpUntil (Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

struct ModelFixture : ::testing::Test
{
    ModelFixture() { processor.prepareToPlay (rate, block); }

    korvix::Korvidan& model() { return processor.getModel(); }

    // As the editor or the model would: the host hears it, and its echo reaches the listener.
    void set (const std::string& scope, int index, double value)
    {
        model().getParameterManager().setValue ({ scope, index }, value, nullptr, korvix::changeSourceModel);
    }

    double get (const std::string& scope, int index) { return model().getParameterManager().getValue ({ scope, index }); }
    double track (int t, int index) { return get (korvix::trackScopeName (t), index); }
    void setTrack (int t, int index, double value) { set (korvix::trackScopeName (t), index, value); }

    // One block of silence at a host position.
    void process (juce::int64 position, bool playing, int frames = block)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setTimeInSamples (position);
        info.setIsPlaying (playing);
        std::vector<float> left ((size_t) frames), right ((size_t) frames);
        float* io[] { left.data(), right.data() };
        model().processBlock (io, 2, io, 2, info, frames);
    }

    // Loads a 1 s stereo sine into a track and waits until its first audio is read.
    std::shared_ptr<korvix::SampleInfo> load (int t, double seconds = 1.0)
    {
        const auto file = juce::File ("~").getChildFile ("model-ops-" + juce::String (t) + ".wav");
        juce::AudioBuffer<float> sine (2, (int) (seconds * rate));
        for (int i = 0; i < sine.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                sine.setSample (c, i, 0.25f * (float) std::sin (0.05 * i));
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (file.createOutputStream().release(), rate, 2, 32, {}, 0));
            EXPECT_TRUE (writer != nullptr && writer->writeFromAudioSampleBuffer (sine, 0, sine.getNumSamples()));
        }

        EXPECT_EQ (model().getSampleManager().loadSample (t, file.getFullPathName()), 0);
        pumpUntil ([&] { return model().getSampleManager().getSampleInfo (t) != nullptr; });
        auto sample = model().getSampleManager().getSampleInfo (t);
        EXPECT_NE (sample, nullptr) << "track " << t << " did not load";
        return sample;
    }

    KorvidanAudioProcessor processor;
};

using ModelOperations = ModelFixture;
using ModelListener = ModelFixture;
} // namespace

TEST_F (ModelOperations, HostSyncPositionIsHandedOutOncePerBlockAndNotWhenTheHostIsGone)
{
    EXPECT_EQ (model().getHostSyncPosition(), std::nullopt) << "no block yet";

    process (1000, true); // the host starts playing here
    process (1512, true);
    EXPECT_EQ (model().getHostSyncPosition(), 1000) << "after an empty answer: where the host started";
    EXPECT_EQ (model().getHostSyncPosition(), std::nullopt) << "that block's position is used up";

    process (2024, true);
    EXPECT_EQ (model().getHostSyncPosition(), 1000);
    process (2536, true);
    EXPECT_EQ (model().getHostSyncPosition(), 2536);
    EXPECT_EQ (model().getHostSyncPosition(), std::nullopt) << "once per block";

    process (3048, true);
    std::this_thread::sleep_for (std::chrono::milliseconds (150));
    EXPECT_EQ (model().getHostSyncPosition(), std::nullopt) << "no block for more than 100 ms";
    EXPECT_EQ (model().getHostSyncPosition(), std::nullopt);

    process (0, false);
    EXPECT_EQ (model().getHostSyncPosition(), 1000) << "the position where the host last started";
    process (0, false);
    EXPECT_EQ (model().getHostSyncPosition(), 0);
}

TEST_F (ModelOperations, FilterPresetsRecallAndRememberTheirEdges)
{
    // The host's preset change reaches the listener through the echo.
    set (analysisSection, filterPreset, 3); // "Sub"
    EXPECT_EQ (get (analysisSection, filterSwitch), 1.0);
    EXPECT_EQ (get (analysisSection, filterMode), 1.0);
    EXPECT_EQ (get (analysisSection, filterLowFreq), 10.0);
    EXPECT_EQ (get (analysisSection, filterHighFreq), 60.0);

    // Moving an edge while "Sub" is chosen stores it, rounded, in "Filter Sub Low".
    set (analysisSection, filterLowFreq, 30.4);
    EXPECT_EQ (get (analysisSection, filterSubLow), 30.0);
    EXPECT_EQ (get (analysisSection, filterSubHigh), 60.0);

    set (analysisSection, filterPreset, 5); // "Rest"
    EXPECT_EQ (get (analysisSection, filterLowFreq), 10.0);
    EXPECT_EQ (get (analysisSection, filterHighFreq), 22050.0);
    EXPECT_EQ (get (analysisSection, filterSubLow), 30.0) << "Rest stores nothing";

    set (analysisSection, filterPreset, 3);
    EXPECT_EQ (get (analysisSection, filterLowFreq), 30.0);
    EXPECT_EQ (get (analysisSection, filterHighFreq), 60.0);

    // Without enable, the switch keeps its state.
    set (analysisSection, filterSwitch, 0);
    model().applyFilterPreset (5, false);
    EXPECT_EQ (get (analysisSection, filterSwitch), 0.0);
    EXPECT_EQ (get (analysisSection, filterMode), 1.0);
    EXPECT_EQ (get (analysisSection, filterLowFreq), 10.0);
    EXPECT_EQ (get (analysisSection, filterHighFreq), 22050.0);

    // A damaged stored edge is kept inside the filter's range.
    set (analysisSection, filterSubHigh, 90000.0);
    model().applyFilterPreset (3, false);
    EXPECT_EQ (get (analysisSection, filterHighFreq), 22050.0);
}

TEST_F (ModelOperations, FrequencyZoomFollowsTheFilterOnlyWhileLocked)
{
    set (analysisSection, frequencyZoomSwitch, 0);
    set (analysisSection, filterMode, 2);
    set (analysisSection, filterHighFreq, 4000);
    EXPECT_EQ (get (analysisSection, frequencyZoomSwitch), 0.0) << "not locked";

    set (analysisSection, filterZoomLock, 1);
    model().lockFrequencyZoomToFilter();
    EXPECT_EQ (get (analysisSection, frequencyZoomSwitch), 1.0);
    EXPECT_EQ (get (analysisSection, frequencyZoomLow), 4000.0);
    EXPECT_EQ (get (analysisSection, frequencyZoomHigh), 22050.0);

    set (analysisSection, filterMode, 0);
    set (analysisSection, filterLowFreq, 300); // the edge's listener reaction locks the zoom
    EXPECT_EQ (get (analysisSection, frequencyZoomLow), 10.0);
    EXPECT_EQ (get (analysisSection, frequencyZoomHigh), 300.0);
}

TEST_F (ModelOperations, AnalysisUpdatePassesTheSettingsOn)
{
    auto& analyzer = model().getAnalyzer();
    auto& s = analyzer.getSettings();
    const auto& environment = analyzer.getEnvironment();

    set (analysisSection, 2, 3); // "FFT Window Type": Bartlett
    set (analysisSection, 3, 2); // "FFT Window Size": 2048
    set (analysisSection, 4, 5); // "FFT Weighting": A
    set (analysisSection, 9, 0); // "Plot Type"
    set (analysisSection, frequencyZoomSwitch, 0);
    set (analysisSection, 14, 0);         // "Spectrum Peak Hold Toggle"
    set (analysisSection, 21, 2.5);       // "Pan Hold Time"
    set (analysisSection, 17, 250);       // "Spectrum Average Time", ms
    set (globalSection, 3, 1);            // "Selected Tab": Spectrum
    set (korvix::loudnessSection, 8, 30); // "Loudness Time Window"
    model().updateAnalysis();

    EXPECT_EQ (environment.getFFTWindow(), 3);
    EXPECT_EQ (environment.getFFTSizeIndex(), 2);
    EXPECT_EQ (s.spectrumWeighting, 5);
    EXPECT_EQ (s.lowestFrequency, 10);
    EXPECT_EQ (s.highestFrequency, 22050);
    EXPECT_EQ (s.spectrumHoldTime, 0.0f) << "hold off";
    EXPECT_EQ (s.panHoldTime, 2.5f);
    EXPECT_FLOAT_EQ (s.spectrumAveragingTime, 0.25f);
    EXPECT_EQ (s.loudnessHistoryWindow, 30.0f);
    EXPECT_TRUE (s.spectrumEnabled);
    EXPECT_FALSE (s.loudnessEnabled || s.spectralPanEnabled || s.meterEnabled || s.spectralCorrelationEnabled);
    EXPECT_TRUE (analyzer.isActive());

    // Weighting only for the plain plot; the zoom range only while zoomed; the loudness page and
    // "Analysis Transport" switch loudness on, the latter also ties the analysis to B playing.
    set (analysisSection, 9, 2);
    set (analysisSection, frequencyZoomSwitch, 1);
    set (analysisSection, frequencyZoomLow, 100);
    set (analysisSection, frequencyZoomHigh, 5000);
    set (globalSection, 3, 0);
    set (analysisSection, 10, 1); // "Analysis Transport"
    model().updateAnalysis();
    EXPECT_EQ (s.spectrumWeighting, 0);
    EXPECT_EQ (s.lowestFrequency, 100);
    EXPECT_EQ (s.highestFrequency, 5000);
    EXPECT_TRUE (s.loudnessEnabled);
    EXPECT_FALSE (analyzer.isActive()) << "B does not play";
    process (0, true);
    model().updateAnalysis();
    EXPECT_TRUE (analyzer.isActive());
}

TEST_F (ModelOperations, CueButtonsSetCuesAtThePlayPositionOrJumpToThem)
{
    const auto sample = load (2);
    ASSERT_NE (sample, nullptr);
    const auto length = (double) sample->getLength();
    auto& slots = model().getSlotTable();

    // Not active: cue 2 takes the play position and loops to the end.
    model().setCueAtPlayPosition (2, 1);
    EXPECT_EQ (track (2, cueActive + 1), 1.0);
    EXPECT_EQ (track (2, cueFrame + 1), (double) slots.getPosition (2));
    EXPECT_EQ (track (2, cueLoopFrame + 1), length - 1);

    // The sync cue keeps its frame and loops to the length itself.
    setTrack (2, cueFrame + 4, 777);
    model().setCueAtPlayPosition (2, 4);
    EXPECT_EQ (track (2, cueActive + 4), 1.0);
    EXPECT_EQ (track (2, cueFrame + 4), 777.0);
    EXPECT_EQ (track (2, cueLoopFrame + 4), length);

    // Active, B stopped: the slot is sent to the cue.
    setTrack (2, cueFrame + 1, 5000);
    model().setCueAtPlayPosition (2, 1);
    EXPECT_EQ (slots.getPosition (2), 5000);

    // A track without a sample: nothing changes.
    model().setCueAtPlayPosition (5, 0);
    EXPECT_EQ (track (5, cueActive), 0.0);
    EXPECT_EQ (track (5, cueLoopFrame), 0.0);

    // Cues outside 0..4 and tracks outside 0..15 are ignored.
    model().setCueAtPlayPosition (2, 5);
    model().setCueAtPlayPosition (16, 0);
    model().setCueAtPlayPosition (-1, 0);
}

TEST_F (ModelOperations, LocatingTheSelectedCueSetsItsLoopOnce)
{
    const auto sample = load (1);
    ASSERT_NE (sample, nullptr);
    const auto length = sample->getLength();
    auto& slots = model().getSlotTable();

    struct Case
    {
        int cue;
        double frame;
        juce::int64 position;
        double loopEnd;
    };
    const Case cases[] = {
        { 0, 4000.0, 4000, (double) length },                   // inside the file: jump there, loop to the end
        { 2, (double) length + 10, 4000, (double) length - 1 }, // past the end: no jump
    };

    for (const auto& c : cases)
    {
        setTrack (1, selectedCue, c.cue);
        setTrack (1, cueActive + c.cue, 1);
        setTrack (1, cueFrame + c.cue, c.frame);
        model().locateToSelectedCue (1);
        EXPECT_EQ (slots.getPosition (1), c.position) << "cue " << c.cue;
        EXPECT_EQ (track (1, cueLoopFrame + c.cue), c.loopEnd) << "cue " << c.cue;
        EXPECT_EQ (track (1, cueLoopSet + c.cue), 1.0) << "cue " << c.cue;

        // Once the loop is set, nothing moves.
        setTrack (1, cueLoopFrame + c.cue, 12.0);
        model().locateToSelectedCue (1);
        EXPECT_EQ (track (1, cueLoopFrame + c.cue), 12.0);
    }

    // An inactive cue, or a stored cue outside 0..4, does nothing.
    setTrack (1, selectedCue, 3);
    model().locateToSelectedCue (1);
    EXPECT_EQ (track (1, cueLoopSet + 3), 0.0);
    setTrack (1, selectedCue, 9);
    model().locateToSelectedCue (1);
}

TEST_F (ModelOperations, DroppedFilesClearCuesAndTakeTheTrackSyncPreference)
{
    for (int c = 0; c < 5; ++c)
        for (int first : { cueActive, cueFrame, cueLoop, cueLoopSet, cueLoopFrame })
            setTrack (4, first + c, 3.0 + c);
    setTrack (4, selectedCue, 2);
    setTrack (4, cueSyncBoxFrame, 123);

    model().clearTrackCues (4);
    EXPECT_EQ (track (4, selectedCue), 0.0);
    for (int index = cueActive; index < cueSyncBoxFrame; ++index)
        EXPECT_EQ (track (4, index), 0.0) << index;
    EXPECT_EQ (track (4, cueSyncBoxFrame), 123.0);

    model().clearSyncPoint (4);
    EXPECT_EQ (track (4, cueSyncBoxFrame), 0.0);

    set (preferencesSection, 6, 2); // "Track Sync" preference: Sync
    model().resetTrackSync (4);
    EXPECT_EQ (track (4, trackSync), 2.0);
}

TEST_F (ModelOperations, MatchResultsMoveTheGainsOfThePlayingTrackAndStreamA)
{
    for (int t : { 0, 1, 2 })
        ASSERT_NE (load (t), nullptr);
    auto& samples = model().getSampleManager();
    samples.getSampleInfo (0)->setLoudness (-20.0f);
    samples.getSampleInfo (1)->setLoudness (-14.0f);
    // Track 2 is not measured, and stays so: a match of all tracks would measure it on the disk
    // worker, racing the checks below, but its file is gone once it plays from memory.
    ASSERT_TRUE (pumpUntil ([&] { return samples.getSampleInfo (2)->isAvailable(); }));
    ASSERT_TRUE (juce::File (samples.getSampleInfo (2)->getPath()).deleteFile());

    model().onMatchResult (3.0f, 5.0f);
    EXPECT_EQ (track (0, trackGain), 0.0) << "no slot plays yet";

    set (globalSection, 4, 0.0); // "Selected Track"
    process (0, true);
    ASSERT_EQ (model().getSlotTable().firstActiveSlot(), 0);

    struct Case
    {
        int mode;
        bool all;
        double gain0, fader, gain1;
    };
    const Case cases[] = {
        { 0, false, 2.5, 0.0, 0.0 },
        { 1, false, 0.0, 1.5, 0.0 },
        { 2, true, 2.5, 1.5, -3.5 }, // track 1: (-20 - -14) + 2.5
        { 3, true, 2.5, 1.5, -3.5 },
        { 0, true, 2.5, 0.0, -3.5 },
        { 1, true, 0.0, 1.5, -6.0 },
    };
    for (const auto& c : cases)
    {
        for (int t = 0; t < 3; ++t)
            setTrack (t, trackGain, 0.0);
        set (globalSection, 1, 0.0);                // "A Stream Fader"
        set (globalSection, 13, c.all ? 1.0 : 0.0); // "Loudness Match All"
        model().getLoudnessManager().start (c.mode);

        model().onMatchResult (1.5f, 2.5f);
        // "A Stream Fader" comes back from the host as a single-precision normalised value.
        EXPECT_FLOAT_EQ ((float) track (0, trackGain), (float) c.gain0) << "mode " << c.mode;
        EXPECT_NEAR (get (globalSection, 1), c.fader, 1.0e-5) << "mode " << c.mode;
        EXPECT_FLOAT_EQ ((float) track (1, trackGain), (float) c.gain1) << "mode " << c.mode;
        EXPECT_EQ (track (2, trackGain), 0.0) << "not measured";
    }

    // A playing file without a measured loudness gives the others no reference.
    samples.getSampleInfo (0)->setLoudness (korvix::SampleInfo::notMeasured);
    setTrack (1, trackGain, 0.0);
    model().getLoudnessManager().start (0);
    model().onMatchResult (0.0f, 1.0f);
    EXPECT_EQ (track (1, trackGain), 0.0);
}

// A match between streams far apart in loudness moves a gain no further than its fader's end.
// Stored beyond it, the gain played what the fader and the host could not show: with "A Stream
// Fader" reading +18.0 dB, A came out at +30.4 dB, an input at 0.5 as 16.6.
TEST_F (ModelOperations, MatchResultsStopAtTheEndsOfTheFaders)
{
    for (int t : { 0, 1 })
        ASSERT_NE (load (t), nullptr);
    set (globalSection, 4, 0.0); // "Selected Track"
    process (0, true);
    ASSERT_EQ (model().getSlotTable().firstActiveSlot(), 0);
    // Measured before "Loudness Match All" turns on, which would otherwise measure them on the
    // disk worker, racing the values each case sets.
    for (int t : { 0, 1 })
        model().getSampleManager().getSampleInfo (t)->setLoudness (-20.0f);
    set (globalSection, 13, 1.0); // "Loudness Match All"

    struct Case
    {
        float offsetA, offsetB, loudness0, loudness1;
        double fader, gain0, gain1;
    };
    const Case cases[] = {
        { 12.4f, -9.0f, -40.0f, -5.0f, 18.0, -18.0, -18.0 }, // track 1: (-40 - -5) - 18
        { -40.0f, 30.0f, -5.0f, -40.0f, -18.0, 18.0, 18.0 }, // track 1: (-5 - -40) + 18
    };
    for (const auto& c : cases)
    {
        // Each gain at the end it is pushed past, where the host's value cannot move on.
        set (globalSection, 1, c.fader); // "A Stream Fader"
        setTrack (0, trackGain, c.gain0);
        setTrack (1, trackGain, 0.0);
        model().getSampleManager().getSampleInfo (0)->setLoudness (c.loudness0);
        model().getSampleManager().getSampleInfo (1)->setLoudness (c.loudness1);
        model().getLoudnessManager().start (2); // to the lowest: both gains move

        model().onMatchResult (c.offsetA, c.offsetB);
        EXPECT_NEAR (get (globalSection, 1), c.fader, 1.0e-5) << c.offsetA;
        EXPECT_NEAR (track (0, trackGain), c.gain0, 1.0e-5) << c.offsetB;
        EXPECT_NEAR (track (1, trackGain), c.gain1, 1.0e-5) << c.loudness0;
    }

    // What stream A then plays at the fader's top: a 0.5 input at most +18 dB up, once the
    // gain's ramp has run.
    set (globalSection, 0, 0.0); // "AB Switch": A
    set (globalSection, 1, 18.0);
    model().getLoudnessManager().start (1); // A to B
    model().onMatchResult (12.4f, 0.0f);
    std::vector<float> left ((size_t) block), right ((size_t) block);
    float* io[] { left.data(), right.data() };
    float peak = 0.0f;
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (true);
    for (int b = 0; b < 40; ++b)
    {
        std::fill (left.begin(), left.end(), 0.5f);
        std::fill (right.begin(), right.end(), 0.5f);
        info.setTimeInSamples ((juce::int64) b * block);
        model().processBlock (io, 2, io, 2, info, block);
        if (b >= 20)
            for (float y : left)
                peak = std::max (peak, std::abs (y));
    }
    EXPECT_NEAR (peak, 0.5f * std::pow (10.0f, 18.0f / 20.0f), 1.0e-3f);
}

TEST_F (ModelListener, ANewSelectedTrackSwitchesToBTheSameOneDoesNot)
{
    set (globalSection, 4, 3.0);
    EXPECT_EQ (get (globalSection, 0), 1.0);

    set (globalSection, 0, 0.0);
    model().parameterChanged ({ globalSection, 4 }, 3.0); // the same track reported again
    EXPECT_EQ (get (globalSection, 0), 0.0);

    EXPECT_FALSE (model().getAnalyzer().isAnalysisResetPending());
    set (preferencesSection, 4, 1.0); // "B Track Reset"
    set (globalSection, 4, 5.0);
    EXPECT_EQ (get (globalSection, 0), 1.0);
    EXPECT_TRUE (model().getAnalyzer().isAnalysisResetPending());
}

TEST_F (ModelListener, SelectedCueAndTrackGainGoToTheSelectedTrack)
{
    ASSERT_NE (load (0), nullptr);
    set (globalSection, 4, 0.0);

    set (globalSection, 6, -4.5); // "Track Gain"
    EXPECT_EQ (track (0, trackGain), -4.5);

    set (globalSection, 5, 2.0); // "Selected Cue": the track's own, and the cue action
    EXPECT_EQ (track (0, selectedCue), 2.0);
    EXPECT_EQ (track (0, cueActive + 2), 1.0);

    setTrack (0, trackSync, 2); // in SYNC the track keeps its own selected cue
    set (globalSection, 5, 3.0);
    EXPECT_EQ (track (0, selectedCue), 2.0);
    EXPECT_EQ (track (0, cueActive + 3), 1.0) << "the cue action still runs";
}

TEST_F (ModelListener, LoudnessMatchStartsOnlyWithAReadySample)
{
    auto& manager = model().getLoudnessManager();
    set (globalSection, 12, 1.0); // "Loudness Match", no sample
    process (0, true);
    EXPECT_FALSE (manager.isMeasuring());

    ASSERT_NE (load (0), nullptr);
    set (preferencesSection, 10, 3.0);  // "Loudness Match Mode": to the target
    set (preferencesSection, 9, -18.0); // "Loudness Match Reference"
    set (globalSection, 12, 0.0);
    set (globalSection, 12, 1.0);
    process (512, true);
    EXPECT_TRUE (manager.isMeasuring());
    EXPECT_EQ (manager.getMatchMode(), 3);
    EXPECT_EQ (manager.getTarget(), -18.0f);
}

TEST_F (ModelListener, MatchAllMeasuresOnlyLoadedTracksNotYetMeasured)
{
    const auto measured = load (1);
    const auto unmeasured = load (2);
    ASSERT_TRUE (measured != nullptr && unmeasured != nullptr);
    measured->setLoudness (-31.0f);

    set (globalSection, 13, 1.0); // "Loudness Match All"
    EXPECT_TRUE (pumpUntil ([&] { return unmeasured->getLoudness() > korvix::SampleInfo::notMeasured; }));
    EXPECT_EQ (measured->getLoudness(), -31.0f);
    EXPECT_FALSE (model().getLoudnessManager().isMeasuring()) << "track 0, selected, holds nothing";
}

TEST_F (ModelListener, ReactionsOffTheMessageThreadDoNotAllocate)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "sanitizer build";

    ASSERT_NE (load (0), nullptr);
    ASSERT_NE (load (1), nullptr);
    set (preferencesSection, 10, 0.0);
    set (preferencesSection, 4, 1.0); // "B Track Reset": the loudness analysers are reset at once

    long allocations = -1;
    std::thread automation ([&] {
        // As VST3 automation arrives in process(): the value is stored, then the listener runs.
        auto& m = model();
        AllocationCounter::start();
        m.parameterChanged ({ globalSection, 4 }, 0.0);  // "Selected Track"
        m.parameterChanged ({ globalSection, 12 }, 1.0); // "Loudness Match"
        m.parameterChanged ({ globalSection, 13 }, 1.0); // "Loudness Match All"
        m.parameterChanged ({ globalSection, 6 }, 2.0);  // "Track Gain"
        m.parameterChanged ({ globalSection, 5 }, 1.0);  // "Selected Cue"
        m.parameterChanged ({ analysisSection, filterPreset }, 4.0);
        m.parameterChanged ({ analysisSection, filterLowFreq }, 200.0);
        allocations = AllocationCounter::stop();
    });
    automation.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (get (globalSection, 0), 1.0);
    EXPECT_EQ (track (0, trackGain), 2.0);
    EXPECT_EQ (track (0, cueActive + 1), 1.0);
    EXPECT_EQ (get (analysisSection, filterHighFreq), 250.0) << "Bass";

    // The measurement asked for on that thread is queued from the message thread.
    const auto sample = model().getSampleManager().getSampleInfo (1);
    pumpUntil ([&] { return sample->getLoudness() > korvix::SampleInfo::notMeasured; });
    EXPECT_GT (sample->getLoudness(), korvix::SampleInfo::notMeasured);
}
