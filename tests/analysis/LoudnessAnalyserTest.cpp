// The loudness analyser's behaviour, driven through its worker as a stream engine drives it.
#include <gtest/gtest.h>

#include "LoudnessDriver.h"

#include <malloc.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <unistd.h>

using namespace zanalysis;
using testsignals::LoudnessDriver;
using testsignals::Segment;
using testsignals::sineSegments;

namespace
{

using testsignals::rate;

// Published loudness is rounded to 0.1: a tolerance of one step, and a little for the binary.
constexpr double oneStep = 0.1 + 1e-9;

long long seconds (double s) { return std::llround (s * rate); }

void expectValue (const SValueValid& v, double expected, double tolerance, const char* what)
{
    EXPECT_TRUE (v.valid) << what;
    EXPECT_NEAR (v.value, expected, tolerance) << what;
}

long residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf (_SC_PAGESIZE);
}

} // namespace

TEST (CLoudnessAnalyser, Tone997HzAtMinus20)
{
    LoudnessDriver d (rate);
    // 20 s: the partial windows after the clear weigh less than 0.05 LU in the integral.
    d.feedAll (sineSegments (rate, 997.0, { { -20.0, 20.0 } }));
    const auto& v = d.sync().values;

    expectValue (v.momentary, -20.0, 1e-9, "momentary");
    expectValue (v.shortTerm, -20.0, 1e-9, "short-term");
    expectValue (v.integrated, -20.0, 1e-9, "integrated");
    expectValue (v.maxMomentary, -20.0, 1e-9, "max momentary");
    expectValue (v.maxShortTerm, -20.0, 1e-9, "max short-term");
    expectValue (v.momentaryLeft, -23.0, 1e-9, "left");
    expectValue (v.momentaryRight, -23.0, 1e-9, "right");
    expectValue (v.truePeakLeft, -20.0, 0.1, "true peak 0.4 s");
    expectValue (v.truePeakMaxRight, -20.0, 0.1, "true peak held");
    EXPECT_TRUE (d.results.valid);

    // A steady tone has no loudness range: complete 3 s windows only.
    EXPECT_TRUE (! v.loudnessRange.valid || v.loudnessRange.value <= 0.1) << v.loudnessRange.value;
}

TEST (CLoudnessAnalyser, SteadyToneHasNoRangeAtAnyTime)
{
    LoudnessDriver d (rate);
    const auto s = sineSegments (rate, 997.0, { { -23.0, 20.0 } });
    for (const double t : { 4.0, 10.0, 20.0 })
    {
        d.feed (s, seconds (t == 4.0 ? 0.0 : t == 10.0 ? 4.0
                                                       : 10.0),
                seconds (t == 4.0 ? 4.0 : t == 10.0 ? 6.0
                                                    : 10.0));
        const auto& lra = d.sync().values.loudnessRange;
        EXPECT_TRUE (! lra.valid || lra.value <= 0.1) << "after " << t << " s: " << lra.value;
    }
}

TEST (CLoudnessAnalyser, SilenceAndQuietLevelsAreHidden)
{
    LoudnessDriver d (rate);
    testsignals::Stereo silence;
    silence.left.assign ((size_t) seconds (5.0), 0.0f);
    silence.right = silence.left;
    d.feedAll (silence);
    auto v = d.sync().values;
    for (const auto* x : { &v.integrated, &v.shortTerm, &v.momentary, &v.maxMomentary, &v.maxShortTerm, &v.momentaryLeft,
                           &v.loudnessRange, &v.truePeakLeft, &v.truePeakMaxRight, &v.plr })
        EXPECT_FALSE (x->valid);
    EXPECT_FALSE (d.results.psrMean.valid);
    EXPECT_FALSE (d.results.psrRange.valid);
    EXPECT_FALSE (d.results.psrShareAtTarget.valid);

    // -65 LUFS: measured, not shown.
    d.command ([] (auto& a) { a.clearAll(); });
    d.feedAll (sineSegments (rate, 997.0, { { -65.0, 5.0 } }));
    v = d.sync().values;
    EXPECT_FALSE (v.momentary.valid);
    EXPECT_FALSE (v.shortTerm.valid);
    EXPECT_FALSE (v.integrated.valid);
    EXPECT_TRUE (v.maxMomentary.valid); // the maxima are not hidden
    EXPECT_NEAR (v.maxMomentary.value, -65.0, 1e-9);
}

