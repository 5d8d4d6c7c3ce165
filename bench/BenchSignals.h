#pragma once

// Signals shared by the benchmark programs.

#include <cmath>
#include <cstdint>
#include <vector>

namespace benchsignals
{

// Programme-like material: two detuned tones over seeded noise, with a slow level contour.
inline void makeProgramme (int rate, int frames, std::vector<float>& left, std::vector<float>& right)
{
    left.resize ((size_t) frames);
    right.resize ((size_t) frames);
    std::uint32_t x = 2463534242u;
    for (int i = 0; i < frames; ++i)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const double noise = (double) x / 4294967296.0 - 0.5;
        const double t = (double) i / rate;
        const double level = 0.2 * (1.0 + 0.8 * std::sin (2.0 * M_PI * t / 37.0));
        left[(size_t) i] = (float) (level * (std::sin (2.0 * M_PI * 220.0 * t) + 0.3 * noise));
        right[(size_t) i] = (float) (level * (std::sin (2.0 * M_PI * 331.0 * t) + 0.3 * noise));
    }
}

} // namespace benchsignals
