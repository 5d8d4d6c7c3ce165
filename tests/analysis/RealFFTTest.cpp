#include "analysis/CRealFFT.h"
#include "analysis/FFTWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using zanalysis::CRealFFT;

namespace
{
constexpr long double pi = 3.141592653589793238462643383279502884L;

std::vector<double> randomSignal (int n, uint32_t seed)
{
    std::vector<double> x ((size_t) n);
    uint32_t s = seed | 1u;

    for (auto& v : x)
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        v = (double) s / 2147483648.0 - 1.0;
    }

    return x;
}

struct Bin
{
    long double re, im;
};

// Direct DFT in long double: the angle of j k is reduced exactly modulo n and
// looked up in a table of the n roots of unity.
struct DirectDFT
{
    explicit DirectDFT (const std::vector<double>& signal) : x (signal)
    {
        const auto n = x.size();
        cosines.resize (n);
        sines.resize (n);

        for (size_t i = 0; i < n; ++i)
        {
            const long double a = 2 * pi * (long double) i / (long double) n;
            cosines[i] = std::cos (a);
            sines[i] = std::sin (a);
        }
    }

    Bin bin (int k) const
    {
        const auto n = (int64_t) x.size();
        long double re = 0, im = 0;

        for (int64_t j = 0; j < n; ++j)
        {
            const auto i = (size_t) ((j * k) % n);
            re += x[(size_t) j] * cosines[i];
            im -= x[(size_t) j] * sines[i];
        }

        return { re, im };
    }

    const std::vector<double>& x;
    std::vector<long double> cosines, sines;
};

Bin packedBin (const std::vector<double>& y, int k)
{
    const int n = (int) y.size();

    if (k == 0)
        return { y[0], 0 };

    if (2 * k == n)
        return { y[(size_t) n - 1], 0 };

    return { y[(size_t) (2 * k - 1)], y[(size_t) (2 * k)] };
}

// Inverse of the packed layout built from two forward transforms: with X = R + iI,
// x[j] = (1/n) (sum R_k cos - sum I_k sin), which is the real part of forward(R)
// plus the imaginary part of forward(I), each read at bin j or mirrored at n - j.
std::vector<double> inverseByForward (CRealFFT& plan, const std::vector<double>& packed)
{
    const int n = (int) packed.size();
    std::vector<double> re ((size_t) n, 0.0), im ((size_t) n, 0.0);

    for (int k = 0; k <= n / 2; ++k)
    {
        const auto b = packedBin (packed, k);
        re[(size_t) k] = (double) b.re;
        im[(size_t) k] = (double) b.im;

        if (k != 0 && 2 * k != n)
        {
            re[(size_t) (n - k)] = (double) b.re;
            im[(size_t) (n - k)] = (double) -b.im;
        }
    }

    plan.forward (re.data());
    plan.forward (im.data());

    std::vector<double> x ((size_t) n);

    for (int j = 0; j < n; ++j)
    {
        const int m = j <= n / 2 ? j : n - j;
        const auto a = packedBin (re, m);
        const auto b = packedBin (im, m);
        x[(size_t) j] = (double) (a.re + (j <= n / 2 ? b.im : -b.im)) / n;
    }

    return x;
}

// Every frame length the block analyser can ask for, plus lengths that exercise
// the radix-3, radix-5 and general odd-radix passes.
std::vector<int> sizesUnderTest()
{
    std::vector<int> sizes { 1, 2, 3, 4, 5, 6, 7, 9, 12, 15, 25, 45, 49, 77, 120, 143, 243, 1000, 2310 };

    for (int n = 64; n <= 131072; n *= 2)
        sizes.push_back (n);

    return sizes;
}
} // namespace

TEST (RealFFT, MatchesDirectDFTAtEverySize)
{
    CRealFFT plan; // one plan, rebuilt for each length

    for (int n : sizesUnderTest())
    {
        SCOPED_TRACE (n);
        const auto x = randomSignal (n, (uint32_t) n * 2654435761u);
        auto y = x;
        plan.setLength (n);
        plan.forward (y.data());

        // The direct DFT costs n per bin: up to 16384 check every bin, above that the
        // edges and a spread of bins across the band.
        std::vector<int> bins;

        if (n <= 16384)
            for (int k = 0; k <= n / 2; ++k) bins.push_back (k);
        else
            for (int k : { 0, 1, 2, 3, n / 4 - 1, n / 4, n / 2 - 1, n / 2 })
                bins.push_back (k);

        for (int i = 1; n > 16384 && i < 64; ++i)
            bins.push_back ((int) ((int64_t) i * 7919 % (n / 2)));

        // Rounding of a double-precision FFT relative to the size of a bin of random
        // input: far inside float precision, and tight enough to catch a constant
        // that is wrong in its twelfth digit.
        const DirectDFT reference (x);
        const double tolerance = 64 * std::numeric_limits<double>::epsilon()
                                 * std::sqrt ((double) n) * std::log2 (n + 1.0);
        double worst = 0;

        for (int k : bins)
        {
            const auto ref = reference.bin (k);
            const auto got = packedBin (y, k);
            worst = std::max (worst, (double) std::fabs (got.re - ref.re));
            worst = std::max (worst, (double) std::fabs (got.im - ref.im));
        }

        EXPECT_LE (worst, tolerance);
    }
}

