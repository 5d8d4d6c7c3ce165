#include "tracks/SincTableSet.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace korvix
{

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr int supportedRates[] = { 44100, 48000, 88200, 96000, 176400, 192000 };

// 4-term Blackman-Harris over x in [0, taps + 1], for every entry of every row.
std::vector<double> makeWindow (int taps, int phases)
{
    const int rowLength = taps + 2;
    const double n = taps + 1;
    std::vector<double> window ((std::size_t) (phases + 1) * (std::size_t) rowLength);

    for (int r = 0; r <= phases; ++r)
        for (int e = 0; e < rowLength; ++e)
        {
            const double y = ((e - 1) + (double) r / phases) / n;
            window[(std::size_t) r * rowLength + e] = 0.35875 - 0.48829 * std::cos (twoPi * y)
                                                     + 0.14128 * std::cos (2.0 * twoPi * y)
                                                     - 0.01168 * std::cos (3.0 * twoPi * y);
        }

    return window;
}
} // namespace

SincKernelTable::SincKernelTable (float cutoffToUse, int taps, int phases, const std::vector<double>& window)
    : cutoff (cutoffToUse), rowLength (taps + 2), numRows (phases + 1),
      entries ((std::size_t) numRows * (std::size_t) rowLength)
{
    const double w = (double) cutoff * twoPi;
    const int centre = (taps + 1) / 2;
    double largestRowSum = 0.0;

    for (int r = 0; r < numRows; ++r)
    {
        double rowSum = 0.0;

        for (int e = 0; e < rowLength; ++e)
        {
            const double x = (e - 1) + (double) r / phases;
            const double t = x - centre;
            const bool atCentre = (int) x == centre && (r == 0 || r == phases);
            const double s = atCentre ? w : std::sin (w * t) / t;
            const double value = s * window[(std::size_t) r * rowLength + e];
            entries[(std::size_t) r * rowLength + e].value = value;
            rowSum += value;
        }

        largestRowSum = std::max (largestRowSum, rowSum);
    }

    // Normalise so that no phase has a DC gain above 0.985 (-0.13 dB headroom).
    for (auto& entry : entries)
        entry.value = entry.value / largestRowSum * 0.985;

    for (int r = 0; r + 1 < numRows; ++r)
    {
        auto* current = entries.data() + (std::size_t) r * rowLength;
        const auto* next = current + rowLength;

        for (int e = 0; e < rowLength; ++e)
            current[e].delta = next[e].value - current[e].value;
    }
}

SincTableSet::SincTableSet() : SincTableSet (defaultTaps, defaultPhases) {}

SincTableSet::SincTableSet (int tapsToUse, int phasesToUse) : taps (tapsToUse), phases (phasesToUse)
{
    std::vector<float> cutoffs;

    for (const int a : supportedRates)
        for (const int b : supportedRates)
            if (a != b)
                cutoffs.push_back (cutoffFor ((float) a, (float) b, taps));

    std::sort (cutoffs.begin(), cutoffs.end());
    cutoffs.erase (std::unique (cutoffs.begin(), cutoffs.end()), cutoffs.end());

    const auto window = makeWindow (taps, phases);
    tables.reserve (cutoffs.size());

    for (const float cutoff : cutoffs)
    {
        tables.emplace_back (cutoff, taps, phases, window);
        keys.push_back (quantiseKey (cutoff));
    }
}

float SincTableSet::cutoffFor (float fromRate, float toRate, int taps) noexcept
{
    const float base = 0.5f - 4.0f / (float) taps;
    return fromRate < toRate ? base : toRate / fromRate * base;
}

float SincTableSet::quantiseKey (float cutoff) noexcept
{
    return (float) (int) (cutoff / 1e-8f) * 1e-8f;
}

SincTableSet::Lookup SincTableSet::find (float fromRate, float toRate) const noexcept
{
    Lookup result;

    if (tables.empty())
        return result;

    const float key = quantiseKey (cutoffFor (fromRate, toRate, taps));
    result.table = &tables.front();

    // Keys ascend: keep the last one not above the key needed.
    for (std::size_t i = 0; i < keys.size() && keys[i] <= key; ++i)
    {
        result.table = &tables[i];
        result.exact = keys[i] == key;
    }

    if (! result.exact)
        unreportedMisses.fetch_add (1, std::memory_order_relaxed);

    return result;
}

const SincKernelTable& SincTableSet::getTable (float fromRate, float toRate) const
{
    const auto result = find (fromRate, toRate);
    reportMisses();
    return *result.table;
}

int SincTableSet::reportMisses() const
{
    const int misses = unreportedMisses.exchange (0, std::memory_order_relaxed);

    for (int i = 0; i < misses; ++i)
        std::cout << "Sinc Key Not Found!" << std::endl;

    return misses;
}

} // namespace korvix
