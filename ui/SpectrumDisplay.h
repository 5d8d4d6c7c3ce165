#pragma once

#include "analysis/graphs/CSpectrumAnalyserGraph.h"
#include "core/ParameterBinding.h"
#include "ui/IsolationBandSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

// The spectrum page's drawing area: the spectrum graph filling it, the page's view settings (peak
// and average shown, decibel zoom) and the overlay gestures turned into listening-filter changes.
class SpectrumDisplay : public juce::Component, public zanalysis::CAnalysisGraph::Listener
{
public:
    explicit SpectrumDisplay (ParameterDelegate* delegate);
    ~SpectrumDisplay() override;

    void setShowPeak (bool on);
    void setShowAverage (bool on);
    void updateMessage();
    void setDecibelZoom (bool on);
    void setZoomLow (double value);
    void setZoomHigh (double value);
    void applyZoom();
    void setIsolationBands (const IsolationBandSettings& settings);
    // 0, 1, 2, 3: A only, B only, overlaid, split; other choices keep the layout. Repaints always.
    void setStreamLayout (int choice);
    void flash();
    void setSelectedStream (int abSwitch);
    int getFrequencyAxisLength() const;
    // 0 "Filter Mode", 1 "Filter Low Freq", 2 "Filter High Freq".
    void bindParameter (int which, const ParameterAddress& address);

    zanalysis::CSpectrumAnalyserGraph& getGraph() noexcept { return graph; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    void isolationRegionChanged (zanalysis::CAnalysisGraph* graph, float low, float high) override;
    void isolationBandClicked (zanalysis::CAnalysisGraph* graph, int band) override;

private:
    ParameterDelegate* const delegate;
    zanalysis::CSpectrumAnalyserGraph graph;
    ParameterBinding filterModeBinding, filterLowBinding, filterHighBinding;
    bool showPeak = true;
    bool showAverage = true;
    bool decibelZoom = true;
    double zoomLow = -100.0;
    double zoomHigh = 36.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumDisplay)
};

// Writes a gesture's region into the filter edges, the edge that moves away from the other first:
// written low first, a region moved above the old high edge would be pulled back below it by the
// page's crossing correction.
void writeIsolationRegion (ParameterBinding& lowBinding, ParameterBinding& highBinding, float low, float high);

// A band click as "Filter Mode" (0 Low, 1 Inside, 2 High); other bands write nothing.
void writeIsolationBandClick (ParameterBinding& modeBinding, int band);

} // namespace korvix
