/*
 * Checks the gain stages on small buffers whose samples are known, comparing each output sample
 * with values worked out from ramp lengths and decibel formulas. The stages covered are fader
 * quantising and smoothing, a plain linear ramp, the A/B crossfade curves and sum, the stereo
 * monitor modes, and the output guard and noise floor. Each test fills a buffer through the two
 * helpers below, runs one processing call and reads samples back, often exactly.
 */
#include <gtest/gtest.h>

#include "core/Audio.h"
#include "tracks/SmoothedGain.h"
#include "tracks/StereoMonitorStage.h"
#include "tracks/StreamCrossfade.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace korvix;

namespace
{
// Writes l to every frame of channel 0 and r to every frame of channel 1 for n frames, so the
// tests can tell the channels apart after processing.
void fill (Audio& a, int n, float l, float r)
{
    for (int i = 0; i < n; ++i)
    {
        *a.getSamplePointer (0, i) = l;
        *a.getSamplePointer (1, i) = r;
    }
}

// Reads one sample back; every expected value below goes through it.
float at (const Audio& a, int channel, int frame) { return *a.getSamplePointer (channel, frame); }
} // namespace

TEST (SmoothedGain, QuantisesDownToTenthsAndKeepsHostRoundTripOnGrid)
{
    struct Case
    {
        float db;
        float expected;
    };
    // Quantising rounds toward minus infinity onto a 0.1 dB grid. So -0.05 becomes -0.1 rather
    // than 0, 0.09 drops to 0 and 3.99 to 3.9, while values already on the grid are kept.
    for (auto c : { Case { -0.05f, -0.1f }, Case { 0.09f, 0.0f }, Case { 6.0f, 6.0f }, Case { -18.0f, -18.0f },
                    Case { 3.99f, 3.9f }, Case { 4.0f, 4.0f } })
        EXPECT_NEAR (SmoothedGain::quantiseDecibels (c.db), c.expected, 1e-6f) << c.db;

    // Faders reach the callback after the host's single-precision normalised round trip.
    int onGrid = 0;
    // Each of the 361 steps of 0.1 dB from -18 to +18 goes through the float mapping onto 0..1 and
    // back. The result may land a hair off its step, and every one must still quantise to its own
    // step rather than the one underneath.
    for (int step = -180; step <= 180; ++step)
    {
        const double db = step / 10.0;
        const auto normalised = (float) ((db + 18.0) / 36.0);
        const float fromHost = -18.0f + normalised * 36.0f;
        onGrid += std::abs (SmoothedGain::quantiseDecibels (fromHost) - (float) db) < 1e-5f ? 1 : 0;
    }
    EXPECT_EQ (onGrid, 361);
}

TEST (SmoothedGain, FaderFromSilenceRampsLinearlyOverTwelveMilliseconds)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        // The ramp length is 12 ms in whole frames: 0.012 × 44100 = 529.2 gives 529, and 0.012 ×
        // 48000 = 576.
        const int steps = rate == 44100.0 ? 529 : 576;
        // A new gain starts at silence, so its first target is reached by a ramp from 0.
        SmoothedGain g (rate, 0.012);
        g.setGainDecibels (6.0f);
        // +6 dB as a linear factor: 10^(6/20) ≈ 1.9953.
        const float target = (float) std::pow (10.0, 0.3);

        Audio buf (1, steps + 10);
        fill (buf, steps + 10, 1.0f, -1.0f);
        g.process (buf, steps + 10);

        // Frame i carries target × (i + 1) / steps. The first frame is already one step up, and
        // the last ramp frame lands exactly on the target.
        for (int i = 0; i < steps; ++i)
            ASSERT_NEAR (at (buf, 0, i), target * (float) (i + 1) / (float) steps, 1e-4f) << i;
        EXPECT_NEAR (at (buf, 0, steps - 1), 1.9953f, 1e-4f);
        // Past the ramp the gain holds exactly at the target, on the negative right channel too.
        for (int i = steps; i < steps + 10; ++i)
        {
            ASSERT_EQ (at (buf, 0, i), target);
            ASSERT_EQ (at (buf, 1, i), -target);
        }
    }
}

TEST (SmoothedGain, UnityIsBitExactAndMonoTouchesOneChannel)
{
    SmoothedGain g (48000.0, 0.012);
    g.setGainDecibels (0.0f);
    // 1000 frames outlast the 576-frame ramp at 48 kHz, so the gain already sits at unity when the
    // checked block arrives.
    Audio warm (0, 1000);
    g.process (warm, 1000);

    Audio buf (0, 4);
    const float values[] = { 0.123456789f, -1.0e-30f, 1.0f, -0.5f };
    // Channel 1 gets 9.0 as a marker. A buffer built with 0 as its first argument is treated as
    // mono here, so only channel 0 may change.
    for (int i = 0; i < 4; ++i)
        *buf.getSamplePointer (0, i) = values[i], *buf.getSamplePointer (1, i) = 9.0f;
    g.process (buf, 4);
    for (int i = 0; i < 4; ++i)
    {
        // Compared with EXPECT_EQ: unity must leave every bit alone, the tiny -1.0e-30 included.
        EXPECT_EQ (at (buf, 0, i), values[i]);
        EXPECT_EQ (at (buf, 1, i), 9.0f);
    }

    SmoothedGain damaged (48000.0, 0.012);
    damaged.setGainDecibels (std::numeric_limits<float>::quiet_NaN()); // the default, never NaN audio
    EXPECT_EQ (damaged.getTarget(), 1.0f);
}

