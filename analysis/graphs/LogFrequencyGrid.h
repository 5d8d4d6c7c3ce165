#pragma once

#include "analysis/CValueList.h"

namespace zanalysis
{

// The major grid frequencies of the logarithmic frequency axes: 20, 50, 30, 40, 60 .. 90 Hz,
// then 100, 200, 500, 300, 400, 600 .. 900 Hz and so on per decade up to 90 kHz (35 values).
CValueList<double> createLogFrequencyGrid();

} // namespace zanalysis
