#pragma once

#include "analysis/CArrayGeneric.h"
#include "analysis/CValueList.h"
#include "analysis/GraphRecords.h"

namespace zanalysis
{

// A spectral curve as an analyser publishes it: plot type 0 fills the curve (one row per
// channel) and its grid lines and leaves the bars empty; types 1..4 fill the bars instead.
template <typename Bar>
struct SSpectralCurveRecord
{
    SSpectralCurveRecord (const SValueRangeWithFreq& curveFill, const Bar& barFill)
        : curve (curveFill, 2, 4000), gridLines (100), bars (barFill, 2, 50) {}

    void copyFrom (const SSpectralCurveRecord& other)
    {
        plotType = other.plotType;
        curve.copyFrom (other.curve);
        gridLines.copyFrom (other.gridLines);
        bars.copyFrom (other.bars);
    }

    // Plot type 0, curve, grid lines and bars emptied (their storage kept).
    void clear()
    {
        plotType = 0;
        curve.setEmpty();
        gridLines.clear();
        bars.setEmpty();
    }

    int getPlotType() const noexcept { return plotType; }
    bool isBandMode() const noexcept { return plotType != 0; }
    bool isCurveMode() const noexcept { return plotType == 0; }
    CArrayGeneric<SValueRangeWithFreq>& getCurve() noexcept { return curve; }
    const CArrayGeneric<SValueRangeWithFreq>& getCurve() const noexcept { return curve; }
    CValueList<SGraphGridLine>& getGridLines() noexcept { return gridLines; }
    const CValueList<SGraphGridLine>& getGridLines() const noexcept { return gridLines; }
    CArrayGeneric<Bar>& getBars() noexcept { return bars; }
    const CArrayGeneric<Bar>& getBars() const noexcept { return bars; }

    int plotType = 0;
    CArrayGeneric<SValueRangeWithFreq> curve;
    CValueList<SGraphGridLine> gridLines;
    CArrayGeneric<Bar> bars;
};

// The spectrum analyser's peak or average curve: levels in dB; unfilled curve points and empty
// bars read as no value.
struct SSpectrumResults : SSpectralCurveRecord<SGraphHistogramBarDB>
{
    SSpectrumResults();
};

} // namespace zanalysis