TEST (LinearRamp, NewTargetStartsFromCurrentAndCurrentValueTargetIsIgnored)
{
    LinearRamp r (1000.0, 0.01f); // 10 steps
    r.setTarget (1.0f);
    // Four steps of 0.1 from 0 toward 1 give 0.4.
    for (int i = 0; i < 4; ++i)
        r.getNextValue();
    EXPECT_NEAR (r.getCurrentValue(), 0.4f, 1e-6f);

    r.setTarget (0.4f); // equals the current value: the ramp toward 1 continues
    EXPECT_EQ (r.getTarget(), 1.0f);
    EXPECT_NEAR (r.getNextValue(), 0.5f, 1e-6f);

    r.setTarget (0.0f); // back down from 0.5 in ten steps
    // The new ramp covers 0.5 in ten steps of 0.05, so the first value is 0.45 and nine steps
    // remain.
    EXPECT_NEAR (r.getNextValue(), 0.45f, 1e-6f);
    EXPECT_EQ (r.getStepsLeft(), 9);

    // A zero ramp time is raised to the 0.1 ms minimum rather than giving a ramp of no steps.
    r.setRampSeconds (0.0f);
    EXPECT_FLOAT_EQ (r.getRampSeconds(), 0.0001f);
    // reset drops the value to zero and leaves no ramp running, so the next value is still 0.
    r.reset();
    EXPECT_EQ (r.getCurrentValue(), 0.0f);
    EXPECT_EQ (r.getNextValue(), 0.0f);
}

TEST (StreamCrossfade, SwitchTakesFiftyMillisecondsAndReversesFromTheCurrentMix)
{
    // Built with 12 ms, then set to 50 ms: at 44.1 kHz that is 0.05 × 44100 = 2205 steps, the n
    // below.
    StreamCrossfade x (44100.0, 0.012, StreamCrossfade::linear);
    x.setRampSeconds (0.05f);
    const int n = 2205;
    Audio a (1, n + 5), b (1, n + 5);
    fill (a, n + 5, 1.0f, 1.0f);
    // With A all ones and B all zeros, each output sample equals A's linear gain, that is 1 minus
    // the ramp position.
    fill (b, n + 5, 0.0f, 0.0f);

    x.setTarget (1.0f);
    x.process (a, a, b, n + 5); // mixing into A itself
    // After one step the position is 1/2205, so A's gain is 1 - 1/2205.
    EXPECT_NEAR (at (a, 0, 0), 1.0f - 1.0f / n, 1e-5f);
    // Frame 1101 is step 1102 of 2205, a position of about 0.4998, which is within 1e-3 of half.
    // The right channel is checked here.
    EXPECT_NEAR (at (a, 1, n / 2 - 1), 0.5f, 1e-3f);
    EXPECT_NEAR (at (a, 0, n - 1), 0.0f, 1e-4f);
    // Four frames after the ramp ends the output is exactly zero: B's silence has fully replaced
    // A.
    EXPECT_EQ (at (a, 0, n + 4), 0.0f);

    // Half way back to A, then B again: the new ramp starts at the current position.
    fill (a, n, 1.0f, 1.0f);
    x.setTarget (0.0f);
    // Half the frames back toward A move the position from 1 to 1 - 1102/2205 ≈ 0.5002.
    x.process (a, a, b, n / 2);
    const float mid = x.getRamp().getCurrentValue();
    EXPECT_NEAR (mid, 0.5f, 1e-3f);
    fill (a, 1, 1.0f, 1.0f);
    x.setTarget (1.0f);
    x.process (a, a, b, 1);
    // Reversing again does not jump. The new ramp covers the remaining 1 - mid in a full n steps,
    // so the first position is mid + (1 - mid)/n and A's gain is 1 minus that.
    EXPECT_NEAR (at (a, 0, 0), 1.0f - (mid + (1.0f - mid) / n), 1e-5f);

    x.setTarget (7.0f); // clamped to B
    EXPECT_EQ (x.getRamp().getTarget(), 1.0f);
}

