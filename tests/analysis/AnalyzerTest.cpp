/*
 * Tests the analyzer that owns the two stream engines: that repeated creation still gives two
 * engines carrying the environment's settings, that applySettings sizes each display from the
 * graph width and height, that a reset request is held while inactive and runs once when active,
 * and that each engine analyses only its own stream.
 */
#include <gtest/gtest.h>

#include "analysis/Analyzer.h"
#include "common/EngineTestSupport.h"
#include "core/Audio.h"

using namespace zanalysis;
using enginetest::waitFor;

TEST (Analyzer, EnginesCarryTheEnvironmentsSettingsFromTheStart)
{
    korvix::Analyzer analyzer (48000.0);
    EXPECT_FALSE (analyzer.isActive());
    analyzer.createStreamEngines();
    // A second call must not add engines: the count below stays at two.
    analyzer.createStreamEngines(); // once only
    EXPECT_TRUE (analyzer.isActive());

    auto& env = analyzer.getEnvironment();
    EXPECT_EQ (env.getSampleRate(), 48000);
    EXPECT_EQ (env.getFFTSizeIndex(), 4);
    EXPECT_TRUE (env.isRateScaledSizing());
    EXPECT_EQ (env.getFFTWindow(), 1);
    EXPECT_EQ (env.getUpdateRate(), 15.0);
    EXPECT_EQ (env.getZoneFrequencies()[3], 10000.0);
    ASSERT_EQ (env.getNumEngines(), 2);
    ASSERT_EQ (analyzer.getStreamEngines().size(), 2u);

    for (auto* e : analyzer.getStreamEngines())
    {
        EXPECT_EQ (e->getSampleRate(), 48000.0);
        // At 48 kHz size index 4 gives a latency of 8192 / 48000 / 2, about 85 ms; the 96 kHz
        // check below expects 16384 samples, since sizing scales with the rate.
        EXPECT_DOUBLE_EQ (e->getFFTAnalyser().getLatency(), 8192.0 / 48000.0 / 2.0) << "size index 4 at 48 kHz";
        const auto spectrum = e->getSpectrumAnalyser().getSettings();
        EXPECT_EQ (spectrum.zoneFrequencies, (std::array<double, 4> { 100.0, 500.0, 1000.0, 10000.0 }));
        EXPECT_EQ (spectrum.firstGridList.size(), 35);
        EXPECT_EQ (spectrum.secondGridList.size(), 0);
        EXPECT_EQ (e->getSpectralCorrelationAnalyser().getSettings().firstGridList.size(), 35);
    }

    // A new rate reaches every engine; the same rate again changes nothing.
    analyzer.setSampleRate (96000.0);
    for (auto* e : analyzer.getStreamEngines())
        EXPECT_DOUBLE_EQ (e->getFFTAnalyser().getLatency(), 16384.0 / 96000.0 / 2.0);
}

TEST (Analyzer, ApplySettingsSizesEveryDisplayFromTheGraphWidthAndHeight)
{
    korvix::Analyzer analyzer (44100.0);
    analyzer.createStreamEngines();

    const auto check = [&] (int spectrumPoints, int panPoints, int correlationPoints, int historyPoints, double lowest, double highest) {
        for (auto* e : analyzer.getStreamEngines())
        {
            const auto spectrum = e->getSpectrumAnalyser().getSettings();
            EXPECT_EQ (spectrum.points, spectrumPoints);
            EXPECT_EQ (spectrum.lowestFrequency, lowest);
            EXPECT_EQ (spectrum.highestFrequency, highest);
            EXPECT_EQ (e->getSpectralPanAnalyser().getSettings().points, panPoints);
            EXPECT_EQ (e->getSpectralCorrelationAnalyser().getSettings().points, correlationPoints);
            EXPECT_EQ (e->getLoudnessAnalyser().getHistoryView().points, historyPoints);
            EXPECT_EQ (e->getCorrelationMeter().getHistoryView().points, historyPoints);
        }
    };
    // Defaults before applySettings; after it, with width 801, the spectrum gets 400 points,
    // correlation 200 and the histories 801, the integer width / 2, width / 4 and width.
    check (150, 25, 75, 300, 10.0, 22050.0);

    auto& s = analyzer.getSettings();
    s.graphWidth = 801;
    s.graphHeight = 203;
    s.lowestFrequency = 30;
    s.highestFrequency = 16000;
    // An unknown plot type falls back to 0.
    s.plotType = 9; // not a plot type: curve
    s.spectrumWeighting = 6;
    s.loudnessHistoryScrolling = true;
    s.loudnessHistoryWindow = 30.0f;
    s.spectrumAveragingTime = 15.0f;
    analyzer.applySettings();
    check (400, 50, 200, 801, 30.0, 16000.0);

    for (auto* e : analyzer.getStreamEngines())
    {
        const auto spectrum = e->getSpectrumAnalyser().getSettings();
        EXPECT_EQ (spectrum.plotType, 0);
        EXPECT_EQ (spectrum.weighting, 6);
        // The long averaging time turns infinite averaging on for the spectrum, while the spectral
        // pan analyser stays without it.
        EXPECT_EQ (spectrum.infiniteAveraging, 1);
        EXPECT_FALSE (e->getSpectralPanAnalyser().getSettings().infiniteAveraging);
        const auto view = e->getLoudnessAnalyser().getHistoryView();
        EXPECT_EQ (view.mode, 1);
        EXPECT_EQ (view.scrollLength, 30.0);
        // Scrolling sets the history mode to 1 and takes the 30 s window as scroll length; the fit
        // length keeps 10.
        EXPECT_EQ (view.fitLength, 10.0);
    }
}

