#pragma once

#include <atomic>
#include <vector>

namespace korvix
{

// One stream's meter values as linear amplitudes (1.0 = full scale). The same record is the
// running value block inside MeterData (written by the audio thread) and the editor's copy, so
// every value is an atomic: a reader on another thread sees a whole value, old or new, and the
// writer never waits.
class MeterSnapshot
{
public:
    explicit MeterSnapshot (int channelCount);

    MeterSnapshot (const MeterSnapshot&) = delete;
    MeterSnapshot& operator= (const MeterSnapshot&) = delete;

    int getChannelCount() const noexcept { return channelCount.load (std::memory_order_relaxed); }

    float getPeak (int ch) const noexcept { return load (channels[(size_t) ch].peak); }
    float getPeakMaximum (int ch) const noexcept { return load (channels[(size_t) ch].peakMaximum); }
    float getRms (int ch) const noexcept { return load (channels[(size_t) ch].rms); }
    float getLastRms (int ch) const noexcept { return load (channels[(size_t) ch].lastRms); }
    float getRmsMaximum (int ch) const noexcept { return load (channels[(size_t) ch].rmsMaximum); }
    float getBalancePeak() const noexcept { return load (balancePeak); }
    float getBalancePeakMaximum() const noexcept { return load (balancePeakMaximum); }
    float getDifferencePeak() const noexcept { return load (differencePeak); }
    float getDifferencePeakMaximum() const noexcept { return load (differencePeakMaximum); }

    // 20 log10 |value|: silence gives -infinity, which the meters show as "no value".
    float peakMaximumDecibels (int ch) const noexcept;
    float rmsMaximumDecibels (int ch) const noexcept;

    // Each setter raises the matching maximum when the new value exceeds it.
    void setPeak (int ch, float x) noexcept;
    void setRms (int ch, float x) noexcept;
    void setLastRms (int ch, float x) noexcept;
    void setBalancePeak (float x) noexcept;
    void setDifferencePeak (float x) noexcept;

    // Peak, RMS, balance and difference peaks to 0; clearAll also clears their maxima.
    void clearValues() noexcept;
    void clearAll() noexcept;

private:
    friend class MeterData;

    struct Channel
    {
        std::atomic<float> peak { 0.0f }, peakMaximum { 0.0f }, rms { 0.0f }, lastRms { 0.0f }, rmsMaximum { 0.0f };
    };

    static float load (const std::atomic<float>& v) noexcept { return v.load (std::memory_order_relaxed); }
    static void store (std::atomic<float>& v, float x) noexcept { v.store (x, std::memory_order_relaxed); }
    // maximum = max (maximum, x), as one indivisible update.
    static void raise (std::atomic<float>& maximum, float x) noexcept;

    std::atomic<int> channelCount;
    std::vector<Channel> channels;
    std::atomic<float> balancePeak { 0.0f }, balancePeakMaximum { 0.0f };
    std::atomic<float> differencePeak { 0.0f }, differencePeakMaximum { 0.0f };
};

} // namespace korvix
