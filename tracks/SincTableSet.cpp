#include "tracks/SincTableSet.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace korvix
{

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr int supportedRates[] = { 44100, 48000, 88200, 96000, 176400, 192000 };

// The tables (a few megabytes) and their build scratch are written once when the set is built. Where the system offers
// huge pages, asking for them spares the thousands of page faults that writing the block 4 KiB
// at a time costs: those took most of the build time where faults are dear (virtual machines).
void* allocateLargeBlock (std::size_t bytes)
{
#if defined(__linux__)
    constexpr std::size_t hugePage = std::size_t { 2 } << 20;
    const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
    void* block = std::aligned_alloc (hugePage, rounded);

    if (block == nullptr)
        throw std::bad_alloc();

#if defined(MADV_HUGEPAGE)
    madvise (block, rounded, MADV_HUGEPAGE); // only advice: plain pages when refused
#endif
    return block;
#else
    return ::operator new (bytes);
#endif
}

void releaseLargeBlock (void* block) noexcept
{
#if defined(__linux__)
    std::free (block);
#else
    ::operator delete (block);
#endif
}

struct ScratchBlock
{
    explicit ScratchBlock (std::size_t size) : values (static_cast<double*> (allocateLargeBlock (size * sizeof (double)))) {}
    ~ScratchBlock() { releaseLargeBlock (values); }
    ScratchBlock (const ScratchBlock&) = delete;
    ScratchBlock& operator= (const ScratchBlock&) = delete;

    double* values;
};

// 4-term Blackman-Harris over x in [0, taps + 1], for every entry of every row.
void fillWindow (double* window, int taps, int phases)
{
    const int rowLength = taps + 2;
    const double n = taps + 1;

    for (int r = 0; r <= phases; ++r)
        for (int e = 0; e < rowLength; ++e)
        {
            const double y = ((e - 1) + (double) r / phases) / n;
            window[(std::size_t) r * rowLength + e] = 0.35875 - 0.48829 * std::cos (twoPi * y)
                                                      + 0.14128 * std::cos (2.0 * twoPi * y)
                                                      - 0.01168 * std::cos (3.0 * twoPi * y);
        }
}
} // namespace

SincKernelTable::SincKernelTable (float cutoffToUse, int taps, int phases, const double* window, float* storage,
                                  double* scratch)
    : cutoff (cutoffToUse), rowLength (taps + 2), rowStride (strideFor (taps)), numRows (phases + 1), entries (storage)
{
    const double w = (double) cutoff * twoPi;
    const int centre = (taps + 1) / 2;
    double largestRowSum = 0.0;

    // The sinc is odd-symmetric about the centre, so entry e of row r has the offset of entry
    // 2 * centre + 1 - e of row phases - r, negated: the later half of the rows takes sin(w t) / t
    // from the earlier half, which is the same value to the bit (sin(-a) is -sin(a)). The scratch
    // holds those sinc values, in double precision until the rows are normalised.
    for (int r = 0; r < numRows; ++r)
    {
        double rowSum = 0.0;
        const int mirrorRow = phases - r;
        auto* current = scratch + (std::size_t) r * rowLength;
        const auto* mirror = scratch + (std::size_t) mirrorRow * rowLength;

        for (int e = 0; e < rowLength; ++e)
        {
            const double x = (e - 1) + (double) r / phases;
            const double t = x - centre;
            const int mirrorEntry = 2 * centre + 1 - e;
            double s;

            if (mirrorRow < r && mirrorEntry >= 0 && mirrorEntry < rowLength
                && (mirrorEntry - 1) + (double) mirrorRow / phases - centre == -t)
            {
                s = mirror[mirrorEntry];
            }
            else
            {
                const bool atCentre = (int) x == centre && (r == 0 || r == phases);
                s = atCentre ? w : std::sin (w * t) / t;
            }

            current[e] = s;
            rowSum += s * window[(std::size_t) r * rowLength + e];
        }

        largestRowSum = std::max (largestRowSum, rowSum);
    }

    // Normalise so that no phase has a DC gain above 0.985 (-0.13 dB headroom).
    for (int r = 0; r <= numRows; ++r)
    {
        const int source = std::min (r, numRows - 1);
        auto* out = entries + (std::size_t) r * rowStride;

        for (int e = 0; e < rowLength; ++e)
        {
            const std::size_t i = (std::size_t) source * rowLength + e;
            out[e] = (float) (scratch[i] * window[i] / largestRowSum * 0.985);
        }

        std::fill (out + rowLength, out + rowStride, 0.0f);
    }
}

void SincTableSet::LargeBlockRelease::operator() (void* block) const noexcept
{
    releaseLargeBlock (block);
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

    const std::size_t scratchSize = (std::size_t) (phases + 1) * (std::size_t) (taps + 2);
    const std::size_t tableSize = (std::size_t) (phases + 2) * (std::size_t) SincKernelTable::strideFor (taps);
    ScratchBlock window (scratchSize), sincs (scratchSize);
    fillWindow (window.values, taps, phases);
    storage.reset (static_cast<float*> (allocateLargeBlock (cutoffs.size() * tableSize * sizeof (float))));
    tables.reserve (cutoffs.size());

    for (std::size_t i = 0; i < cutoffs.size(); ++i)
    {
        tables.emplace_back (cutoffs[i], taps, phases, window.values, storage.get() + i * tableSize, sincs.values);
        keys.push_back (quantiseKey (cutoffs[i]));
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
        juce::Logger::writeToLog ("Sinc Key Not Found!");

    return misses;
}

} // namespace korvix
