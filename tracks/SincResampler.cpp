#include "tracks/SincResampler.h"

#include <algorithm>
#include <cmath>

namespace korvix
{

namespace
{
template <int numChannels>
void accumulate (double* sums, const SincKernelEntry* kernel, double phi, const float* const* source,
                 std::int64_t start, std::int64_t sourceSize, int taps, bool wraps) noexcept
{
    if (! wraps)
    {
        const float* s0 = source[0] + start;
        const float* s1 = numChannels > 1 ? source[1] + start : nullptr;

        for (int t = 0; t < taps; ++t)
        {
            const double h = kernel[t].value + phi * kernel[t].delta;
            sums[0] += (double) s0[t] * h;

            if constexpr (numChannels > 1)
                sums[1] += (double) s1[t] * h;
        }

        return;
    }

    std::int64_t index = start % sourceSize;

    if (index < 0)
        index += sourceSize;

    for (int t = 0; t < taps; ++t)
    {
        const double h = kernel[t].value + phi * kernel[t].delta;
        sums[0] += (double) source[0][index] * h;

        if constexpr (numChannels > 1)
            sums[1] += (double) source[1][index] * h;

        if (++index == sourceSize)
            index = 0;
    }
}
} // namespace

SincResampler::SincResampler (const SincTableSet& tablesToUse) noexcept
    : tables (tablesToUse),
      taps (tablesToUse.getTaps()),
      phases (tablesToUse.getPhases()),
      half ((taps - 1) / 2)
{
    lookUpTable();
}

void SincResampler::setInputRate (double rate) noexcept
{
    inputRate = (int) rate;
    lookUpTable();
}

void SincResampler::setOutputRate (double rate) noexcept
{
    outputRate = (int) rate;
    lookUpTable();
}

void SincResampler::configure (int newTaps, int newPhases) noexcept
{
    // The rows hold the tables' taps + 2 entries and phases + 1 rows; never read past them.
    taps = std::clamp (newTaps, 1, tables.getTaps());
    phases = std::clamp (newPhases, 1, tables.getPhases());
    half = (taps - 1) / 2;
}

void SincResampler::lookUpTable() noexcept
{
    const auto found = tables.find ((float) inputRate, (float) outputRate);
    table = found.table;
    tableIsExact = found.exact;
}

void SincResampler::interpolate (float* const* out, int outputFrame, const float* const* source, int channels,
                                 double position, std::int64_t sourceSize) const noexcept
{
    channels = std::min (channels, 2);

    if (channels < 1)
        return;

    double sums[2] = { 0.0, 0.0 };

    if (sourceSize > 0)
    {
        const double whole = std::floor (position);
        const auto i = (std::int64_t) whole;
        const double frac = position - whole;

        const double d = (1.0 - frac) * phases;
        const int row = std::min ((int) d, phases);
        const double phi = d - row;

        // Entry t + 1 of a row is the kernel at distance t - half - frac, the distance of the
        // source frame that tap t reads; entry t would put the output one frame early.
        const SincKernelEntry* kernel = table->row (row) + 1;

        const std::int64_t start = i - half;
        const bool wraps = start < 0 || start >= sourceSize - taps;

        if (channels == 2)
            accumulate<2> (sums, kernel, phi, source, start, sourceSize, taps, wraps);
        else
            accumulate<1> (sums, kernel, phi, source, start, sourceSize, taps, wraps);
    }

    for (int ch = 0; ch < channels; ++ch)
        out[ch][outputFrame] = (float) std::clamp (sums[ch], -1.0, 1.0);
}

} // namespace korvix
