/*
 * Tests MeterData by pushing a continuous 1 kHz stereo sine through process() in 512-frame blocks
 * and reading back the published values, the MeterSnapshot copies and the maxima. Peak and RMS are
 * published only once a whole window has been processed. The window is 0.3 s of frames at each
 * tested rate: 13230 at 44100, 14400 at 48000 and 28800 at 96000. copyTo() hands values to a
 * snapshot and clears the running peak and RMS, while reset() clears the maxima and restarts the
 * window. The last test copies and resets on a second thread while processing runs.
 */
#include <gtest/gtest.h>

#include "tracks/MeterData.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>

using korvix::Audio;
using korvix::MeterData;
using korvix::MeterSnapshot;

namespace
{
// Frames per process() call; the window tests also use it to find the last block boundary before a
// window ends.
constexpr int blockSize = 512;

// Feeds frames of a 1 kHz sine (left at `gain`, right at gain / 2) in 512-frame blocks,
// continuing the phase across calls.
struct SineFeeder
{
    // Sample rate used for the sine's phase step; it should match the rate the meter was built
    // with.
    double rate;
    // Linear amplitude of the left channel; 0 gives all-zero samples.
    double gain;
    // Absolute frame count, kept across feed() calls so the sine's phase continues without a jump.
    int64_t frame = 0;
    // One block of storage reused for every chunk; both channels 0 and 1 are written before each
    // process() call.
    Audio buffer { 1, (int64_t) blockSize };

    // Splits `frames` into chunks of at most 512, so 13230 frames become 25 full blocks and one of
    // 430.
    void feed (MeterData& meter, int64_t frames)
    {
        while (frames > 0)
        {
            const int n = (int) std::min<int64_t> (frames, blockSize);
            for (int i = 0; i < n; ++i)
            {
                // The phase comes from the absolute frame index, so the wave is the same however
                // the frames are split into calls.
                const auto x = gain * std::sin (2.0 * std::numbers::pi * 1000.0 * (double) (frame + i) / rate);
                *buffer.getSamplePointer (0, i) = (float) x;
                *buffer.getSamplePointer (1, i) = (float) (x * 0.5);
            }
            // Only the first n frames are processed, so a short last chunk never passes stale
            // samples from an earlier block.
            meter.process (buffer, n);
            frame += n;
            frames -= n;
        }
    }
};

// Converts linear to decibels, for example 0.5 to about -6.02 dB; a zero input gives minus
// infinity.
float decibels (double linear)
{
    return (float) (20.0 * std::log10 (linear));
}
} // namespace

// Runs three rate and level cases, and expects the window length to track the rate.
TEST (MeterData, SineGivesPeakAndRmsOverWholeWindows)
{
    struct Case
    {
        double rate;
        double levelDb;
        int window;
    };
    for (const Case c : { Case { 44100.0, 0.0, 13230 }, Case { 48000.0, -6.0, 14400 }, Case { 96000.0, -20.0, 28800 } })
    {
        SCOPED_TRACE (c.rate);
        MeterData meter (c.rate);
        ASSERT_EQ (meter.getWindowLength(), c.window);
        // Turns the level in dB into a gain, so -6 dB gives about 0.501.
        SineFeeder sine { c.rate, std::pow (10.0, c.levelDb / 20.0) };

        // Nothing is published before the first window's last frame.
        const int64_t beforeLastBlock = (c.window - 1) / blockSize * blockSize;
        // Feeds every whole block that ends before the window does: at 44100 this is (13229 / 512)
        // * 512 = 12800 frames. The next call then adds the remaining 430.
        sine.feed (meter, beforeLastBlock);
        // No window has completed yet, so RMS still reads zero.
        EXPECT_EQ (meter.getValues().getRms (0), 0.0f);
        sine.feed (meter, c.window - beforeLastBlock);

        const auto& v = meter.getValues();
        for (int ch = 0; ch < 2; ++ch)
        {
            // The right channel is fed at half the left's amplitude.
            const double amplitude = sine.gain * (ch == 0 ? 1.0 : 0.5);
            // A sine's RMS is A / sqrt(2). Dividing by 0.707 makes a full-scale sine read 0.70711
            // / 0.707, about 1.00015, which is the value the final check expects.
            const double rms = amplitude / std::sqrt (2.0) / 0.707; // the meters' sine-reads-peak scaling
            // The peak gets a small relative tolerance because sampled frames need not land
            // exactly on the sine's crest.
            EXPECT_NEAR (v.getPeak (ch), amplitude, amplitude * 1e-4);
            EXPECT_NEAR (v.getRms (ch), rms, rms * 1e-5);
            // Right after a window completes, the last RMS equals the current one.
            EXPECT_EQ (v.getLastRms (ch), v.getRms (ch));
            EXPECT_NEAR (v.peakMaximumDecibels (ch), decibels (amplitude), 0.001);
            EXPECT_NEAR (v.rmsMaximumDecibels (ch), decibels (rms), 0.001);
        }
    }

    // A full-scale sine reads about 1.0001 RMS.
    MeterData meter (44100.0);
    // Feeds exactly one 0.3 s window at 44100.
    SineFeeder { 44100.0, 1.0 }.feed (meter, 13230);
    EXPECT_NEAR (meter.getValues().getRms (0), 1.0001, 1e-4);
}

