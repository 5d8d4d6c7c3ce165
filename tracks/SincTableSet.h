#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace korvix
{

struct SincKernelEntry
{
    double value = 0.0;
    double delta = 0.0; // same entry of the next row minus this one; 0 in the last row
};

// Windowed-sinc kernel for one cut-off, tabulated at phases + 1 fractional offsets.
// Each row holds taps + 2 entries; entry e of row r is the kernel at (e - 1) + r / phases.
// The entries live in storage the owning SincTableSet holds.
class SincKernelTable
{
public:
    // window: the Blackman-Harris window at every entry, laid out like the table.
    // storage: room for (phases + 1) * (taps + 2) entries, every one of which is written.
    SincKernelTable (float cutoff, int taps, int phases, const double* window, SincKernelEntry* storage);

    const SincKernelEntry* row (int r) const noexcept { return entries + (std::size_t) r * (std::size_t) rowLength; }
    int getRowLength() const noexcept { return rowLength; }
    int getNumRows() const noexcept { return numRows; }
    float getCutoff() const noexcept { return cutoff; }

private:
    float cutoff;
    int rowLength;
    int numRows;
    SincKernelEntry* entries;
};

// Every kernel table any ordered pair of the supported file rates needs. Built once and
// immutable afterwards, so one set serves every resampler in the process.
class SincTableSet
{
public:
    static constexpr int defaultTaps = 65;
    static constexpr int defaultPhases = 4096;

    // The process-wide set (held through juce::SharedResourcePointer) uses the defaults.
    SincTableSet();
    SincTableSet (int taps, int phases);

    int getTaps() const noexcept { return taps; }
    int getPhases() const noexcept { return phases; }
    const std::vector<float>& getKeys() const noexcept { return keys; }
    const std::vector<SincKernelTable>& getTables() const noexcept { return tables; }

    // Cut-off as a fraction of the input rate, in single precision. Build and lookup must
    // both go through these two so that keys compare exactly.
    static float cutoffFor (float fromRate, float toRate, int taps) noexcept;
    static float quantiseKey (float cutoff) noexcept;

    struct Lookup
    {
        const SincKernelTable* table = nullptr;
        bool exact = false;
    };

    // Real-time safe. A pair without its own table gets the table with the highest cut-off
    // not above the one it needs (the lowest table when none is that low); such a miss is
    // counted and reported later by reportMisses(), never on the calling thread.
    Lookup find (float fromRate, float toRate) const noexcept;

    // find() plus an immediate report of any miss; for callers off the audio thread.
    const SincKernelTable& getTable (float fromRate, float toRate) const;

    // Writes "Sinc Key Not Found!" once per miss counted since the last call; returns how many.
    int reportMisses() const;

private:
    struct LargeBlockRelease
    {
        void operator() (void* block) const noexcept;
    };

    int taps;
    int phases;
    std::unique_ptr<SincKernelEntry, LargeBlockRelease> storage;
    std::vector<float> keys;
    std::vector<SincKernelTable> tables;
    mutable std::atomic<int> unreportedMisses { 0 };
};

} // namespace korvix
