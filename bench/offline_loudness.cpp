// Offline integrated loudness of a generated 5-minute stereo signal at 48 kHz: our integrator
// against libebur128 in integrated-loudness mode, both fed 30 s chunks of float samples in
// their own layouts (planar / interleaved, prepared outside the timing). Prints times,
// multiples of real time and the speed ratio.
#include "BenchSignals.h"
#include "analysis/COfflineLoudnessIntegrator.h"

#include <ebur128.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{

constexpr int rate = 48000;
constexpr int seconds = 300;
constexpr int frames = rate * seconds;
constexpr int chunk = 30 * rate;

// Best of several runs, in seconds.
double best (const std::function<double()>& run, double& result)
{
    double fastest = 1e30;
    for (int i = 0; i < 5; ++i)
    {
        const auto t0 = std::chrono::steady_clock::now();
        result = run();
        fastest = std::min (fastest, std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count());
    }
    return fastest;
}

} // namespace

int main()
{
    std::vector<float> left, right;
    benchsignals::makeProgramme (rate, frames, left, right);
    std::vector<float> interleaved (2 * (size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        interleaved[2 * (size_t) i] = left[(size_t) i];
        interleaved[2 * (size_t) i + 1] = right[(size_t) i];
    }

    double ours = 0.0, reference = 0.0;
    const double oursTime = best ([&] {
        zanalysis::COfflineLoudnessIntegrator integrator (rate);
        for (int pos = 0; pos < frames; pos += chunk)
            integrator.processBlock (left.data() + pos, right.data() + pos, std::min (chunk, frames - pos));
        return integrator.getIntegratedLoudness().value;
    },
                                  ours);

    const double referenceTime = best ([&] {
        ebur128_state* st = ebur128_init (2, rate, EBUR128_MODE_I);
        for (int pos = 0; pos < frames; pos += chunk)
            ebur128_add_frames_float (st, interleaved.data() + 2 * (size_t) pos, (size_t) std::min (chunk, frames - pos));
        double out = 0.0;
        ebur128_loudness_global (st, &out);
        ebur128_destroy (&st);
        return out;
    },
                                       reference);

    std::printf ("signal: %d s stereo at %d Hz, 30 s chunks, best of 5\n", seconds, rate);
    std::printf ("ours        %8.1f ms  %7.0fx real time  I = %.1f LUFS\n", oursTime * 1e3, seconds / oursTime, ours);
    std::printf ("libebur128  %8.1f ms  %7.0fx real time  I = %.3f LUFS\n", referenceTime * 1e3, seconds / referenceTime, reference);
    std::printf ("speed ratio ours / libebur128: %.2f\n", referenceTime / oursTime);
    return 0;
}