TEST (StreamCrossfade, CurvesAndSum)
{
    struct Case
    {
        int curve;
        float ga;
        float gb;
    };
    const float s = std::sqrt (0.5f);
    // At a position of 0.5, the linear curve gives each stream 0.5 and equal power gives both
    // sqrt(0.5) ≈ 0.7071. The square-root curve gives B sqrt(0.5) and leaves A the remainder, 1 -
    // sqrt(0.5) ≈ 0.2929.
    for (auto c : { Case { StreamCrossfade::linear, 0.5f, 0.5f }, Case { StreamCrossfade::equalPower, s, s },
                    Case { StreamCrossfade::squareRoot, 1.0f - s, s } })
    {
        StreamCrossfade x (1000.0, 0.002, c.curve); // two steps: the first value is 0.5
        Audio a (1, 1), b (1, 1), out (1, 1);
        fill (a, 1, 1.0f, 2.0f);
        fill (b, 1, 10.0f, 20.0f);
        x.setTarget (1.0f);
        x.process (out, a, b, 1);
        // Left mixes 1 with 10 and right mixes 2 with 20, so each channel checks both gains with
        // different inputs.
        EXPECT_NEAR (at (out, 0, 0), c.ga * 1.0f + c.gb * 10.0f, 1e-5f) << c.curve;
        EXPECT_NEAR (at (out, 1, 0), c.ga * 2.0f + c.gb * 20.0f, 1e-5f) << c.curve;
    }

    Audio a (1, 2), b (1, 2);
    fill (a, 2, 1.0f, -1.0f);
    fill (b, 2, 0.5f, 0.5f);
    // mixSum adds A and B and scales by the factor, here 10^-0.3 ≈ 0.5011872. Left (1 + 0.5) gives
    // 1.5 × 0.501, and right (-1 + 0.5) gives -0.5 × 0.501.
    StreamCrossfade::mixSum (a, a, b, 2, std::pow (10.0, -0.3));
    EXPECT_NEAR (at (a, 0, 1), 1.5f * 0.5011872f, 1e-6f);
    EXPECT_NEAR (at (a, 1, 1), -0.5f * 0.5011872f, 1e-6f);
}

TEST (StereoMonitorStage, EachModeOnBothStreams)
{
    struct Case
    {
        int mode;
        bool solo;
        float l;
        float r;
    };
    // The input is left 1.0, right 0.5. Mode 0 and the out-of-range mode 9 leave it as it is. Mode
    // 1 puts half the sum, 0.75, on both channels, and mode 4 puts half the difference, 0.25, on
    // both. Mode 2 copies left to both and mode 3 copies right to both; with solo in place, each
    // keeps only its own channel and silences the other.
    const Case cases[] = {
        { 0, false, 1.0f, 0.5f },
        { 1, false, 0.75f, 0.75f },
        { 2, false, 1.0f, 1.0f },
        { 2, true, 1.0f, 0.0f },
        { 3, false, 0.5f, 0.5f },
        { 3, true, 0.0f, 0.5f },
        { 4, false, 0.25f, 0.25f },
        { 9, false, 1.0f, 0.5f },
    };
    for (const auto& c : cases)
    {
        StereoMonitorStage stage;
        stage.setMode (c.mode);
        stage.setSoloInPlace (c.solo);
        Audio a (1, 3), b (1, 3);
        fill (a, 3, 1.0f, 0.5f);
        fill (b, 3, 1.0f, 0.5f);
        // One stage handles both streams, and both must come out the same at the last frame.
        stage.apply (a, b, 3);
        for (const Audio* buf : { &a, &b })
        {
            EXPECT_FLOAT_EQ (at (*buf, 0, 2), c.l) << c.mode << c.solo;
            EXPECT_FLOAT_EQ (at (*buf, 1, 2), c.r) << c.mode << c.solo;
        }
    }
}

TEST (LevelGuards, OutputGuardAndNoiseFloor)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float denormal = std::numeric_limits<float>::denorm_min();
    // NaN and both infinities become 0, and 8 and -9 are limited to ±7.943282 (10^0.9). The
    // smallest denormal and 7.0 pass unchanged.
    const float in[] = { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 8.0f, -9.0f, denormal, 7.0f };
    const float out[] = { 0.0f, 0.0f, 0.0f, 7.943282f, -7.943282f, denormal, 7.0f };

    Audio b (1, 7);
    for (int i = 0; i < 7; ++i)
        *b.getSamplePointer (0, i) = *b.getSamplePointer (1, 6 - i) = in[i];
    outputGuard (b, 7);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_FLOAT_EQ (at (b, 0, i), out[i]) << i;
        EXPECT_FLOAT_EQ (at (b, 1, 6 - i), out[i]) << i;
    }

    Audio a (1, 4);
    const float small[] = { 1.0e-10f, 2.0e-10f, -1.0e-10f, -2.0e-10f };
    for (int i = 0; i < 4; ++i)
        *a.getSamplePointer (0, i) = *a.getSamplePointer (1, i) = small[i];
    // The floor of -199 dB is 10^(-199/20) ≈ 1.12e-10. Samples of magnitude 1e-10 fall below it
    // and become zero, while 2e-10 stays, whatever its sign.
    a.zeroBelowDecibels (-199.0f, 4);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (at (a, c, 0), 0.0f);
        EXPECT_EQ (at (a, c, 1), 2.0e-10f);
        EXPECT_EQ (at (a, c, 2), 0.0f);
        EXPECT_EQ (at (a, c, 3), -2.0e-10f);
    }
}
