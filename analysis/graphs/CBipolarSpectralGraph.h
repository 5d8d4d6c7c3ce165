#pragma once

#include "analysis/graphs/CAnalysisGraph.h"

#include <atomic>

namespace zanalysis
{

// What the correlation and stereo-image graphs share: per stream a bipolar spectral result (the
// range as curves or bar rows), its average (a curve or bars with its grid lines) and the
// broadband meter values, each copied from the snapshot part the graph reads.
class CBipolarSpectralGraph : public CAnalysisGraph
{
public:
    // The snapshot members one graph reads.
    struct SnapshotParts
    {
        SBipolarSpectralResults SAnalysisGraphSnapshot::*envelope;
        SBipolarSpectralCurve SAnalysisGraphSnapshot::*average;
        SFrequencySpan SAnalysisGraphSnapshot::*span;
        std::atomic<bool> SAnalysisGraphSnapshot::*valid;
    };

    CBipolarSpectralGraph (int frequencyAxisVertical, int legendPosition, SnapshotParts parts);
    ~CBipolarSpectralGraph() override;

    // Alpha factors of everything drawn for the range and for the average; no repaint.
    void setOpacities (float range, float average);
    float getRangeOpacity() const noexcept { return rangeOpacity; }
    float getAverageOpacity() const noexcept { return averageOpacity; }
    SFrequencySpan getFrequencyRange() const noexcept { return frequencyRange; }

    void setStreamAData (const SAnalysisGraphSnapshot& snapshotA, const SAnalysisGraphSnapshot& snapshotB) override;
    void setStreamBData (const SAnalysisGraphSnapshot& snapshotB) override;
    void clearStreamAData() override;
    void clearStreamBData() override;
    void getFrequencyAxisLabelsA (SGraphLabelList& labels) override;
    void getFrequencyAxisLabelsB (SGraphLabelList& labels) override;
    bool isStreamADrawnFirst() override { return false; }
    bool isStreamAInBands() override;
    bool hasStreamAData() override;
    // B's bars or curve by B's own mode, so that B alone still draws while A's mode differs.
    bool hasStreamBData() override;
    bool areStreamsComparable() override;

protected:
    // Also takes what a graph keeps beyond the spectral parts (1 A, 2 B).
    virtual void takeMoreOf (int /*stream*/, const SAnalysisGraphSnapshot&) {}

    // The bars the band readout snaps to: A's while A has data, else B's; null unless one of them
    // is drawn as bands.
    const CArrayGeneric<SGraphHistogramBarBipolar>* readoutBands();

    float averageOpacity = 1.0f;
    float rangeOpacity = 1.0f;
    SValueRange valueRange { -1.0, 1.0 };
    SFrequencySpan frequencyRange;
    SBipolarSpectralResults resultsA;
    SBipolarSpectralCurve curveA;
    SBipolarSpectralResults resultsB;
    SBipolarSpectralCurve curveB;
    SPanCorrelationMeterValues meterA, meterB;

private:
    void takeStream (int stream, const SAnalysisGraphSnapshot& snapshot);
    const SnapshotParts parts;
};

} // namespace zanalysis
