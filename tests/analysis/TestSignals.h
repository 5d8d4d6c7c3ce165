#pragma once

// Generated test signals and a libebur128 reference for the loudness tests.

#include "analysis/CArrayGeneric.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace testsignals
{

// The rate the analysis tests run at unless they say otherwise.
inline constexpr int rate = 48000;

// Published loudness values are rounded to 0.1: the tolerance of comparisons with them.
inline constexpr double tenth = 0.1 + 1e-9;

struct Segment
{
    double dbfs; // peak amplitude of the sine in each channel
    double seconds;
};

// Identical channels, planar.
struct Stereo
{
    std::vector<float> left, right;
    int frames() const { return (int) left.size(); }
};

// Frames [from, from + n) of the signal as a 2-row chunk of doubles, the feed's format.
inline void loadChunk (const Stereo& s, long long from, int n, zanalysis::CArrayGeneric<double>& chunk)
{
    chunk.setSize (2, n);
    for (int i = 0; i < n; ++i)
    {
        chunk[0][i] = s.left[(size_t) (from + i)];
        chunk[1][i] = s.right[(size_t) (from + i)];
    }
}

// A sine of the given frequency through segments of different levels, with continuous phase.
inline Stereo sineSegments (int rate, double hz, const std::vector<Segment>& segments)
{
    Stereo s;
    long long n = 0;
    for (const auto& seg : segments)
    {
        const double amplitude = std::pow (10.0, seg.dbfs / 20.0);
        const long long frames = std::llround (seg.seconds * rate);
        for (long long i = 0; i < frames; ++i, ++n)
            s.left.push_back ((float) (amplitude * std::sin (2.0 * M_PI * hz * (double) n / rate)));
    }
    s.right = s.left;
    return s;
}

// A sine of the given peak level and start phase with raised-cosine fades in and out, so that
// no onset transient reaches above the sine's own peak.
inline Stereo fadedSine (int rate, double hz, double phaseDegrees, double dbfs, double seconds, double fadeSeconds = 0.01)
{
    Stereo s;
    const double amplitude = std::pow (10.0, dbfs / 20.0);
    const long long frames = std::llround (seconds * rate);
    const double fade = fadeSeconds * rate;
    for (long long i = 0; i < frames; ++i)
    {
        const double edge = (double) std::min (i, frames - 1 - i);
        const double gain = edge < fade ? 0.5 - 0.5 * std::cos (M_PI * edge / fade) : 1.0;
        s.left.push_back ((float) (gain * amplitude * std::sin (2.0 * M_PI * hz * (double) i / rate + phaseDegrees * M_PI / 180.0)));
    }
    s.right = s.left;
    return s;
}

// Programme-like material: xorshift noise, one-pole shaped, in level steps per channel pair.
inline Stereo steppedNoise (int rate, const std::vector<Segment>& segments, std::uint32_t seed = 12345u)
{
    Stereo s;
    std::uint32_t x = seed;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return (double) x / 4294967296.0 * 2.0 - 1.0;
    };
    double lowL = 0.0, lowR = 0.0;
    for (const auto& seg : segments)
    {
        const double amplitude = std::pow (10.0, seg.dbfs / 20.0);
        const long long frames = std::llround (seg.seconds * rate);
        for (long long i = 0; i < frames; ++i)
        {
            const double a = next(), b = next();
            lowL = 0.9 * lowL + 0.1 * a;
            lowR = 0.9 * lowR + 0.1 * (0.6 * a + 0.4 * b);
            s.left.push_back ((float) (amplitude * (0.5 * a + 2.0 * lowL)));
            s.right.push_back ((float) (amplitude * (0.5 * b + 2.0 * lowR)));
        }
    }
    return s;
}

struct Ebur128Deleter
{
    void operator() (ebur128_state* st) const { ebur128_destroy (&st); }
};

// libebur128's integrated loudness of the signal (independent reference).
inline double referenceIntegrated (const Stereo& s, int rate)
{
    std::unique_ptr<ebur128_state, Ebur128Deleter> st (ebur128_init (2, (unsigned long) rate, EBUR128_MODE_I));
    std::vector<float> interleaved (2 * (size_t) s.frames());
    for (int i = 0; i < s.frames(); ++i)
    {
        interleaved[2 * (size_t) i] = s.left[(size_t) i];
        interleaved[2 * (size_t) i + 1] = s.right[(size_t) i];
    }
    ebur128_add_frames_float (st.get(), interleaved.data(), (size_t) s.frames());
    double out = 0.0;
    ebur128_loudness_global (st.get(), &out);
    return out;
}

} // namespace testsignals