TEST (MeterData, SilenceReadsZeroAndMinusInfinity)
{
    MeterData meter (48000.0);
    // Gain 0 feeds one second of zeros, which covers several complete windows.
    SineFeeder { 48000.0, 0.0 }.feed (meter, 48000);
    const auto& v = meter.getValues();
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (v.getPeak (ch), 0.0f);
        EXPECT_EQ (v.getRms (ch), 0.0f);
        EXPECT_EQ (v.getLastRms (ch), 0.0f);
        // The maxima of silence are zero, so they read minus infinity in dB.
        EXPECT_EQ (v.peakMaximumDecibels (ch), -std::numeric_limits<float>::infinity());
        EXPECT_EQ (v.rmsMaximumDecibels (ch), -std::numeric_limits<float>::infinity());
    }
}

TEST (MeterData, CopyClearsRunningValuesAndResetClearsMaxima)
{
    MeterData meter (44100.0);
    SineFeeder sine { 44100.0, 0.5 };
    sine.feed (meter, 13230);

    // The snapshot is built for two channels, matching the meter's stereo output.
    MeterSnapshot shown (2);
    // copyTo() copies the values and then clears the meter's running peak and RMS, as the loop
    // below checks.
    meter.copyTo (shown);
    EXPECT_EQ (shown.getChannelCount(), 2);
    EXPECT_NEAR (shown.getPeak (0), 0.5f, 1e-4f);
    EXPECT_GT (shown.getRms (0), 0.49f);
    // The maxima are copied across without being changed.
    EXPECT_EQ (shown.getRmsMaximum (1), meter.getValues().getRmsMaximum (1));

    const auto& v = meter.getValues();
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (v.getPeak (ch), 0.0f);
        EXPECT_EQ (v.getRms (ch), 0.0f);
        // The last RMS and the peak maximum survive the copy; only the running values are cleared.
        EXPECT_EQ (v.getLastRms (ch), shown.getLastRms (ch));
        EXPECT_EQ (v.getPeakMaximum (ch), shown.getPeakMaximum (ch));
        EXPECT_GT (v.getRmsMaximum (ch), 0.0f);
    }

    // A reset mid-window clears the maxima and starts a fresh window: the half window fed
    // before it does not count toward the next RMS.
    sine.feed (meter, 6000);
    // The last RMS is recorded before reset() so the test can show that reset leaves it alone.
    const float lastRms = v.getLastRms (0);
    meter.reset();
    EXPECT_EQ (v.getPeakMaximum (0), 0.0f);
    EXPECT_EQ (v.getRmsMaximum (0), 0.0f);
    EXPECT_EQ (v.getLastRms (0), lastRms);
    // If the 6000 frames fed before the reset still counted, the window would have closed after
    // 7230 more frames. 13229 frames is one short of a fresh full window, so RMS stays zero.
    sine.feed (meter, 13229);
    EXPECT_EQ (v.getRms (0), 0.0f);
    // The 13230th frame since the reset completes the window.
    sine.feed (meter, 1);
    EXPECT_GT (v.getRms (0), 0.0f);
}

