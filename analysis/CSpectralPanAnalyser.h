#pragma once

#include "analysis/CBipolarSpectralAnalyser.h"
#include "analysis/CSpectralBinsMagnitude.h"

namespace zanalysis
{

// The stereo position of every frequency: -1 left, 0 centre, +1 right.
class CSpectralPanAnalyser : public CBipolarSpectralAnalyser
{
public:
    ~CSpectralPanAnalyser() override;

protected:
    void computeBins (const CSpectralBinsComplex& spectrum, CSpectralBinsBipolar& out) override;

private:
    CSpectralBinsMagnitude magnitudes;
};

} // namespace zanalysis
