/*
 * Builds the fixed octave, third-octave and critical band tables once, rebuilds the five user
 * zones on request, and maps a plot type to one of these lists. getSpan turns the chosen list into
 * a plot's frequency range, and fillGridLines places grid frequencies on such a range as fractions
 * of a logarithmic axis. The zones stay with the caller and are passed into each call that needs
 * them.
 */
#include "analysis/CSpectralBandSets.h"

#include "analysis/LevelMath.h"

#include <array>
#include <cmath>

namespace zanalysis
{

namespace
{
// Edges are kept to 0.1 Hz, so 1000 / sqrt(2) = 707.107 is stored as 707.1.
double roundToTenthHz (double f) { return std::round (f * 10.0) / 10.0; }
} // namespace

CSpectralBandSets::CSpectralBandSets()
{
    // Nominal centres; edges half a band either side of the exact base-2 centres.
    constexpr std::array<double, 11> octaveCentres { 16, 31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000 };
    std::array<double, 12> octaveEdges {};
    // Edge j is 1000 * 2^(j - 6.5): j = 6 and 7 give 707.1 and 1414.2 around the 1000 Hz centre at
    // index 6, and twelve edges close eleven bands.
    for (int j = 0; j < (int) octaveEdges.size(); ++j)
        octaveEdges[(size_t) j] = roundToTenthHz (1000.0 * std::pow (2.0, j - 6 - 0.5));
    appendBands (octaveEdges.data(), octaveCentres.data(), (int) octaveCentres.size(), octaves);

    constexpr std::array<double, 32> thirdCentres { 16, 20, 25, 31.5, 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500,
                                                    630, 800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000,
                                                    10000, 12500, 16000, 20000 };
    std::array<double, 33> thirdEdges {};
    // Edge j is 1000 * 2^((j - 18)/3 - 1/6): j = 18 and 19 give 890.9 and 1122.5 around the 1000
    // Hz centre at index 18.
    for (int j = 0; j < (int) thirdEdges.size(); ++j)
        thirdEdges[(size_t) j] = roundToTenthHz (1000.0 * std::pow (2.0, (j - 18) / 3.0 - 1.0 / 6.0));
    appendBands (thirdEdges.data(), thirdCentres.data(), (int) thirdCentres.size(), thirdOctaves);

    constexpr std::array<double, 25> criticalEdges { 20, 100, 200, 300, 400, 510, 630, 770, 920, 1080, 1270, 1480, 1720,
                                                     2000, 2320, 2700, 3150, 3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500 };
    constexpr std::array<double, 24> criticalCentres { 50, 150, 250, 350, 450, 570, 700, 840, 1000, 1170, 1370, 1600,
                                                       1850, 2150, 2500, 2900, 3400, 4000, 4800, 5800, 7000, 8500, 10500, 13500 };
    appendBands (criticalEdges.data(), criticalCentres.data(), (int) criticalCentres.size(), criticalBands);
}

void CSpectralBandSets::appendBands (const double* edges, const double* centres, int count, CBandList& out)
{
    // edges must hold count + 1 values, since band k reads edges[k + 1].
    for (int k = 0; k < count; ++k)
        out.add ({ edges[k], edges[k + 1], centres[k] });
}

bool CSpectralBandSets::buildZones (double f1, double f2, double f3, double f4, CBandList& zones)
{
    const std::array<double, 6> edges { 20.0, f1, f2, f3, f4, 20000.0 };
    std::array<SFrequencyBand, 5> bands {};
    // A size change counts as changed without comparing, which also keeps zones[k] from being read
    // past its end; otherwise values are compared exactly.
    bool changed = zones.size() != (int) bands.size();

    for (int k = 0; k < (int) bands.size(); ++k)
    {
        const double lo = edges[(size_t) k], hi = edges[(size_t) k + 1];
        bands[(size_t) k] = { lo, hi, logMidFrequency (lo, hi) };
        if (! changed)
        {
            const auto& old = zones[k];
            changed = old.lower != lo || old.upper != hi || old.centre != bands[(size_t) k].centre;
        }
    }

    // The list is replaced even when nothing changed.
    zones.clear();
    for (const auto& b : bands)
        zones.add (b);
    return changed;
}

const CBandList* CSpectralBandSets::forPlotType (int plotType, const CBandList& zones) const noexcept
{
    switch (plotType)
    {
        case 1: return &octaves;
        case 2: return &thirdOctaves;
        case 3: return &criticalBands;
        // This is the caller's own list, so the pointer stays valid only as long as that argument.
        case 4: return &zones;
        default: return nullptr;
    }
}

SFrequencySpan CSpectralBandSets::getSpan (int plotType, double lowestHz, double highestHz, const CBandList& zones) const noexcept
{
    const auto* bands = forPlotType (plotType, zones);
    if (bands == nullptr || bands->size() == 0)
        return { lowestHz, highestHz };
    return { (*bands)[0].lower, (*bands)[bands->size() - 1].upper };
}

void CSpectralBandSets::fillGridLines (CValueList<SGraphGridLine>& out, const CValueList<double>& first,
                                       const CValueList<double>& second, double lowestHz, double highestHz)
{
    out.clear();
    // Position = log2(f / lowest) / span: from 20 to 20000 Hz, 200 Hz sits at log2(10) /
    // log2(1000) = 1/3. A span of zero or less puts every line at 0.
    const double span = std::log2 (highestHz / lowestHz);
    int kind = 1;
    for (const auto* list : { &first, &second })
    {
        for (double f : *list)
            if (f >= lowestHz && f <= highestHz)
                out.add ({ kind, f, span > 0.0 ? std::log2 (f / lowestHz) / span : 0.0 });
        // Lines from the first list get kind 1 and those from the second kind 2.
        ++kind;
    }
}

} // namespace zanalysis
