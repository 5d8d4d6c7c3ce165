#pragma once

#include "analysis/CBipolarSpectralAnalyser.h"

namespace zanalysis
{

// The phase agreement of the two channels at every frequency: +1 in phase, -1 in opposite phase.
// Stand-in: no per-bin values yet (see the base).
class CSpectralCorrelationAnalyser : public CBipolarSpectralAnalyser
{
public:
    ~CSpectralCorrelationAnalyser() override;
};

} // namespace zanalysis
