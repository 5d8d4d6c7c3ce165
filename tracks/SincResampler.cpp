#include "tracks/SincResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvix
{

namespace
{
using Floats = float __attribute__ ((vector_size (16)));
using Doubles = double __attribute__ ((vector_size (16)));

Floats load (const float* p) noexcept
{
    Floats v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

// sums[ch] = sum over t of source[ch][t] * h[t], with h[t] = a[t] + phi (b[t] - a[t]) between two
// kernel rows. Four taps at a time: coefficients and products in single precision (each rounds
// by 2^-24 of itself, far below the -120 dB the output must hold), the running sums in double.
// The order of the additions depends only on the tap count, so a frame comes out the same
// whether its source was read in place or gathered across a wrap.
template <int numChannels>
void accumulate (double* sums, const float* a, const float* b, float phi, const float* const* source, int taps) noexcept
{
    // Two independent sets of running sums (even and odd groups of four) halve the chains of
    // dependent additions.
    Doubles even[numChannels][2] = {}, odd[numChannels][2] = {};
    const int groups = taps / 4;
    int g = 0;

    const auto step = [&] (Doubles (&acc)[numChannels][2], int t) {
        const Floats ra = load (a + t);
        const Floats h = ra + phi * (load (b + t) - ra);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const Floats p = load (source[ch] + t) * h;
            acc[ch][0] += __builtin_convertvector(__builtin_shufflevector (p, p, 0, 1), Doubles);
            acc[ch][1] += __builtin_convertvector(__builtin_shufflevector (p, p, 2, 3), Doubles);
        }
    };

    for (; g + 1 < groups; g += 2)
    {
        step (even, 4 * g);
        step (odd, 4 * g + 4);
    }

    if (g < groups)
        step (even, 4 * g);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const Doubles s = (even[ch][0] + odd[ch][0]) + (even[ch][1] + odd[ch][1]);
        double sum = s[0] + s[1];

        for (int t = 4 * groups; t < taps; ++t)
            sum += (double) (source[ch][t] * (a[t] + phi * (b[t] - a[t])));

        sums[ch] = sum;
    }
}
} // namespace

SincResampler::SincResampler (const SincTableSet& tablesToUse) noexcept
    : tables (tablesToUse),
      taps (std::min (tablesToUse.getTaps(), SincTableSet::maxTaps)),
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
    taps = std::clamp (newTaps, 1, std::min (tables.getTaps(), SincTableSet::maxTaps));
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
        const float phi = (float) (d - row);

        // Entry t + 1 of a row is the kernel at distance t - half - frac, the distance of the
        // source frame that tap t reads; entry t would put the output one frame early. The row
        // after the last repeats it, so reading row + 1 is always in bounds.
        const float* kernel = table->row (row) + 1;
        const float* next = kernel + table->getRowStride();

        const std::int64_t start = i - half;
        const float* frames[2] = { nullptr, nullptr };
        float gathered[2][SincTableSet::maxTaps];

        if (start >= 0 && start < sourceSize - taps)
        {
            for (int ch = 0; ch < channels; ++ch)
                frames[ch] = source[ch] + start;
        }
        else
        {
            std::int64_t first = start % sourceSize;

            if (first < 0)
                first += sourceSize;

            for (int ch = 0; ch < channels; ++ch)
            {
                std::int64_t index = first;

                for (int t = 0; t < taps; ++t)
                {
                    gathered[ch][t] = source[ch][index];

                    if (++index == sourceSize)
                        index = 0;
                }

                frames[ch] = gathered[ch];
            }
        }

        if (channels == 2)
            accumulate<2> (sums, kernel, next, phi, frames, taps);
        else
            accumulate<1> (sums, kernel, next, phi, frames, taps);
    }

    for (int ch = 0; ch < channels; ++ch)
        out[ch][outputFrame] = (float) std::clamp (sums[ch], -1.0, 1.0);
}

} // namespace korvix
