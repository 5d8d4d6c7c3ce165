#pragma once

#include "core/Audio.h"
#include "ui/services/MeterSnapshot.h"

#include <atomic>

namespace korvix
{

// Level values of one stream for the editor's meters: per channel the sample peak and an RMS
// over consecutive 0.3 s windows, with their maxima. The audio thread feeds it; the editor
// copies it every 40 ms and may reset it, with no lock on either side. Window bookkeeping is
// owned by the audio thread: resets and rate changes from other threads are handed over and
// take effect at the start of the next process call.
class MeterData
{
public:
    static constexpr double windowSeconds = 0.3;

    explicit MeterData (double sampleRate);

    // Audio thread.
    void process (const Audio& buffer, int n) noexcept;

    // Message thread.
    void reset() noexcept;
    void copyTo (MeterSnapshot& out) noexcept;
    void setSampleRate (double sampleRate) noexcept;
    void updateWindowLength() noexcept;
    void restartWindow() noexcept;

    // Balance and difference peaks of stereo buffers; off unless switched on.
    void setBalanceMeasurement (bool on) noexcept { balanceOn.store (on, std::memory_order_relaxed); }

    const MeterSnapshot& getValues() const noexcept { return values; }
    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }
    int getWindowLength() const noexcept { return windowLength.load (std::memory_order_relaxed); }

private:
    static constexpr int channelCount = 2;

    void takePendingRestart() noexcept;
    void completeWindow (int channels) noexcept;

    std::atomic<double> sampleRate;
    MeterSnapshot values { channelCount };
    std::atomic<int> windowLength { 1 };
    std::atomic<bool> restartRequested { false };
    std::atomic<bool> balanceOn { false };

    // Audio thread only.
    int framesLeft = 1;
    int activeWindowLength = 1;
    double sums[channelCount] {};
};

} // namespace korvix
