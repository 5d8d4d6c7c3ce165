#include "analysis/CSpectralCorrelationAnalyser.h"

#include <algorithm>
#include <cmath>

namespace zanalysis
{

CSpectralCorrelationAnalyser::~CSpectralCorrelationAnalyser()
{
    stopWorker();
}

namespace
{
// Moves a component away from zero by w; an exact 0 stays 0.
double awayFromZero (double x, double w) noexcept
{
    return x > 0.0 ? x + w : x < 0.0 ? x - w
                                     : 0.0;
}
} // namespace

void CSpectralCorrelationAnalyser::computeBins (const CSpectralBinsComplex& spectrum, CSpectralBinsBipolar& out)
{
    magnitudes.setFromSpectrum (spectrum);
    const int n = magnitudes.getNumColumns();
    out.setSize (1, n, spectrum.getSampleRate(), spectrum.getNoiseBandwidthFactor());
    double* v = out.getRow (0);
    std::fill (v, v + n, 0.0);
    if (magnitudes.getNumRows() < 2 || n < 2)
        return;

    const double* magL = magnitudes.getRow (0);
    const double* magR = magnitudes.getRow (1);
    const SComplex* binL = spectrum.getRow (0);
    const SComplex* binR = spectrum.getRow (1);

    // Levels are judged against the loudest bin of either channel.
    const double loudest = std::max (*std::max_element (magL, magL + n), *std::max_element (magR, magR + n));
    const double reference = std::pow (10.0, -2.75) * loudest;
    const double floor = 1.0e-15 * n;
    const double nyquistKHz = spectrum.getSampleRate() * 0.5 / 1000.0;

    // Bin 0 (DC) has no phase to compare and stays 0.
    for (int i = 1; i < n; ++i)
    {
        const double fKHz = (double) i / (n - 1) * nyquistKHz;
        const double w = 0.0001 / fKHz;

        // The phase of L x conj(R) is the phase difference of the two channels.
        const double lRe = awayFromZero (binL[i].re, w), lIm = awayFromZero (binL[i].im, w);
        const double rRe = awayFromZero (binR[i].re, w), rIm = awayFromZero (binR[i].im, w);
        double turns = std::atan2 (lIm * rRe - lRe * rIm, lRe * rRe + lIm * rIm) / (2.0 * M_PI);
        if (turns < 0.0)
            turns += 1.0;
        if (turns >= 1.0)
            turns -= 1.0;
        const double c = turns < 0.5 ? 1.0 - 4.0 * turns : 4.0 * (turns - 0.5) - 1.0;

        const double level = 0.5 * (magL[i] + magR[i]);
        const double threshold = reference / fKHz;
        const double shortfall = 1.0 - level / threshold;
        const double weight = level < threshold ? 1.0 - shortfall * shortfall * shortfall : 1.0;

        if (level < floor || ((magL[i] == 0.0) != (magR[i] == 0.0)))
            v[i] = 0.0;
        else
            v[i] = c * weight;
    }
}

} // namespace zanalysis