TEST (MeterData, MonoBufferAndAbsolutePeak)
{
    MeterData meter (44100.0);
    // A first argument of 0 gives a mono layout with two frames.
    Audio mono (0, 2);
    *mono.getSamplePointer (0, 0) = -0.5f;
    *mono.getSamplePointer (0, 1) = 0.25f;
    *mono.getSamplePointer (1, 0) = 0.9f; // not part of a mono layout
    meter.process (mono, 2);
    // The peak is the absolute value, so -0.5 reads 0.5; channel 1's 0.9 is ignored under the mono
    // layout.
    EXPECT_EQ (meter.getValues().getPeak (0), 0.5f);
    EXPECT_EQ (meter.getValues().getPeak (1), 0.0f);
}

TEST (MeterData, RateChangeSetsWindowLength)
{
    MeterData meter (44100.0);
    // Changing the rate recomputes the window: 0.3 s at 48000 is 14400 frames.
    meter.setSampleRate (48000.0);
    EXPECT_EQ (meter.getWindowLength(), 14400);
    SineFeeder sine { 48000.0, 1.0 };
    // One frame short of the new window, so nothing is published yet.
    sine.feed (meter, 14399);
    EXPECT_EQ (meter.getValues().getRms (0), 0.0f);
    sine.feed (meter, 1);
    EXPECT_NEAR (meter.getValues().getRms (0), 1.0001, 1e-4);
}

TEST (MeterData, BalanceAndDifferencePeaksWhenSwitchedOn)
{
    MeterData meter (44100.0);
    Audio buffer (1, 2);
    *buffer.getSamplePointer (0, 0) = 0.8f;
    *buffer.getSamplePointer (1, 0) = -0.2f;
    *buffer.getSamplePointer (0, 1) = 0.1f;
    *buffer.getSamplePointer (1, 1) = 0.9f; // a negative difference never counts
    meter.process (buffer, 2);
    // Balance measurement is off until it is switched on, so the balance peak stays zero.
    EXPECT_EQ (meter.getValues().getBalancePeak(), 0.0f);

    meter.setBalanceMeasurement (true);
    meter.process (buffer, 2);
    EXPECT_FLOAT_EQ (meter.getValues().getBalancePeak(), 0.5f);
    EXPECT_FLOAT_EQ (meter.getValues().getDifferencePeak(), 0.3f);
    EXPECT_FLOAT_EQ (meter.getValues().getDifferencePeakMaximum(), 0.3f);
}

// The editor copies and resets while the audio thread writes; run under the thread sanitizer
// build to check the hand-over.
TEST (MeterDataThreads, CopyAndResetWhileProcessing)
{
    MeterData meter (44100.0);
    // Tells the editor thread to stop once the feeding has finished.
    std::atomic<bool> done { false };
    std::thread editor ([&] {
        MeterSnapshot shown (2);
        for (int i = 0; ! done.load(); ++i)
        {
            meter.copyTo (shown);
            // A full-scale sine never peaks above 1.0. The right channel at amplitude 0.5 reads
            // about 0.50008 RMS, which stays below the 0.51 bound.
            EXPECT_LE (shown.getPeak (0), 1.0f);
            EXPECT_LE (shown.getRms (1), 0.51f);
            // Resets on every seventh copy, so a reset can land at any point in a window.
            if (i % 7 == 0)
                meter.reset();
        }
    });
    // The test thread plays the audio thread and feeds three seconds at 44100.
    SineFeeder { 44100.0, 1.0 }.feed (meter, 44100 * 3);
    done = true;
    editor.join();
    // After all the concurrent resets and copies, the RMS maximum must still be a real number.
    EXPECT_TRUE (std::isfinite (meter.getValues().getRmsMaximum (0)));
}
