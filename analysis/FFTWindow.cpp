#include "analysis/FFTWindow.h"

#include <cmath>

namespace zanalysis
{

double fillFFTWindow (int type, double* w, int n) noexcept
{
    if (n < 1)
        return 1.0;

    constexpr double twoPi = 6.283185307179586;
    const int half = n / 2;
    double sum = 0.0;

    for (int k = 0; k < n; ++k)
    {
        const double x = twoPi * k / n;
        double v;

        switch (type)
        {
            case kWindowHamming: v = 0.53836 - 0.46164 * std::cos (x); break;
            case kWindowBlackman: v = 0.42 - 0.5 * std::cos (x) + 0.08 * std::cos (2.0 * x); break;
            case kWindowTriangular: v = k < half ? 2.0 * k / n : 2.0 - 2.0 * k / n; break;
            default: v = 0.5 - 0.5 * std::cos (x); break;
        }

        w[k] = v;
        sum += v;
    }

    // A window of one sample sums to 0 for every type; leave it unscaled.
    if (sum <= 0.0)
        return 1.0;

    // A bin-centred sine of amplitude A gives A/2 * mean(w) per side after 1/n;
    // a mean of 1.9 makes that 0.95 A.
    const double scale = 0.95 * 2.0 * n / sum;
    double sumSquares = 0.0;
    double scaledSum = 0.0;

    for (int k = 0; k < n; ++k)
    {
        w[k] *= scale;
        scaledSum += w[k];
        sumSquares += w[k] * w[k];
    }

    return n * sumSquares / (scaledSum * scaledSum);
}

} // namespace zanalysis
