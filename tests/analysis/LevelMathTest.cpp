/*
 * Tests the level arithmetic and the loudness measurement classes against fixed numbers, a printed
 * coefficient table and libebur128. The conversions are checked for their sentinels on zero,
 * negative and NaN input, and for rounding to tenths. The K-weighting filter is checked for its 48
 * kHz coefficients and its gain at 997 Hz. The histograms, the integrated gate and the range meter
 * are fed blocks built by windowAt, whose channel powers and loudness field agree. The last range
 * test runs stereo sine steps through the filter and the block windower and compares the result
 * with libebur128's loudness range.
 */
#include <gtest/gtest.h>

#include "TestSignals.h"

#include "analysis/CIntegratedLoudnessGate.h"
#include "analysis/CKWeightingFilter.h"
#include "analysis/CLoudnessBlockWindower.h"
#include "analysis/CLoudnessRangeMeter.h"
#include "analysis/CStatisticalHistogram.h"
#include "analysis/LevelMath.h"

#include <cmath>

using namespace zanalysis;

TEST (LevelMath, ConversionsAndRounding)
{
    // Zero gain maps to kNoValue, while negative or NaN gain maps to kDecibelFloor, so the two
    // sentinels stay distinct.
    EXPECT_EQ (gainToDecibels (0.0), kNoValue);
    EXPECT_EQ (fastGainToDecibels (0.0), kNoValue);
    EXPECT_EQ (gainToDecibels (-1.0), kDecibelFloor);
    EXPECT_EQ (gainToDecibels (std::nan ("")), kDecibelFloor);
    EXPECT_EQ (fastGainToDecibels (-1.0), kDecibelFloor);
    EXPECT_EQ (gainToDecibels (1.0), 0.0);
    EXPECT_NEAR (gainToDecibels (0.5), -6.0206, 1e-4);
    EXPECT_NEAR (decibelsToGain (-6.0206), 0.5, 1e-5);
    EXPECT_NEAR (powerFromLufs (lufsFromPower (0.02)), 0.02, 1e-15);
    // The two channel powers add to 0.01, and -0.691 + 10 * log10 (0.01) = -20.691.
    EXPECT_NEAR (lufsFromPower (0.005, 0.005), -20.691, 1e-12);
    // The logarithmic midpoint is the geometric mean: sqrt (100 * 400) = 200.
    EXPECT_NEAR (logMidFrequency (100.0, 400.0), 200.0, 1e-9);

    EXPECT_NEAR (fastLog2 (1.0), 0.0f, 1e-6f); // powers of two to single-precision rounding
    EXPECT_NEAR (fastLog2 (2.0), 1.0f, 1e-6f);
    EXPECT_NEAR (fastLog2 (0.25), -2.0f, 1e-6f);
    // Steps of 1.37 cover twelve decades in about 88 points, and each must land within 0.01 of
    // std::log2.
    for (double x = 1e-6; x < 1e6; x *= 1.37)
        ASSERT_NEAR (fastLog2 (x), std::log2 (x), 0.01) << x;

    const struct
    {
        double in, out;
    } rounding[] = {
        { -23.04, -23.0 },
        { -23.06, -23.1 },
        { 12.25, 12.3 },
        { 0.004, 0.0 },
        { -0.04, 0.0 },
        { -14.95, -14.9 },
    };
    for (const auto& r : rounding)
    {
        const auto v = roundToTenth (r.in);
        EXPECT_TRUE (v.valid);
        EXPECT_DOUBLE_EQ (v.value, r.out) << r.in;
    }
    // signbit shows the zero is +0.0; EXPECT_DOUBLE_EQ alone cannot tell it apart from -0.0.
    EXPECT_FALSE (std::signbit (roundToTenth (-0.04).value));
}

