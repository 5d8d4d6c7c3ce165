/*
 * Gives spectrum records their fills: curve points start unfilled and bars start at kNoValue, so
 * unwritten entries read as no value.
 */
#include "analysis/SSpectrumResults.h"

namespace zanalysis
{

namespace
{
SGraphHistogramBarDB emptyBar()
{
    SGraphHistogramBarDB b;
    b.value = kNoValue;
    return b;
}
} // namespace

SSpectrumResults::SSpectrumResults()
    : SSpectralCurveRecord ({ kUnfilledCurvePoint, kUnfilledCurvePoint, 0.0 }, emptyBar())
{
}

} // namespace zanalysis