TEST (RealFFT, InverseOfForwardGivesTheInput)
{
    CRealFFT plan;

    for (int n : sizesUnderTest())
    {
        SCOPED_TRACE (n);
        const auto x = randomSignal (n, 12345u + (uint32_t) n);
        auto y = x;
        plan.setLength (n);
        plan.forward (y.data());
        const auto back = inverseByForward (plan, y);

        double worst = 0;

        for (int j = 0; j < n; ++j)
            worst = std::max (worst, std::fabs (back[(size_t) j] - x[(size_t) j]));

        EXPECT_LE (worst, std::numeric_limits<float>::epsilon());
    }
}

TEST (RealFFT, SmallClosedFormCases)
{
    CRealFFT one (1);
    double single = 0.625;
    one.forward (&single);
    EXPECT_EQ (single, 0.625);

    CRealFFT four (4);
    double impulse[] = { 1, 0, 0, 0 };
    four.forward (impulse);
    EXPECT_DOUBLE_EQ (impulse[0], 1);
    EXPECT_DOUBLE_EQ (impulse[1], 1);
    EXPECT_DOUBLE_EQ (impulse[2], 0);
    EXPECT_DOUBLE_EQ (impulse[3], 1);

    CRealFFT eight (8);
    double cosine[8];
    for (int j = 0; j < 8; ++j)
        cosine[j] = std::cos (2 * M_PI * j / 8);
    eight.forward (cosine);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (cosine[i], i == 1 ? 4.0 : 0.0, 1e-14) << i;
}

TEST (RealFFT, FactorOrderPutsTheTwoFirst)
{
    struct Case
    {
        int n;
        std::vector<int> factors;
    };
    const Case cases[] = {
        { 4096, { 4, 4, 4, 4, 4, 4 } },
        { 8192, { 2, 4, 4, 4, 4, 4, 4 } },
        { 6, { 2, 3 } },
        { 120, { 2, 4, 3, 5 } },
        { 77, { 7, 11 } },
    };

    for (const auto& c : cases)
    {
        CRealFFT plan (c.n);
        const auto& f = plan.getFactors();
        EXPECT_EQ (f[0], c.n);
        ASSERT_EQ (f[1], (int) c.factors.size()) << c.n;
        for (size_t i = 0; i < c.factors.size(); ++i)
            EXPECT_EQ (f[i + 2], c.factors[i]) << c.n;
    }
}

TEST (FFTWindow, BinCentredSineReadsPointNineFiveOfItsAmplitude)
{
    // Equivalent noise bandwidth from the window coefficients: for a0 - a1 cos x +
    // a2 cos 2x it is (a0^2 + a1^2/2 + a2^2/2) / a0^2 exactly; the periodic triangle
    // of even length n gives 4/3 + 8/(3 n^2).
    struct Case
    {
        int type;
        double enbw;
    };
    const Case cases[] = {
        { zanalysis::kWindowHann, 1.5 },
        { zanalysis::kWindowHamming, (0.53836 * 0.53836 + 0.46164 * 0.46164 / 2) / (0.53836 * 0.53836) },
        { zanalysis::kWindowBlackman, (0.42 * 0.42 + 0.25 / 2 + 0.0064 / 2) / (0.42 * 0.42) },
        { zanalysis::kWindowTriangular, -1 }, // 4/3 + 8/(3 n^2), below
        { 7, 1.5 },                           // unknown types fall back to Hann
    };

    const double amplitude = 1.0; // full scale
    const double phases[] = { 0.0, 0.7, 2.1 };

    for (int n : { 512, 4096, 16384 })
    {
        CRealFFT plan (n);
        std::vector<double> w ((size_t) n), frame ((size_t) n);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (::testing::Message() << "n " << n << " type " << c.type);
            const double enbw = zanalysis::fillFFTWindow (c.type, w.data(), n);
            const double expected = c.enbw > 0 ? c.enbw : 4.0 / 3.0 + 8.0 / (3.0 * n * n);
            EXPECT_NEAR (enbw, expected, 1e-12);

            // Bins far enough from 0 and n/2 that the mirror image's main lobe
            // (three bins wide for Blackman) does not reach them.
            for (int bin : { 4, 37, n / 4, n / 2 - 4 })
            {
                for (double phase : phases)
                {
                    for (int j = 0; j < n; ++j)
                        frame[(size_t) j] = w[(size_t) j] * amplitude * std::sin (2 * M_PI * bin * j / n + phase);

                    plan.forward (frame.data());
                    const auto b = packedBin (frame, bin);
                    const double magnitude = std::hypot ((double) b.re, (double) b.im) / n;
                    EXPECT_NEAR (magnitude, 0.95 * amplitude, 1e-9) << "bin " << bin;
                }
            }
        }
    }
}
