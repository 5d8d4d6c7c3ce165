#pragma once

#include "analysis/graphs/CSpectralPanGraph.h"
#include "ui/meters/AnalysisDisplay.h"

namespace korvix
{

// The stereo-image page's drawing area: the spectral pan graph and its range and average
// switches, with a message while both are off.
class SpectralPan : public AnalysisDisplay<zanalysis::CSpectralPanGraph>
{
public:
    explicit SpectralPan (ParameterDelegate* delegate);

    void setShowRange (bool on);
    void setShowAverage (bool on);
    void updateMessage();
    // 0, 1, 2, 3: A only, B only, overlaid, split; other choices do nothing. Never repaints.
    void setStreamLayout (int choice) { applyStreamLayout (choice); }

private:
    bool showRange = true;
    bool showAverage = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectralPan)
};

} // namespace korvix
