/*
 * Keeps one stream's meter values in relaxed atomics so the audio thread can write them while the
 * editor reads them. Each peak or RMS setter stores the current value and then raises its running
 * maximum through a compare-and-swap loop, so maxima only grow until clearAll resets them. Decibel
 * readings are computed on demand from the stored maxima.
 */
#include "ui/services/MeterSnapshot.h"

#include <algorithm>
#include <cmath>

namespace korvix
{

// A negative count is clamped to 0 for both the stored count and the vector size, so a count of -2
// gives no channels.
MeterSnapshot::MeterSnapshot (int channelCount_)
    : channelCount (std::max (0, channelCount_)),
      channels ((size_t) std::max (0, channelCount_))
{
}

float MeterSnapshot::peakMaximumDecibels (int ch) const noexcept
{
    // A maximum of 0.5 gives 20 × log10 0.5 ≈ -6.02 dB.
    return 20.0f * std::log10 (std::abs (getPeakMaximum (ch)));
}

float MeterSnapshot::rmsMaximumDecibels (int ch) const noexcept
{
    return 20.0f * std::log10 (std::abs (getRmsMaximum (ch)));
}

void MeterSnapshot::raise (std::atomic<float>& maximum, float x) noexcept
{
    // Check and store in one step: a value stored by another thread in between is compared again.
    auto current = load (maximum);
    // On failure compare_exchange_weak writes the value it found into current, so the loop ends
    // once the stored maximum is at least x; a spurious failure just retries.
    while (x > current && ! maximum.compare_exchange_weak (current, x, std::memory_order_relaxed))
    {
    }
}

void MeterSnapshot::setPeak (int ch, float x) noexcept
{
    // ch is not checked and must lie in 0 to count − 1.
    auto& c = channels[(size_t) ch];
    store (c.peak, x);
    raise (c.peakMaximum, x);
}

void MeterSnapshot::setRms (int ch, float x) noexcept
{
    auto& c = channels[(size_t) ch];
    store (c.rms, x);
    raise (c.rmsMaximum, x);
}

void MeterSnapshot::setLastRms (int ch, float x) noexcept
{
    // lastRms has no maximum to raise, and neither clear resets it.
    store (channels[(size_t) ch].lastRms, x);
}

void MeterSnapshot::setBalancePeak (float x) noexcept
{
    store (balancePeak, x);
    raise (balancePeakMaximum, x);
}

void MeterSnapshot::setDifferencePeak (float x) noexcept
{
    store (differencePeak, x);
    raise (differencePeakMaximum, x);
}

// Maxima and lastRms are left as they are.
void MeterSnapshot::clearValues() noexcept
{
    for (auto& c : channels)
    {
        store (c.peak, 0.0f);
        store (c.rms, 0.0f);
    }
    store (balancePeak, 0.0f);
    store (differencePeak, 0.0f);
}

void MeterSnapshot::clearAll() noexcept
{
    clearValues();
    for (auto& c : channels)
    {
        store (c.peakMaximum, 0.0f);
        store (c.rmsMaximum, 0.0f);
    }
    store (balancePeakMaximum, 0.0f);
    store (differencePeakMaximum, 0.0f);
}

} // namespace korvix
