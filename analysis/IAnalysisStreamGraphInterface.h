#pragma once

#include "analysis/CValueList.h"
#include "analysis/SAnalysisGraphSnapshot.h"

namespace zanalysis
{

// What the graphs and displays see of a stream engine: the graph-update cycle and the settings
// that only the displays change. Message thread; the cycle is driven from one thread only.
class IAnalysisStreamGraphInterface
{
public:
    // Starts a graph-update cycle unless one is pending: the frequency-domain analysers compute
    // once and every threaded analyser is asked to prepare its results.
    virtual void requestGraphUpdate() = 0;
    // True once every threaded analyser has answered the pending request (and until the next).
    virtual bool isGraphUpdateReady() = 0;
    // When ready, copies every analyser's results into the snapshot. Always returns the
    // snapshot, which stays owned by the engine and valid until the next call.
    virtual const SAnalysisGraphSnapshot* getGraphData() = 0;

    virtual void setSpectrumPlotType (int plotType) = 0;
    virtual void setSpectrumDisplayRange (int points, double lowestHz, double highestHz) = 0;
    virtual void setSpectrumGridFrequencies (const CValueList<double>& first, const CValueList<double>& second) = 0;
    virtual void setSpectralPanPlotType (int plotType) = 0;
    virtual void setSpectralPanDisplayRange (int points, double lowestHz, double highestHz) = 0;
    virtual void setSpectralPanGridFrequencies (const CValueList<double>& first, const CValueList<double>& second) = 0;
    virtual void setSpectralCorrelationPlotType (int plotType) = 0;
    virtual void setSpectralCorrelationDisplayRange (int points, double lowestHz, double highestHz) = 0;
    virtual void setSpectralCorrelationGridFrequencies (const CValueList<double>& first, const CValueList<double>& second) = 0;

    // fixedRange: {start, end} in seconds, used by view mode 2; null reads as {0, 0}.
    virtual void setLoudnessHistoryView (int points, int viewMode, const double* fixedRange,
                                         double scrollLength, double fitLength) = 0;
    virtual void setLoudnessHistoryTraces (bool momentary, bool shortTermAndIntegrated, bool dynamics) = 0;
    // range: {from, to}; null keeps the analyser's range.
    virtual void setLoudnessDistributionView (int on, int points, const double* range) = 0;
    virtual void setDynamicsDistributionView (int on, int points, const double* range) = 0;
    virtual void setDynamicsWindowLength (double seconds) = 0;
    virtual void setCorrelationMeterHistoryView (int points, int viewMode, const double* fixedRange,
                                                 double scrollLength, double fitLength) = 0;

    virtual ~IAnalysisStreamGraphInterface() = default;
};

} // namespace zanalysis
