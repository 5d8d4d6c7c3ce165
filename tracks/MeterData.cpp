/*
 * Gathers peak and RMS meter values from audio blocks on the audio thread, and copyTo hands them
 * to a MeterSnapshot on another thread. RMS runs over windows of windowSeconds that carry across
 * block boundaries, and each finished window publishes its value. Rate changes and reset only
 * store an atomic window length and raise a restart flag; the audio thread takes these at the
 * start of its next process call, so sums and framesLeft are touched only there.
 */
#include "tracks/MeterData.h"

#include <algorithm>
#include <cmath>

namespace korvix
{

namespace
{
int windowFrames (double rate) noexcept
{
    // A window of zero frames would let process loop forever without consuming a frame, so a
    // window is at least one frame.
    return std::max (1, (int) (rate * MeterData::windowSeconds));
}
} // namespace

MeterData::MeterData (double rate)
    : sampleRate (rate),
      windowLength (windowFrames (rate)),
      framesLeft (windowFrames (rate)),
      activeWindowLength (windowFrames (rate))
{
    // The lengths already match the rate here; reset clears the values and asks the first process
    // call to start a fresh window.
    reset();
}

void MeterData::process (const Audio& buffer, int n) noexcept
{
    takePendingRestart();
    if (n <= 0)
        return;
    // If the buffer is shorter than n, only its channel stride of frames is read.
    if (! buffer.hasLength (n))
        n = (int) buffer.getChannelStride();

    const int channels = buffer.isStereo() ? 2 : 1;
    const float* src[channelCount] { buffer.getSamplePointer (0, 0), buffer.getSamplePointer (1, 0) };
    float blockPeak[channelCount] {};

    // Windows run on across blocks; one that ends inside this block is published here.
    for (int done = 0; done < n;)
    {
        // With 100 frames left and n = 512, the first 100 frames close the current window and the
        // next 412 start a new one.
        const int count = std::min (n - done, framesLeft);
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* p = src[ch] + done;
            float peak = blockPeak[ch];
            // The sum of squares is kept in double so long windows keep their precision.
            double sum = sums[ch];
            for (int i = 0; i < count; ++i)
            {
                const float a = std::abs (p[i]);
                peak = std::max (peak, a);
                sum += (double) (a * a);
            }
            blockPeak[ch] = peak;
            sums[ch] = sum;
        }
        done += count;
        framesLeft -= count;
        if (framesLeft <= 0)
            completeWindow (channels);
    }

    for (int ch = 0; ch < channels; ++ch)
    {
        // Peaks are raised, not stored, so several blocks between two copies keep the highest; the
        // maxima only fall when values are cleared.
        MeterSnapshot::raise (values.channels[(size_t) ch].peak, blockPeak[ch]);
        MeterSnapshot::raise (values.channels[(size_t) ch].peakMaximum, blockPeak[ch]);
    }

    if (channels == 2 && balanceOn.load (std::memory_order_relaxed))
    {
        float balance = 0.0f, difference = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const float l = std::abs (src[0][i]), r = std::abs (src[1][i]);
            balance = std::max (balance, (l + r) * 0.5f);
            // Balance is half the sum of the two magnitudes. Difference starts at 0, so only
            // frames louder on the left raise it.
            difference = std::max (difference, (l - r) * 0.5f);
        }
        MeterSnapshot::raise (values.balancePeak, balance);
        MeterSnapshot::raise (values.balancePeakMaximum, balance);
        MeterSnapshot::raise (values.differencePeak, difference);
        MeterSnapshot::raise (values.differencePeakMaximum, difference);
    }
}

void MeterData::completeWindow (int channels) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
    {
        // Dividing by 0.707 makes a full-scale sine read 1.0.
        const auto r = (float) (std::sqrt (sums[ch] / (float) activeWindowLength) / 0.707);
        values.setRms (ch, r);
        values.setLastRms (ch, r);
    }
    // Only the next window takes up a new length.
    activeWindowLength = windowLength.load (std::memory_order_relaxed);
    framesLeft = activeWindowLength;
    std::fill (std::begin (sums), std::end (sums), 0.0);
}

void MeterData::takePendingRestart() noexcept
{
    // Acquire pairs with the release in restartWindow, so the windowLength stored before the flag
    // is seen here.
    if (! restartRequested.exchange (false, std::memory_order_acquire))
        return;
    activeWindowLength = windowLength.load (std::memory_order_relaxed);
    framesLeft = activeWindowLength;
    std::fill (std::begin (sums), std::end (sums), 0.0);
}

void MeterData::reset() noexcept
{
    values.clearAll();
    restartWindow();
}

void MeterData::copyTo (MeterSnapshot& out) noexcept
{
    // Only the channels both sides hold are copied.
    const auto channels = std::min (out.channels.size(), values.channels.size());
    out.channelCount.store ((int) channels, std::memory_order_relaxed);

    // Peak and RMS are taken and cleared in one step, so a value the audio thread publishes in
    // between reaches the next copy instead of being cleared unseen.
    constexpr auto take = [] (std::atomic<float>& v) { return v.exchange (0.0f, std::memory_order_relaxed); };
    for (size_t ch = 0; ch < channels; ++ch)
    {
        auto& from = values.channels[ch];
        auto& to = out.channels[ch];
        MeterSnapshot::store (to.peak, take (from.peak));
        // Maxima and the last RMS are copied without clearing, so they hold between copies.
        MeterSnapshot::store (to.peakMaximum, MeterSnapshot::load (from.peakMaximum));
        MeterSnapshot::store (to.rms, take (from.rms));
        MeterSnapshot::store (to.lastRms, MeterSnapshot::load (from.lastRms));
        MeterSnapshot::store (to.rmsMaximum, MeterSnapshot::load (from.rmsMaximum));
    }
    MeterSnapshot::store (out.balancePeak, take (values.balancePeak));
    MeterSnapshot::store (out.balancePeakMaximum, MeterSnapshot::load (values.balancePeakMaximum));
    MeterSnapshot::store (out.differencePeak, take (values.differencePeak));
    MeterSnapshot::store (out.differencePeakMaximum, MeterSnapshot::load (values.differencePeakMaximum));
}

void MeterData::setSampleRate (double rate) noexcept
{
    sampleRate.store (rate, std::memory_order_relaxed);
    // The length is stored before the flag is raised, so the audio thread reads the new length
    // when it takes the restart.
    updateWindowLength();
    restartWindow();
}

void MeterData::updateWindowLength() noexcept
{
    windowLength.store (windowFrames (getSampleRate()), std::memory_order_relaxed);
}

void MeterData::restartWindow() noexcept
{
    restartRequested.store (true, std::memory_order_release);
}

} // namespace korvix
