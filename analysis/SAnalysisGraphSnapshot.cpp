/*
 * Construction and reset of a stream's graph snapshot. The constructor sets up the meter history
 * with one row and a {0, 0} fill, then runs clear, so a new snapshot starts with every part
 * absent.
 */
#include "analysis/SAnalysisGraphSnapshot.h"

namespace zanalysis
{

SAnalysisGraphSnapshot::SAnalysisGraphSnapshot() : meterHistory ({ 0.0, 0.0 }, 1, 10)
{
    clear();
}

void SAnalysisGraphSnapshot::clear()
{
    // The flags go false before their records are emptied, so code that checks a flag in the
    // meantime finds the part absent rather than half emptied.
    spectrumValid.store (false);
    spectralPanValid.store (false);
    spectralCorrelationValid.store (false);
    meterValid = false;

    spectrumSpan = {};
    spectrumPeak.clear();
    spectrumAverage.clear();
    spectralPanEnvelope.clear();
    spectralPanAverage.clear();
    spectralCorrelationEnvelope.clear();
    spectralCorrelationAverage.clear();
    loudness.clear();

    meterValues = {};
    meterHistory.setEmpty();
    meterTimeRange = {};
}

} // namespace zanalysis
