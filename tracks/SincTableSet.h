#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace korvix
{

// Windowed-sinc kernel for one cut-off, tabulated at phases + 1 fractional offsets in single
// precision. Each row holds taps + 2 entries; entry e of row r is the kernel at (e - 1) + r / phases.
// Rows lie getRowStride() floats apart, in the order of their offsets, and one more copy of the
// last row follows it, so that reading a row and its successor never leaves the table and the
// slope past the last row is 0. The entries live in storage the owning SincTableSet holds.
class SincKernelTable
{
public:
    // window: the Blackman-Harris window at every entry, laid out like the rows (rowLength apart).
    // storage: room for (phases + 2) * strideFor (taps) floats, every one of which is written.
    // scratch: room for (phases + 1) * (taps + 2) doubles, overwritten.
    SincKernelTable (float cutoff, int taps, int phases, const double* window, float* storage, double* scratch);

    static int strideFor (int taps) noexcept { return (taps + 2 + 3) / 4 * 4; }

    const float* row (int r) const noexcept { return entries + (std::size_t) r * (std::size_t) rowStride; }
    int getRowLength() const noexcept { return rowLength; }
    int getRowStride() const noexcept { return rowStride; }
    int getNumRows() const noexcept { return numRows; }
    float getCutoff() const noexcept { return cutoff; }

private:
    float cutoff;
    int rowLength;
    int rowStride;
    int numRows;
    float* entries;
};

// Every kernel table any ordered pair of the supported file rates needs. Built once and
// immutable afterwards, so one set serves every resampler in the process.
class SincTableSet
{
public:
    static constexpr int defaultTaps = 65;
    static constexpr int maxTaps = 128; // the most a resampler reads, whatever the tables hold
    // Linear interpolation between rows errs by about (pi f / phases)^2 / 2 of a tone at f (as a
    // fraction of the input rate): at 1024 phases that is below -120 dB up to the highest cut-off,
    // and a table is 280 KB, small enough to stay in the cache between blocks.
    static constexpr int defaultPhases = 1024;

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

    // Logs "Sinc Key Not Found!" once per miss counted since the last call; returns how many.
    int reportMisses() const;

private:
    struct LargeBlockRelease
    {
        void operator() (void* block) const noexcept;
    };

    int taps;
    int phases;
    std::unique_ptr<float, LargeBlockRelease> storage;
    std::vector<float> keys;
    std::vector<SincKernelTable> tables;
    mutable std::atomic<int> unreportedMisses { 0 };
};

} // namespace korvix
