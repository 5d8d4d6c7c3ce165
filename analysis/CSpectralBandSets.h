#pragma once

#include "analysis/CValueList.h"
#include "analysis/GraphRecords.h"

namespace zanalysis
{

// One frequency band of a bar display.
struct SFrequencyBand
{
    double lower = 0.0;  // Hz
    double upper = 0.0;  // Hz
    double centre = 0.0; // Hz
};

using CBandList = CValueList<SFrequencyBand>;

// The band sets that the spectral displays offer beside the curve: octaves, third octaves,
// critical bands and five zones between four user frequencies. Plot types: 0 curve, 1 octaves,
// 2 third octaves, 3 critical bands, 4 zones.
class CSpectralBandSets
{
public:
    CSpectralBandSets();

    // Band k = {edges[k], edges[k + 1], centres[k]}.
    static void appendBands (const double* edges, const double* centres, int count, CBandList& out);

    // {20, f1}, {f1, f2}, {f2, f3}, {f3, f4}, {f4, 20000}, each centred logarithmically.
    // Returns whether any band differs from what `zones` held before.
    static bool buildZones (double f1, double f2, double f3, double f4, CBandList& zones);

    // The set a band plot type shows (nullptr for the curve and unknown types).
    const CBandList* forPlotType (int plotType, const CBandList& zones) const noexcept;

    // The curve's display range, or the first band's lower and the last band's upper edge.
    SFrequencySpan getSpan (int plotType, double lowestHz, double highestHz, const CBandList& zones) const noexcept;

    // Grid lines of both lists that lie within [lowest, highest], placed on a logarithmic axis.
    static void fillGridLines (CValueList<SGraphGridLine>& out, const CValueList<double>& first,
                               const CValueList<double>& second, double lowestHz, double highestHz);

    const CBandList& getOctaveBands() const noexcept { return octaves; }
    const CBandList& getThirdOctaveBands() const noexcept { return thirdOctaves; }
    const CBandList& getCriticalBands() const noexcept { return criticalBands; }

private:
    CBandList octaves { 11 }, thirdOctaves { 32 }, criticalBands { 24 };
};

} // namespace zanalysis