TEST (CLoudnessAnalyser, IntegrationResumesAfterStopAndClearAllForgets)
{
    LoudnessDriver d (rate);
    const auto loud = sineSegments (rate, 997.0, { { -14.0, 10.0 } });
    const auto quiet = sineSegments (rate, 997.0, { { -30.0, 10.0 } });
    const auto middle = sineSegments (rate, 997.0, { { -20.0, 10.0 } });

    d.feedAll (loud);
    EXPECT_NEAR (d.sync().values.integrated.value, -14.0, oneStep);

    d.command ([] (auto& a) { a.stopIntegration(); });
    d.feedAll (quiet);
    const auto& stopped = d.sync().values;
    EXPECT_NEAR (stopped.integrated.value, -14.0, oneStep) << "the last value stays while stopped";
    EXPECT_NEAR (stopped.momentary.value, -30.0, 1e-9) << "momentary loudness is measured regardless";

    d.command ([] (auto& a) { a.startIntegration(); });
    d.feedAll (middle);
    // Power mean of 10 s at -14 and 10 s at -20 (both above the relative gate).
    const double expected = 10.0 * std::log10 ((std::pow (10.0, -1.4) + std::pow (10.0, -2.0)) / 2.0);
    EXPECT_NEAR (d.sync().values.integrated.value, expected, oneStep);

    d.command ([] (auto& a) { a.clearAll(); });
    d.feedAll (middle);
    EXPECT_NEAR (d.sync().values.integrated.value, -20.0, oneStep);
}

TEST (CLoudnessAnalyser, ClearAllWithoutAudioWaitsForTheNextChunk)
{
    LoudnessDriver d (rate);
    d.feedAll (sineSegments (rate, 997.0, { { -20.0, 3.0 } }));
    d.sync();
    EXPECT_GT (d.analyser.getHistoryDuration(), 2.0);

    d.command ([] (auto& a) { a.clearAll(); });
    const auto& before = d.sync();
    EXPECT_TRUE (before.values.integrated.valid);
    EXPECT_GT (d.analyser.getHistoryDuration(), 2.0);

    // Two blocks of silence: the integral starts over from them (and the filter's fading tail).
    testsignals::Stereo silence;
    silence.left.assign (2 * rate / 30, 0.0f);
    silence.right = silence.left;
    d.feedAll (silence);
    const auto& after = d.sync();
    EXPECT_TRUE (! after.values.integrated.valid || after.values.integrated.value < -40.0) << after.values.integrated.value;
    EXPECT_EQ (d.analyser.getHistoryDuration(), 0.0);
}

TEST (CLoudnessAnalyser, MaximaAndPeakCommands)
{
    LoudnessDriver d (rate);
    d.feedAll (sineSegments (rate, 997.0, { { -10.0, 4.0 }, { -20.0, 4.0 } }));
    auto v = d.sync().values;
    EXPECT_NEAR (v.maxMomentary.value, -10.0, 1e-9);
    EXPECT_NEAR (v.maxShortTerm.value, -10.0, 1e-9);
    EXPECT_NEAR (v.truePeakMaxLeft.value, -10.0, 0.1);
    EXPECT_NEAR (v.truePeakLeft.value, -20.0, 0.1);

    // The first windows and the peak block in progress after the clear still hold -20 audio.
    d.command ([] (auto& a) { a.clearMaxMomentary(); a.clearMaxShortTerm(); a.clearPeaks(); });
    d.feedAll (sineSegments (rate, 997.0, { { -25.0, 1.0 } }));
    v = d.sync().values;
    EXPECT_TRUE (v.maxMomentary.value <= -20.0 && v.maxMomentary.value > -21.0) << v.maxMomentary.value;
    EXPECT_TRUE (v.maxShortTerm.value <= -20.0 && v.maxShortTerm.value > -20.5) << v.maxShortTerm.value;
    EXPECT_TRUE (v.truePeakMaxLeft.value < -19.5 && v.truePeakMaxLeft.value > -25.5) << v.truePeakMaxLeft.value;
}

TEST (CLoudnessAnalyser, PeakToLoudnessRatios)
{
    // EBU case 5 shape: held true peak -20 minus integrated -23 gives a PLR of 3.
    LoudnessDriver d (rate);
    d.feedAll (sineSegments (rate, 1000.0, { { -26.0, 20.0 }, { -20.0, 20.1 }, { -26.0, 20.0 } }));
    expectValue (d.sync().values.plr, 3.0, 0.2, "PLR");

    // PSR: a -20 dBFS tone whose samples are replaced by 0.5 twice a second has a 3 s sample
    // peak of -6.02 dB over a short-term loudness of about -20. The 5 s range window leaves out
    // the partial 3 s windows of the first seconds.
    d.command ([] (auto& a) { a.clearAll(); });
    d.analyser.setDynamicsRangeWindow (5.0);
    EXPECT_EQ (d.analyser.getDynamicsRangeWindow(), 5.0);
    d.analyser.setDynamicsRangeWindow (0.0);
    EXPECT_EQ (d.analyser.getDynamicsRangeWindow(), 5.0);
    auto s = sineSegments (rate, 997.0, { { -20.0, 8.0 } });
    for (size_t i = 1000; i < s.left.size(); i += rate / 2)
        s.left[i] = s.right[i] = 0.5f;
    d.feedAll (s);
    const auto& r = d.sync();
    const double psr = 20.0 * std::log10 (0.5) - r.values.shortTerm.value;
    expectValue (r.psrMean, psr, 0.06, "PSR mean");
    EXPECT_TRUE (r.psrRange.valid);
    EXPECT_NEAR (r.psrRange.low, psr, 0.11);
    EXPECT_NEAR (r.psrRange.high, psr, 0.11);
    EXPECT_TRUE (r.psrPercentiles.valid);
    EXPECT_NEAR (r.psrPercentiles.low, psr, 0.11);
    expectValue (r.psrShareAtTarget, 100.0, 1e-9, "share at 10 dB");
    EXPECT_EQ (r.dynamicsTarget, 10.0);

    d.analyser.setDynamicsTarget (20.0);
    expectValue (d.sync().psrShareAtTarget, 0.0, 1e-9, "share at 20 dB");
}

