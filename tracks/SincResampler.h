#pragma once

#include "tracks/SincTableSet.h"

#include <cstdint>

namespace korvix
{

// Band-limited interpolation of one output frame at a fractional source position, with
// kernel coefficients interpolated linearly between two tabulated phases.
class SincResampler
{
public:
    explicit SincResampler (const SincTableSet& tables) noexcept;

    // Each looks the kernel table up again for (input rate, output rate); real-time safe.
    void setInputRate (double rate) noexcept;
    void setOutputRate (double rate) noexcept;
    int getInputRate() const noexcept { return inputRate; }
    int getOutputRate() const noexcept { return outputRate; }

    // Taps and phases used when reading the current tables (at most the tables' own).
    void configure (int taps, int phases) noexcept;
    int getTaps() const noexcept { return taps; }
    int getHalf() const noexcept { return half; } // source frames read on each side of the position

    const SincKernelTable& getCurrentTable() const noexcept { return *table; }
    bool hasOwnTable() const noexcept { return tableIsExact; } // false: a neighbouring table stands in

    // Writes frame outputFrame of out[0..channels-1] (at most two channels) from the source
    // around position. Near either end of the source, or for a ring, indices wrap modulo
    // sourceSize; an empty source gives silence. Results are clamped to -1..+1.
    void interpolate (float* const* out, int outputFrame, const float* const* source, int channels,
                      double position, std::int64_t sourceSize) const noexcept;

private:
    void lookUpTable() noexcept;

    const SincTableSet& tables;
    int taps;
    int phases;
    int half;
    int inputRate = 44100;
    int outputRate = 48000;
    const SincKernelTable* table = nullptr;
    bool tableIsExact = false;
};

} // namespace korvix
