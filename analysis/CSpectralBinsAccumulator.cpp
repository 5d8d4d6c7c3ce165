/*
 * A reset sets the restart flag, so the next syncTo copies the source and zeroes every stamp
 * instead of continuing the old accumulation.
 */
#include "analysis/CSpectralBinsAccumulator.h"

namespace zanalysis
{

CSpectralBinsAccumulator::CSpectralBinsAccumulator (double fillValue, int kind)
    : CSpectralBinsDouble (fillValue, kind)
{
}

void CSpectralBinsAccumulator::resetToDefault()
{
    CSpectralBinsDouble::resetToDefault();
    clearStamps();
    infiniteElapsed = 0.0;
    restart = true;
}

void CSpectralBinsAccumulator::syncTo (const CSpectralBinsDouble& source)
{
    if (! restart && source.getNumRows() == getNumRows() && source.getNumColumns() == getNumColumns()
        && source.getSampleRate() == getSampleRate())
        return;

    copyFrom (source);
    clearStamps();
    restart = false;
}

void CSpectralBinsAccumulator::clearStamps()
{
    // The stamps take the current size, so this must run after copyFrom.
    stamps.setSize (getNumRows(), getNumColumns());
    stamps.fill (0.0);
}

} // namespace zanalysis
