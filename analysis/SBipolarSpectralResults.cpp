/*
 * Construction, copying and reset of a bipolar analyser's envelope. Each curve and bar array has
 * two rows, and there are 100 grid-line slots; clear empties them all.
 */
#include "analysis/SBipolarSpectralResults.h"

namespace zanalysis
{

SBipolarSpectralResults::SBipolarSpectralResults()
    : upperCurve ({}, 2, 4000),
      lowerCurve ({}, 2, 4000),
      gridLines (100),
      upperBars ({}, 2, 50),
      lowerBars ({}, 2, 50)
{
}

// The plot type is copied together with the arrays, so curve mode or band mode always matches the
// data that came with it.
void SBipolarSpectralResults::copyFrom (const SBipolarSpectralResults& other)
{
    plotType = other.plotType;
    upperCurve.copyFrom (other.upperCurve);
    lowerCurve.copyFrom (other.lowerCurve);
    gridLines.copyFrom (other.gridLines);
    upperBars.copyFrom (other.upperBars);
    lowerBars.copyFrom (other.lowerBars);
}

// Plot type 0 is curve mode, the same default that SSpectralCurveRecord::clear restores.
void SBipolarSpectralResults::clear()
{
    plotType = 0;
    upperCurve.setEmpty();
    lowerCurve.setEmpty();
    gridLines.clear();
    upperBars.setEmpty();
    lowerBars.setEmpty();
}

} // namespace zanalysis