TEST (CKWeightingFilter, CoefficientsAt48kEqualTheStandardTable)
{
    CKWeightingFilter f;
    f.setSampleRate (48000);
    const auto& s = f.getShelfCoefficients();
    const auto& h = f.getHighPassCoefficients();
    const double tolerance = 0.5e-14; // the table prints 14 decimals
    EXPECT_NEAR (s.b0, 1.53512485958697, tolerance);
    EXPECT_NEAR (s.b1, -2.69169618940638, tolerance);
    EXPECT_NEAR (s.b2, 1.19839281085285, tolerance);
    EXPECT_NEAR (s.a1, -1.69065929318241, tolerance);
    EXPECT_NEAR (s.a2, 0.73248077421585, tolerance);
    // The high-pass numerator is exactly 1, -2, 1, so it is compared with EXPECT_EQ and no
    // tolerance.
    EXPECT_EQ (h.b0, 1.0);
    EXPECT_EQ (h.b1, -2.0);
    EXPECT_EQ (h.b2, 1.0);
    EXPECT_NEAR (h.a1, -1.99004745483398, tolerance);
    EXPECT_NEAR (h.a2, 0.99007225036621, tolerance);
}

TEST (CKWeightingFilter, GainAt997Hz)
{
    // Expected from the analog prototype; libebur128 is the independent second opinion.
    const struct
    {
        int rate;
        double gainDb;
    } cases[] = { { 44100, 0.694 }, { 48000, 0.691 }, { 96000, 0.674 } };
    for (const auto& c : cases)
    {
        // A 12 s tone at -20 dBFS. It is processed in 1000-frame chunks, and any tail shorter than
        // 1000 frames is dropped.
        const auto tone = testsignals::sineSegments (c.rate, 997.0, { { -20.0, 12.0 } });
        CKWeightingFilter f;
        f.setSampleRate (c.rate);
        CArrayGeneric<double> chunk;
        double in = 0.0, out = 0.0;
        for (int pos = 0; pos + 1000 <= tone.frames(); pos += 1000)
        {
            chunk.setFromStereo (tone.left.data() + pos, tone.right.data() + pos, 1000);
            f.process (chunk);
            // Energy is summed only from the third second on (pos >= 2 * rate).
            if (pos < 2 * c.rate)
                continue; // let the filter settle
            for (int i = 0; i < 1000; ++i)
            {
                in += chunk[0][i] * chunk[0][i];
                out += f.getOutput()[0][i] * f.getOutput()[0][i];
            }
        }
        // The ratio of output to input energy over the settled part, in dB.
        const double gainDb = 10.0 * std::log10 (out / in);
        EXPECT_NEAR (gainDb, c.gainDb, 0.001) << c.rate;

        // A stereo sine at -20 dBFS reads -20 - 0.691 + gain LUFS.
        const double reference = testsignals::referenceIntegrated (tone, c.rate) + 20.0 + 0.691;
        // The gain from the filter's own energy ratio and the gain from libebur128 must agree
        // within 0.005 dB.
        EXPECT_NEAR (gainDb, reference, 0.005) << c.rate;
    }
}

namespace
{

// Gives each channel half of powerFromLufs (lufs), so the two mean squares add back to exactly the
// stated loudness.
SLoudnessBlock windowAt (double lufs)
{
    SLoudnessBlock b;
    b.meanSquareLeft = b.meanSquareRight = powerFromLufs (lufs) / 2.0;
    b.loudness = lufs;
    return b;
}

} // namespace

TEST (CLoudnessHistogram, GatedMeanAndPercentiles)
{
    // The range -80 to 32 at 20 bins per LU gives 112 * 20 + 1 = 2241 bins; the extra bin holds a
    // value of exactly 32.
    CLoudnessHistogram h (-80.0, 32.0, 20.0);
    EXPECT_EQ (h.getBinCount(), 2241);
    // An empty histogram gives kNoValue whatever the gate.
    EXPECT_EQ (h.getGatedLoudness (-70.0), kNoValue);
    EXPECT_EQ (h.getGatedLoudness (-200.0), kNoValue);

    for (int i = 0; i < 50; ++i)
        h.addBlock (windowAt (-23.0));
    EXPECT_NEAR (h.getGatedLoudness (-70.0), -23.0, 1e-12);

    h.addBlock (windowAt (-75.0));  // in the histogram, below the gate
    h.addBlock (windowAt (-100.0)); // outside: ignored
    h.addBlock (windowAt (32.0));   // exactly the maximum: last bin
    EXPECT_EQ (h.getBlockCount(), 52);
    // The gate at -33 excludes the -75 block. The expected result is the mean power of the 51
    // remaining blocks (50 at -23 and one at 32), converted back to LUFS.
    EXPECT_NEAR (h.getGatedLoudness (-33.0), lufsFromPower ((50 * powerFromLufs (-23.0) + powerFromLufs (32.0)) / 51), 1e-9);

    // Windows spread evenly over -40..-20 LUFS: percentiles of the uniform distribution.
    CLoudnessHistogram r (-90.0, 32.0, 40.0);
    for (int i = 0; i < 2000; ++i)
        r.addBlock (windowAt (-40.0 + 0.01 * i));
    // For a uniform spread over -40 to -20, the 10th percentile is -38 and the 95th is -21.
    const auto range = r.getPercentileRange (-70.0);
    EXPECT_NEAR (range.low, -38.0, 0.05);
    EXPECT_NEAR (range.high, -21.0, 0.05);
}

