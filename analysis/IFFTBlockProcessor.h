#pragma once

#include "analysis/CSpectralBinsComplex.h"

namespace zanalysis
{

// A client of the FFT block analyser, called on its worker thread.
class IFFTBlockProcessor
{
public:
    virtual ~IFFTBlockProcessor() = default;

    // A new two-channel spectrum. It stays unchanged only until the call returns, so a client
    // copies what it needs.
    virtual void processFFTBlock (double secondsSincePrevious, const CSpectralBinsComplex& spectrum) = 0;

    // The analyser is disabled: spectral results are no longer current.
    virtual void resetFFTResults() = 0;
};

} // namespace zanalysis