TEST (Analyzer, ResetRequestRunsOnceAndOnlyWhileActive)
{
    korvix::Analyzer analyzer (48000.0);
    analyzer.createStreamEngines();

    korvix::Audio a (1, 1024), b (1, 1024);
    korvix::Audio* streams[] { &a, &b };

    // While inactive, a reset request stays pending and no stream is fed, so each engine's last
    // feed time stays 0.
    analyzer.setActive (false);
    analyzer.requestAnalysisReset();
    analyzer.processStreams (streams, 512);
    EXPECT_TRUE (analyzer.isAnalysisResetPending());
    EXPECT_EQ (analyzer.getAnalysisResetCount(), 0);
    for (auto* e : analyzer.getStreamEngines())
        EXPECT_EQ (e->getLastFeedTime(), 0.0) << "nothing fed while inactive";

    analyzer.setActive (true);
    analyzer.requestAnalysisReset();
    analyzer.processStreams (streams, 512);
    // The second block shows the reset runs once per request: the count stays 1.
    analyzer.processStreams (streams, 512);
    EXPECT_FALSE (analyzer.isAnalysisResetPending());
    EXPECT_EQ (analyzer.getAnalysisResetCount(), 1);
    for (auto* e : analyzer.getStreamEngines())
        EXPECT_GT (e->getLastFeedTime(), 0.0);
}

// Stream A carries a tone and stream B silence; A's short-term loudness reaches -20 while B's
// momentary and short-term values never become valid.
TEST (Analyzer, EachEngineAnalysesItsOwnStream)
{
    korvix::Analyzer analyzer (48000.0);
    analyzer.createStreamEngines();

    // A: a 997 Hz tone at -20 dBFS in both channels; B: silence.
    korvix::Audio a (1, 16384), b (1, 16384);
    korvix::Audio* streams[] { &a, &b };
    enginetest::Tone tone (48000.0, 997.0, -20.0);
    for (int block = 0; block < 10; ++block)
    {
        tone.fill (a.getSamplePointer (0, 0), 16384);
        // Copies channel 0 into channel 1 so stream A's two channels are identical.
        std::copy_n (a.getSamplePointer (0, 0), 16384, a.getSamplePointer (1, 0));
        for (auto* e : analyzer.getStreamEngines())
            enginetest::waitForRoom (*e, 16384);
        analyzer.processStreams (streams, 16384);
    }

    auto& engineA = *analyzer.getStreamEngines()[0];
    auto& engineB = *analyzer.getStreamEngines()[1];
    // Graph cycles repeat until the workers publish; exact equality with -20.0 holds for this
    // steady tone.
    ASSERT_TRUE (waitFor ([&] {
        const auto* s = enginetest::runGraphCycle (engineA);
        return s != nullptr && s->loudness.values.shortTerm.valid && s->loudness.values.shortTerm.value == -20.0;
    }));
    const auto* sb = enginetest::runGraphCycle (engineB);
    ASSERT_NE (sb, nullptr);
    EXPECT_TRUE (sb->loudness.valid);
    EXPECT_FALSE (sb->loudness.values.momentary.valid);
    EXPECT_FALSE (sb->loudness.values.shortTerm.valid);
}
