// Forward real FFT: our own transform against FFTW3 (double precision,
// FFTW_MEASURE plans) at the frame lengths the spectrum uses most. FFTW is timed
// twice: its real-to-complex transform (out of place, its fastest real path) and
// its in-place real-to-halfcomplex transform (a packed layout like ours). The
// speed ratio is FFTW's real-to-complex time over ours; the target is at least 0.5
// at every length.

#include "analysis/CRealFFT.h"

#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Best of several rounds of the mean time per call, in microseconds.
template <typename Fn>
double timePerCall (Fn&& fn)
{
    int calls = 1;

    for (;;)
    {
        const auto t0 = Clock::now();
        for (int i = 0; i < calls; ++i)
            fn();
        const double s = std::chrono::duration<double> (Clock::now() - t0).count();

        if (s > 0.05)
            break;

        calls *= 2;
    }

    double best = 1e30;

    for (int round = 0; round < 7; ++round)
    {
        const auto t0 = Clock::now();
        for (int i = 0; i < calls; ++i)
            fn();
        const double s = std::chrono::duration<double> (Clock::now() - t0).count();
        best = std::min (best, s / calls);
    }

    return best * 1e6;
}

std::vector<double> signal (int n)
{
    std::vector<double> x ((size_t) n);
    uint32_t s = 0x9e3779b9u;

    for (auto& v : x)
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        v = (double) s / 2147483648.0 - 1.0;
    }

    return x;
}
} // namespace

int main()
{
    std::printf ("forward real FFT, double precision, one core\n");
    std::printf ("%8s %11s %14s %15s %16s\n", "n", "ours (us)", "FFTW r2c (us)", "FFTW r2hc (us)", "speed vs r2c");

    for (int n = 1024; n <= 16384; n *= 2)
    {
        const auto input = signal (n);
        const size_t bytes = sizeof (double) * (size_t) n;

        zanalysis::CRealFFT plan (n);
        std::vector<double> ours ((size_t) n);

        // Each call transforms a fresh copy, so values stay in range; the copy is
        // the same for both sides.
        const double oursUs = timePerCall ([&] {
            std::memcpy (ours.data(), input.data(), bytes);
            plan.forward (ours.data());
        });

        double* buffer = fftw_alloc_real ((size_t) n);
        fftw_complex* spectrum = fftw_alloc_complex ((size_t) n / 2 + 1);
        fftw_plan r2c = fftw_plan_dft_r2c_1d (n, buffer, spectrum, FFTW_MEASURE);
        fftw_plan r2hc = fftw_plan_r2r_1d (n, buffer, buffer, FFTW_R2HC, FFTW_MEASURE);

        const double r2cUs = timePerCall ([&] {
            std::memcpy (buffer, input.data(), bytes);
            fftw_execute (r2c);
        });

        const double r2hcUs = timePerCall ([&] {
            std::memcpy (buffer, input.data(), bytes);
            fftw_execute (r2hc);
        });

        fftw_destroy_plan (r2c);
        fftw_destroy_plan (r2hc);
        fftw_free (spectrum);
        fftw_free (buffer);

        const double speed = r2cUs / oursUs;
        std::printf ("%8d %11.2f %14.2f %15.2f %16.2f   target at least 0.50   %s\n", n, oursUs, r2cUs, r2hcUs, speed,
                     speed >= 0.5 ? "ok" : "MISSED");
    }

    return 0;
}
