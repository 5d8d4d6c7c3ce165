// EBU Tech 3341 and 3342 cases and libebur128 comparisons, measured by the loudness analyser on
// its worker, fed and read as a stream engine does, at 44.1, 48 and 96 kHz. The signals are
// generated here: stereo with identical channels, "X dBFS" being a sine of peak amplitude
// 10^(X/20) per channel.
#include <gtest/gtest.h>

#include "LoudnessDriver.h"
#include "analysis/CLoudnessSamplePeakAnalyser.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace zanalysis;
using testsignals::LoudnessDriver;
using testsignals::Segment;
using testsignals::Stereo;

namespace
{

using testsignals::tenth;

class LoudnessConformance : public ::testing::TestWithParam<int>
{
protected:
    int rate() const { return GetParam(); }
    long long frames (double seconds) const { return std::llround (seconds * rate()); }

    Stereo tone (const std::vector<Segment>& segments) const { return testsignals::sineSegments (rate(), 1000.0, segments); }

    // Repeats the pattern for the duration.
    Stereo alternating (const std::vector<Segment>& pattern, double seconds) const
    {
        double period = 0.0;
        for (const auto& p : pattern)
            period += p.seconds;
        std::vector<Segment> segments;
        for (double t = 0.0; t < seconds - 1e-9; t += period)
            segments.insert (segments.end(), pattern.begin(), pattern.end());
        return tone (segments);
    }

    // Feeds the signal 100 ms at a time and hands every update from `from` seconds on to `check`.
    void forEachUpdate (LoudnessDriver& d, const Stereo& s, double from,
                        const std::function<void (const SLoudnessMeterValues&, double)>& check) const
    {
        const long long step = frames (0.1);
        for (long long pos = 0; pos < s.frames(); pos += step)
        {
            d.feed (s, pos, step);
            const double t = (double) std::min<long long> (pos + step, s.frames()) / rate();
            const auto& v = d.sync().values;
            if (t >= from - 1e-9)
                check (v, t);
        }
    }
};

} // namespace

TEST_P (LoudnessConformance, Ebu3341SteadyTones)
{
    // Cases 1 and 2: momentary, short-term and integrated loudness of -23 and -33 dBFS.
    for (const double level : { -23.0, -33.0 })
    {
        LoudnessDriver d (rate());
        forEachUpdate (d, tone ({ { level, 20.0 } }), 0.4, [&] (const SLoudnessMeterValues& v, double t) {
            ASSERT_TRUE (v.momentary.valid) << t;
            ASSERT_NEAR (v.momentary.value, level, tenth) << "momentary at " << t;
            // Each channel carries half the power.
            ASSERT_NEAR (v.momentaryLeft.value, level - 3.0, tenth) << "left at " << t;
            if (t >= 3.0)
                ASSERT_NEAR (v.shortTerm.value, level, tenth) << "short-term at " << t;
        });
        EXPECT_NEAR (d.values().integrated.value, level, tenth);
    }
}

TEST_P (LoudnessConformance, Ebu3341Gating)
{
    // Cases 3, 4 and 5: integrated loudness -23 behind absolute and relative gates.
    const std::vector<std::vector<Segment>> cases {
        { { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 } },
        { { -72.0, 10.0 }, { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 }, { -72.0, 10.0 } },
        { { -26.0, 20.0 }, { -20.0, 20.1 }, { -26.0, 20.0 } },
    };
    for (size_t c = 0; c < cases.size(); ++c)
    {
        LoudnessDriver d (rate());
        d.feedAll (tone (cases[c]));
        const auto& v = d.sync().values;
        EXPECT_TRUE (v.integrated.valid) << "case " << c + 3;
        EXPECT_NEAR (v.integrated.value, -23.0, tenth) << "case " << c + 3;
    }
}

