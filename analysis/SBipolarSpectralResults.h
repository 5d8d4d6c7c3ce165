#pragma once

#include "analysis/CArrayGeneric.h"
#include "analysis/CValueList.h"
#include "analysis/GraphRecords.h"
#include "analysis/SSpectrumResults.h"

namespace zanalysis
{

// The envelope of a bipolar spectral analyser (values -1..+1): upper and lower curves in curve
// mode (plot type 0), upper and lower bars in band mode.
struct SBipolarSpectralResults
{
    SBipolarSpectralResults();

    void copyFrom (const SBipolarSpectralResults& other);
    void clear();

    int getPlotType() const noexcept { return plotType; }
    const CArrayGeneric<SValueWithFreq>& getUpperCurve() const noexcept { return upperCurve; }
    const CArrayGeneric<SValueWithFreq>& getLowerCurve() const noexcept { return lowerCurve; }
    const CValueList<SGraphGridLine>& getGridLines() const noexcept { return gridLines; }
    const CArrayGeneric<SGraphHistogramBarBipolar>& getUpperBars() const noexcept { return upperBars; }
    const CArrayGeneric<SGraphHistogramBarBipolar>& getLowerBars() const noexcept { return lowerBars; }

    int plotType = 0;
    CArrayGeneric<SValueWithFreq> upperCurve;
    CArrayGeneric<SValueWithFreq> lowerCurve;
    CValueList<SGraphGridLine> gridLines;
    CArrayGeneric<SGraphHistogramBarBipolar> upperBars;
    CArrayGeneric<SGraphHistogramBarBipolar> lowerBars;
};

// The average of a bipolar spectral analyser (values -1..+1): a curve in curve mode, bars in band
// mode.
struct SBipolarSpectralCurve : SSpectralCurveRecord<SGraphHistogramBarBipolar>
{
    SBipolarSpectralCurve() : SSpectralCurveRecord ({}, {}) {}
};

} // namespace zanalysis
