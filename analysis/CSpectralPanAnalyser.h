#pragma once

#include "analysis/CBipolarSpectralAnalyser.h"

namespace zanalysis
{

// The stereo position of every frequency: -1 left, 0 centre, +1 right.
// Stand-in: no per-bin values yet (see the base).
class CSpectralPanAnalyser : public CBipolarSpectralAnalyser
{
public:
    ~CSpectralPanAnalyser() override;
};

} // namespace zanalysis