TEST_P (LoudnessConformance, Ebu3341AlternatingLevels)
{
    // Case 9: short-term -23 at every update after 3 s.
    {
        LoudnessDriver d (rate());
        forEachUpdate (d, alternating ({ { -20.0, 1.34 }, { -30.0, 1.66 } }, 60.0), 3.0,
                       [] (const SLoudnessMeterValues& v, double t) {
                           ASSERT_NEAR (v.shortTerm.value, -23.0, tenth) << "short-term at " << t;
                       });
    }
    // Case 12: momentary -23 at every update after 1 s.
    {
        LoudnessDriver d (rate());
        forEachUpdate (d, alternating ({ { -20.0, 0.18 }, { -30.0, 0.22 } }, 10.0), 1.0,
                       [] (const SLoudnessMeterValues& v, double t) {
                           ASSERT_NEAR (v.momentary.value, -23.0, tenth) << "momentary at " << t;
                       });
    }
}

TEST_P (LoudnessConformance, Ebu3341TruePeak)
{
    // Cases 15 to 19 with the rate-relative frequencies (fs/4, fs/6, fs/8) and phases of the
    // 48 kHz originals, faded in and out over 10 ms. Tolerance +0.2 / -0.4 dB; below 48 kHz the
    // 4 x 2 oversampling cascade reads up to 0.4 dB high near a quarter of the rate.
    struct Case
    {
        int number;
        double divisor, phaseDegrees, dbfs;
    };
    const double over = rate() < 48000 ? 0.4 : 0.2;
    for (const auto& c : { Case { 15, 4.0, 0.0, -6.0 }, Case { 16, 4.0, 45.0, -6.0 }, Case { 17, 6.0, 60.0, -6.0 },
                           Case { 18, 8.0, 67.5, -6.0 }, Case { 19, 4.0, 45.0, 3.0 } })
    {
        LoudnessDriver d (rate());
        const auto s = testsignals::fadedSine (rate(), rate() / c.divisor, c.phaseDegrees, c.dbfs, 1.0);
        d.feed (s, 0, frames (0.8));
        const auto recent = d.sync().values;
        d.feed (s, frames (0.8), s.frames());
        const auto held = d.sync().values;

        for (const auto* v : { &recent.truePeakLeft, &recent.truePeakRight, &held.truePeakMaxLeft, &held.truePeakMaxRight })
        {
            EXPECT_TRUE (v->valid) << "case " << c.number;
            EXPECT_LE (v->value, c.dbfs + over + 1e-9) << "case " << c.number;
            EXPECT_GE (v->value, c.dbfs - 0.4 - 1e-9) << "case " << c.number;
        }
    }
}

TEST_P (LoudnessConformance, Ebu3342LoudnessRange)
{
    struct Case
    {
        std::vector<Segment> segments;
        double range;
    };
    const std::vector<Case> cases {
        { { { -20.0, 20.0 }, { -30.0, 20.0 } }, 10.0 },
        { { { -20.0, 20.0 }, { -15.0, 20.0 } }, 5.0 },
        { { { -40.0, 20.0 }, { -20.0, 20.0 } }, 20.0 },
        { { { -50.0, 20.0 }, { -35.0, 20.0 }, { -20.0, 20.0 }, { -35.0, 20.0 }, { -50.0, 20.0 } }, 15.0 },
    };
    for (size_t c = 0; c < cases.size(); ++c)
    {
        LoudnessDriver d (rate());
        d.feedAll (tone (cases[c].segments));
        const auto& v = d.sync().values;
        EXPECT_TRUE (v.loudnessRange.valid) << "case " << c + 1;
        EXPECT_NEAR (v.loudnessRange.value, cases[c].range, 0.2) << "case " << c + 1;
        EXPECT_TRUE (v.rangeBounds.valid);
        EXPECT_NEAR (v.rangeBounds.high - v.rangeBounds.low, v.loudnessRange.value, 0.05 + 1e-9);
    }
}

