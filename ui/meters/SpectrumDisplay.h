#pragma once

#include "analysis/graphs/CSpectrumAnalyserGraph.h"
#include "ui/meters/AnalysisDisplay.h"

namespace korvix
{

// The spectrum page's drawing area: the spectrum graph filling it, the page's view settings (peak
// and average shown, decibel zoom) and the overlay gestures turned into listening-filter changes.
class SpectrumDisplay : public AnalysisDisplay<zanalysis::CSpectrumAnalyserGraph>
{
public:
    explicit SpectrumDisplay (ParameterDelegate* delegate);

    void setShowPeak (bool on);
    void setShowAverage (bool on);
    void updateMessage();
    void setDecibelZoom (bool on);
    void setZoomLow (double value);
    void setZoomHigh (double value);
    void applyZoom();
    // 0, 1, 2, 3: A only, B only, overlaid, split; other choices keep the layout. Repaints always.
    void setStreamLayout (int choice);

private:
    bool showPeak = true;
    bool showAverage = true;
    bool decibelZoom = true;
    double zoomLow = -100.0;
    double zoomHigh = 36.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumDisplay)
};

} // namespace korvix