TEST (CLoudnessAnalyser, HistoriesAndViews)
{
    LoudnessDriver d (rate);
    EXPECT_EQ (d.analyser.getHistoryDuration(), 0.0);

    // Values enter the histories once 400 ms of windows have passed: 60 blocks in 2 s give
    // 49 momentary values of 3 sub-steps each.
    d.feedAll (sineSegments (rate, 997.0, { { -20.0, 2.0 } }));
    d.sync();
    EXPECT_NEAR (d.analyser.getHistoryDuration(), (3 * 49 - 1) / 90.0, 1e-9);

    d.feedAll (sineSegments (rate, 997.0, { { -30.0, 3.0 } }));
    SHistoryViewSettings view;
    view.points = 100;
    view.mode = 0;
    view.fitLength = 10.0;
    d.analyser.setHistoryView (view);
    SDistributionViewSettings distribution;
    distribution.on = true;
    distribution.points = 60;
    d.analyser.setLoudnessDistributionView (distribution);

    const auto* r = &d.sync();
    const double duration = d.analyser.getHistoryDuration();
    EXPECT_NEAR (r->viewInterval.end, duration, 1e-9);
    EXPECT_NEAR (r->viewInterval.start, duration - 10.0, 1e-9);
    ASSERT_EQ (r->momentaryHistory.getNumColumns(), 100);
    ASSERT_EQ (r->integratedHistory.getNumColumns(), 100);
    ASSERT_EQ (r->dynamicsHistory.getNumColumns(), 100);
    int data = 0;
    for (int c = 0; c < 100; ++c)
    {
        const auto& col = r->momentaryHistory[0][c];
        if (col.minimum == kNoValue)
            continue;
        ++data;
        EXPECT_GE (col.minimum, -30.5);
        EXPECT_LE (col.maximum, -19.5);
    }
    EXPECT_NEAR (data, 100 * duration / 10.0, 2);
    EXPECT_LT (r->shortTermHistory[0][99].minimum, -29.8); // the newest windows are (nearly) all -30

    // The loudness distribution peaks at the level most time was spent at.
    ASSERT_EQ (r->loudnessDistribution.getNumColumns(), 60);
    int peak = 0;
    for (int i = 0; i < 60; ++i)
        if (r->loudnessDistribution[0][i] > r->loudnessDistribution[0][peak])
            peak = i;
    EXPECT_EQ (peak, 30); // -60 + 30 x 1 dB

    // Scroll mode with a delay; while stopped, requests reuse the last delay used while running.
    view.mode = 1;
    view.scrollLength = 2.0;
    d.analyser.setHistoryView (view);
    r = &d.sync (0.5);
    EXPECT_NEAR (r->viewInterval.end, duration - 0.5, 1e-9);
    EXPECT_NEAR (r->viewInterval.start, duration - 2.5, 1e-9);
    for (int c = 0; c < 100; ++c)
        EXPECT_NEAR (r->momentaryHistory[0][c].minimum, -30.0, 0.1);

    d.command ([] (auto& a) { a.stopIntegration(); });
    d.feedAll (sineSegments (rate, 997.0, { { -10.0, 1.0 } }));
    r = &d.sync (3.0);
    EXPECT_NEAR (d.analyser.getHistoryDuration(), duration, 1e-9) << "histories stop with integration";
    EXPECT_NEAR (r->viewInterval.end, duration - 0.5, 1e-9);

    // Fixed mode, and a trace switched off keeps its last view.
    view.mode = 2;
    view.fixedStart = 0.0;
    view.fixedEnd = 1.0;
    view.points = 10;
    d.analyser.setHistoryView (view);
    d.analyser.setTraceFlags (false, true, true, true);
    r = &d.sync();
    EXPECT_EQ (r->viewInterval.start, 0.0);
    EXPECT_EQ (r->viewInterval.end, 1.0);
    EXPECT_EQ (r->shortTermHistory.getNumColumns(), 10);
    EXPECT_EQ (r->momentaryHistory.getNumColumns(), 100);
}

TEST (CLoudnessAnalyser, HistoriesAreNotTouchedAtConstruction)
{
    // Four two-hour histories are about 35 MB; reserved, they must not become resident.
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's allocator makes the memory it hands out resident";
#endif
    malloc_trim (0);
    const long before = residentBytes();
    auto analysers = std::make_unique<CLoudnessAnalyser[]> (4);
    const long grown = residentBytes() - before;
    EXPECT_LT (grown, 4 * 4 * 1024 * 1024) << "grew by " << grown / 1024 << " KiB for four analysers";
}
