/*
 * Keeps per-stream copies of one bipolar spectral result family (envelope, average curve or bars,
 * meter values), chosen from the snapshot through the member pointers in parts. setStreamAData and
 * setStreamBData both go through takeStream, which copies the parts, lets a subclass take more via
 * takeMoreOf, and updates the frequency range only when the snapshot's valid flag was set. The
 * query overrides answer from each stream's average by its own band or curve mode.
 */
#include "analysis/graphs/CBipolarSpectralGraph.h"

#include <cmath>

namespace zanalysis
{

namespace
{
// Data counts as present only in the array the curve's own mode draws: bars in band mode,
// otherwise the curve.
bool holdsBipolarData (const SBipolarSpectralCurve& curve)
{
    const auto columns = [] (const auto& array) { return array.getNumRows() > 0 ? array.getNumColumns() : 0; };
    return curve.isBandMode() ? columns (curve.getBars()) > 0 : columns (curve.getCurve()) > 0;
}
} // namespace

CBipolarSpectralGraph::CBipolarSpectralGraph (int frequencyAxisVertical_, int legendPosition_, SnapshotParts parts_)
    : CAnalysisGraph (frequencyAxisVertical_, legendPosition_, true, true), parts (parts_)
{
    hoverReadoutEnabled = true;
    backdropCached = true;
}

CBipolarSpectralGraph::~CBipolarSpectralGraph() = default;

void CBipolarSpectralGraph::setOpacities (float range, float average)
{
    rangeOpacity = range;
    averageOpacity = average;
}

void CBipolarSpectralGraph::takeStream (int stream, const SAnalysisGraphSnapshot& snapshot)
{
    // The engine's worker may withdraw the results at any time: the flag is read once.
    const bool valid = (snapshot.*parts.valid).load();
    (stream == 1 ? resultsA : resultsB).copyFrom (snapshot.*parts.envelope);
    (stream == 1 ? curveA : curveB).copyFrom (snapshot.*parts.average);
    (stream == 1 ? meterA : meterB) = snapshot.meterValues;
    // Subclasses take their extra parts here, after the shared copies and before the valid check,
    // so they are taken even from a cleared snapshot.
    takeMoreOf (stream, snapshot);

    // Only a snapshot carrying results brings a frequency range; a cleared one holds {0, 0}.
    if (! valid)
        return;
    const auto& span = snapshot.*parts.span;
    // The span's highest value is never allowed below its lowest, so the range passed on is never
    // inverted.
    const double top = std::max (span.lowest, span.highest);
    setStreamFrequencyRange (stream, span.lowest, top);
    frequencyRange = { span.lowest, top };
}

void CBipolarSpectralGraph::setStreamAData (const SAnalysisGraphSnapshot& snapshotA, const SAnalysisGraphSnapshot&)
{
    // Only snapshotA is read here; stream B arrives through setStreamBData.
    takeStream (1, snapshotA);
}

void CBipolarSpectralGraph::setStreamBData (const SAnalysisGraphSnapshot& snapshotB)
{
    takeStream (2, snapshotB);
}

void CBipolarSpectralGraph::clearStreamAData()
{
    // Clearing removes the result and the average curve, so hasStreamAData answers false
    // afterwards.
    resultsA.clear();
    curveA.clear();
}

void CBipolarSpectralGraph::clearStreamBData()
{
    resultsB.clear();
    curveB.clear();
}

void CBipolarSpectralGraph::getFrequencyAxisLabelsA (SGraphLabelList& labels)
{
    curveA.isBandMode() ? buildBandCentreLabels (labels, curveA.getBars()) : buildGridListLabels (labels, curveA.getGridLines());
}

void CBipolarSpectralGraph::getFrequencyAxisLabelsB (SGraphLabelList& labels)
{
    curveB.isBandMode() ? buildBandCentreLabels (labels, curveB.getBars()) : buildGridListLabels (labels, curveB.getGridLines());
}

bool CBipolarSpectralGraph::isStreamAInBands() { return curveA.isBandMode(); }
bool CBipolarSpectralGraph::hasStreamAData() { return holdsBipolarData (curveA); }
bool CBipolarSpectralGraph::hasStreamBData() { return holdsBipolarData (curveB); }
// Two streams count as comparable when both are drawn as bands or both as curves.
bool CBipolarSpectralGraph::areStreamsComparable() { return curveA.isBandMode() == curveB.isBandMode(); }

const CArrayGeneric<SGraphHistogramBarBipolar>* CBipolarSpectralGraph::readoutBands()
{
    // Stream B's bands are considered only when stream A does not supply bands itself.
    const bool aBands = hasStreamAData() && curveA.isBandMode();
    const bool bBands = ! aBands && hasStreamBData() && curveB.isBandMode();
    if (! aBands && ! bBands)
        return nullptr;
    const auto& bars = hasStreamAData() ? curveA.getBars() : curveB.getBars();
    // Bars with no rows or no columns give null rather than an empty array, so the caller can
    // simply test the pointer.
    return bars.getNumRows() > 0 && bars.getNumColumns() > 0 ? &bars : nullptr;
}

} // namespace zanalysis