TEST (CIntegratedLoudnessGate, GatesAndCaches)
{
    CIntegratedLoudnessGate g;
    g.addBlock (windowAt (-23.0)); // not accumulating: ignored
    EXPECT_FALSE (g.isValid());
    EXPECT_EQ (g.getLoudness(), kNoValue);

    // start turns accumulation on; the block added before it was not counted.
    g.start();
    g.addBlock (windowAt (-75.0));
    EXPECT_FALSE (g.isValid()) << "a window below -70 never passes the absolute gate";

    for (int i = 0; i < 30; ++i)
        g.addBlock (windowAt (-23.0));
    for (int i = 0; i < 30; ++i)
        g.addBlock (windowAt (-40.0)); // below the relative gate (about -36)
    // The mean power of 30 blocks at -23 and 30 at -40 is about -26 LUFS, which puts the relative
    // gate near -36. Only the -23 blocks pass, so the result is exactly -23.
    EXPECT_TRUE (g.isValid());
    EXPECT_NEAR (g.getLoudness(), -23.0, 1e-9);

    // reset empties the measurement but leaves accumulation on.
    g.reset();
    EXPECT_TRUE (g.isAccumulating());
    EXPECT_FALSE (g.isValid());
}

TEST (CLoudnessRangeMeter, ConstantSignalHasNoRangeAndStepsDo)
{
    CLoudnessRangeMeter m;
    m.start();
    for (int i = 0; i < 300; ++i)
        m.addBlock (windowAt (-20.0));
    // One occupied bin interpolates to a few hundredths at most.
    EXPECT_TRUE (! m.isValid() || m.getLoudnessRange() <= 0.1);

    // Two equal populations 10 LU apart read 10 LU.
    m.reset();
    // 150 blocks at -20, then 150 blocks at -30.
    for (int i = 0; i < 300; ++i)
        m.addBlock (windowAt (i < 150 ? -20.0 : -30.0));
    EXPECT_TRUE (m.isValid());
    // The low percentile falls in the -30 group and the high one in the -20 group, so the range
    // reads their 10 LU difference.
    EXPECT_NEAR (m.getLoudnessRange(), 10.0, 0.1);
}