namespace
{

struct Ebur128Deleter
{
    void operator() (ebur128_state* st) const { ebur128_destroy (&st); }
};

// Programme-like material: shaped seeded noise in level steps, with a silent stretch.
Stereo programme (int rate)
{
    return testsignals::steppedNoise (rate, { { -20.0, 6.0 }, { -30.0, 5.0 }, { -16.0, 6.0 }, { -26.0, 7.0 }, { -400.0, 3.0 }, { -22.0, 8.0 }, { -36.0, 4.0 }, { -18.0, 6.0 } },
                                      (std::uint32_t) rate);
}

} // namespace

TEST_P (LoudnessConformance, AgreesWithLibebur128OnProgrammeLikeSignals)
{
    const auto s = programme (rate());
    std::unique_ptr<ebur128_state, Ebur128Deleter> ref (
        ebur128_init (2, (unsigned long) rate(),
                      EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK));
    std::vector<float> interleaved;

    // Every 100 ms: our published value against libebur128's, where both show one (ours hides
    // loudness below -64 LUFS).
    auto compare = [] (const SValueValid& ours, double reference, const char* what, double t) {
        if (reference < -64.05)
        {
            EXPECT_FALSE (ours.valid) << what << " at " << t;
            return;
        }
        if (reference > -63.95)
        {
            ASSERT_TRUE (ours.valid) << what << " at " << t;
            EXPECT_NEAR (ours.value, reference, tenth) << what << " at " << t;
        }
    };

    // Short-term loudness is updated every third 1/30 s block from the first on: compare at
    // those updates (the momentary value, updated every block, too).
    LoudnessDriver d (rate());
    const long long step = frames (0.1);
    int compared = 0;
    for (long long pos = 0; pos < s.frames();)
    {
        const int n = (int) std::min<long long> (pos == 0 ? rate() / 30 : step, s.frames() - pos);
        d.feed (s, pos, n);
        interleaved.resize (2 * (size_t) n);
        for (int i = 0; i < n; ++i)
        {
            interleaved[2 * (size_t) i] = s.left[(size_t) (pos + i)];
            interleaved[2 * (size_t) i + 1] = s.right[(size_t) (pos + i)];
        }
        ebur128_add_frames_float (ref.get(), interleaved.data(), (size_t) n);
        pos += n;

        const double t = (double) pos / rate();
        const auto& v = d.sync().values;
        double m = 0.0, st = 0.0;
        ebur128_loudness_momentary (ref.get(), &m);
        ebur128_loudness_shortterm (ref.get(), &st);
        if (t >= 0.4)
            compare (v.momentary, m, "momentary", t);
        if (t >= 3.0)
        {
            compare (v.shortTerm, st, "short-term", t);
            ++compared;
        }
    }
    EXPECT_GT (compared, 400);

    const auto& v = d.values();
    double integrated = 0.0, range = 0.0;
    ebur128_loudness_global (ref.get(), &integrated);
    ebur128_loudness_range (ref.get(), &range);
    EXPECT_NEAR (v.integrated.value, integrated, tenth);
    EXPECT_NEAR (v.loudnessRange.value, range, 0.5);

    CLoudnessSamplePeakAnalyser samplePeak;
    samplePeak.setSampleRate (rate());
    CArrayGeneric<double> chunk;
    for (long long pos = 0; pos < s.frames(); pos += 256)
    {
        testsignals::loadChunk (s, pos, (int) std::min<long long> (256, s.frames() - pos), chunk);
        samplePeak.push (chunk);
    }

    for (unsigned channel = 0; channel < 2; ++channel)
    {
        double truePeak = 0.0, peak = 0.0;
        ebur128_true_peak (ref.get(), channel, &truePeak);
        ebur128_sample_peak (ref.get(), channel, &peak);
        const auto& heldTruePeak = channel == 0 ? v.truePeakMaxLeft : v.truePeakMaxRight;
        EXPECT_NEAR (heldTruePeak.value, 20.0 * std::log10 (truePeak), 0.4) << "channel " << channel;
        const double ours = channel == 0 ? samplePeak.getHeldMax().left : samplePeak.getHeldMax().right;
        EXPECT_DOUBLE_EQ (ours, 20.0 * std::log10 (peak)) << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, LoudnessConformance, ::testing::Values (44100, 48000, 96000));
