#pragma once

// Generated two-channel signals and their spectra, built the way the FFT block analyser builds
// them (window scaled to 0.95 at a bin centre, transform scaled by 1/n).

#include "analysis/CRealFFT.h"
#include "analysis/CSpectralBinsComplex.h"
#include "analysis/FFTWindow.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace spectrumtest
{

inline std::vector<double> sine (int n, double rate, double hz, double amplitude, double phase = 0.0)
{
    std::vector<double> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = amplitude * std::sin (2.0 * M_PI * hz * i / rate + phase);
    return x;
}

inline std::vector<double> scaled (std::vector<double> x, double gain)
{
    for (auto& v : x)
        v *= gain;
    return x;
}

// Uniform white noise in [-amplitude, amplitude] (variance amplitude^2 / 3) from xorshift.
class Noise
{
public:
    explicit Noise (std::uint32_t seed) : state (seed) {}

    std::vector<double> next (int n, double amplitude)
    {
        std::vector<double> x ((size_t) n);
        for (auto& v : x)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            v = amplitude * ((double) state / 4294967296.0 * 2.0 - 1.0);
        }
        return x;
    }

private:
    std::uint32_t state;
};

// Two rows of n / 2 + 1 bins at the given rate, with the window's noise-bandwidth factor.
inline void spectrumOf (zanalysis::CSpectralBinsComplex& out, const std::vector<double>& left,
                        const std::vector<double>& right, int rate, int windowType = zanalysis::kWindowHann)
{
    const int n = (int) left.size();
    std::vector<double> w ((size_t) n), x ((size_t) n);
    const double factor = zanalysis::fillFFTWindow (windowType, w.data(), n);
    zanalysis::CRealFFT fft (n);
    out.setBins (n / 2 + 1, rate, factor);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& s = channel == 0 ? left : right;
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = s[(size_t) i] * w[(size_t) i];
        fft.forward (x.data());

        auto* bins = out.getRow (channel);
        bins[0] = { x[0] / n, 0.0 };
        for (int k = 1; k < n / 2; ++k)
            bins[k] = { x[(size_t) (2 * k - 1)] / n, x[(size_t) (2 * k)] / n };
        bins[n / 2] = { x[(size_t) (n - 1)] / n, 0.0 };
    }
}

inline double db (double gain) { return 20.0 * std::log10 (gain); }

// Runs a frequency-domain analyser's computation on the calling thread, as its worker would
// once per graph request.
template <typename Analyser>
struct Synchronous : Analyser
{
    void run (double dt, const zanalysis::CSpectralBinsComplex& input)
    {
        work.copyFrom (input);
        this->processSpectrum (dt, work);
    }

    zanalysis::CSpectralBinsComplex work;
};

} // namespace spectrumtest