TEST (CLoudnessRangeMeter, AgreesWithLibebur128OnSteppedTones)
{
    // EBU Tech 3342 cases 1 to 4, through the windower's complete 3 s windows every 100 ms.
    struct Case
    {
        std::vector<testsignals::Segment> segments;
        double expected;
    };
    const Case cases[] = {
        { { { -20, 20 }, { -30, 20 } }, 10.0 },
        { { { -20, 20 }, { -15, 20 } }, 5.0 },
        { { { -40, 20 }, { -20, 20 } }, 20.0 },
        { { { -50, 20 }, { -35, 20 }, { -20, 20 }, { -35, 20 }, { -50, 20 } }, 15.0 },
    };

    // Passes every third callback on to the meter, and none until the windower reports at least 90
    // blocks.
    struct Client : ILoudnessBlockProcessor
    {
        CLoudnessRangeMeter meter;
        CLoudnessBlockWindower* windower = nullptr;
        int counter = 0;
        void processLoudnessBlock (const SLoudnessBlock& w, int) override
        {
            // counter is incremented even while blocks are being skipped, so the every-third
            // pattern is fixed from the first callback.
            if (counter++ % 3 == 0 && windower->getBlockCount() >= 90)
                meter.addBlock (w);
        }
    };

    const int rate = 48000;
    for (const auto& c : cases)
    {
        const auto s = testsignals::sineSegments (rate, 1000.0, c.segments);
        Client client;
        CLoudnessBlockWindower w;
        client.windower = &w;
        w.addClient (&client, 30);
        w.setSampleRate (rate);
        client.meter.start();
        CKWeightingFilter k;
        k.setSampleRate (rate);
        CArrayGeneric<double> chunk;
        for (int pos = 0; pos < s.frames(); pos += 512)
        {
            const int n = std::min (512, s.frames() - pos);
            chunk.setFromStereo (s.left.data() + pos, s.right.data() + pos, n);
            k.process (chunk);
            w.push (k.getOutput());
        }

        // libebur128 receives the unfiltered interleaved signal, because it applies its own
        // K-weighting.
        std::unique_ptr<ebur128_state, testsignals::Ebur128Deleter> st (ebur128_init (2, rate, EBUR128_MODE_LRA));
        std::vector<float> interleaved;
        for (int i = 0; i < s.frames(); ++i)
        {
            interleaved.push_back (s.left[(size_t) i]);
            interleaved.push_back (s.right[(size_t) i]);
        }
        ebur128_add_frames_float (st.get(), interleaved.data(), (size_t) s.frames());
        double reference = 0.0;
        ebur128_loudness_range (st.get(), &reference);

        // The meter must be within 0.2 LU of both the expected case value and libebur128's result.
        EXPECT_NEAR (client.meter.getLoudnessRange(), c.expected, 0.2);
        EXPECT_NEAR (client.meter.getLoudnessRange(), reference, 0.2);
    }
}

TEST (CStatisticalHistogram, PercentilesAndSmoothedCurve)
{
    // The range -70 to 0 at 0.05 per bin gives 70 / 0.05 = 1400 bins.
    CStatisticalHistogram h ({ -70.0, 0.0 }, 0.05);
    EXPECT_EQ (h.getBinCount(), 1400);
    // An empty histogram reads 0 for any percentile.
    EXPECT_EQ (h.getPercentile (50.0), 0.0);

    h.addValue (-70.01); // less than one bin below: bin 0
    h.addValue (-71.0);  // ignored
    h.addValue (0.0);    // ignored (past the last bin)
    EXPECT_EQ (h.getTotal(), 1);
    h.reset();

    for (int i = 0; i < 1000; ++i)
        h.addValue (-30.0 + 10.0 * i / 1000.0); // uniform over -30..-20
    // A uniform spread over -30 to -20 has its 10th percentile at -29 and its 90th at -21; the
    // tolerance is just over one bin.
    EXPECT_NEAR (h.getPercentile (10.0), -29.0, 0.06);
    EXPECT_NEAR (h.getPercentile (90.0), -21.0, 0.06);

    CArrayGeneric<double> curve;
    // 70 points over -70 to 0, so point i lies at -70 + i: point 10 is at -60 and point 45 at -25.
    h.getSmoothedCurve (curve, 70, { -70.0, 0.0 }, 1.5);
    ASSERT_EQ (curve.getNumColumns(), 70);
    double peak = 0.0;
    for (int i = 0; i < 70; ++i)
        peak = std::max (peak, curve[0][i]);
    // The curve is scaled so that its highest point is exactly 1.
    EXPECT_DOUBLE_EQ (peak, 1.0);
    EXPECT_EQ (curve[0][10], 0.0); // -60 LUFS: nothing there
    EXPECT_GT (curve[0][45], 0.5); // -25 LUFS: inside the distribution

    // 65 points over 0 to 65, with histogram bins of 0.1.
    CStatisticalHistogram sparse ({ 0.0, 65.0 }, 0.1);
    sparse.addValue (10.55); // between the curve's sample points, where the window is about 0.3
    sparse.getSmoothedCurve (curve, 65, { 0.0, 65.0 }, 1.5);
    for (int i = 0; i < 65; ++i)
        ASSERT_EQ (curve[0][i], 0.0) << "a smoothed peak of 0.5 or less gives an all-zero curve";
}
