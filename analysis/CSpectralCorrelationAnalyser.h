#pragma once

#include "analysis/CBipolarSpectralAnalyser.h"
#include "analysis/CSpectralBinsMagnitude.h"

namespace zanalysis
{

// The phase agreement of the two channels at every frequency: +1 in phase, 0 a quarter turn
// apart, -1 in opposite phase, weighted down for bins far below the loudest one.
class CSpectralCorrelationAnalyser : public CBipolarSpectralAnalyser
{
public:
    ~CSpectralCorrelationAnalyser() override;

protected:
    void computeBins (const CSpectralBinsComplex& spectrum, CSpectralBinsBipolar& out) override;

private:
    CSpectralBinsMagnitude magnitudes;
};

} // namespace zanalysis
