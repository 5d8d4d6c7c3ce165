/*
 * Wraps the spectrum graph in a black, opaque component that it fills completely, forwards view
 * settings to the graph and turns the graph's isolation gestures into parameter writes. The peak
 * and average flags are kept here so each setter can pass both to the graph. The zoom limits are
 * kept so they survive switching decibel zoom off and on. Gestures arrive through the graph
 * listener and go to two free functions that write through the filter bindings, each only when
 * bound.
 */
#include "ui/SpectrumDisplay.h"

namespace korvix
{

SpectrumDisplay::SpectrumDisplay (ParameterDelegate* delegate_)
    : delegate (delegate_), filterModeBinding (delegate_), filterLowBinding (delegate_), filterHighBinding (delegate_)
{
    graph.setOpaque (true);
    graph.setBandRange (-60.0, 36.0);
    // All three isolation bands are on, over 10 Hz to 22050 Hz.
    graph.setIsolationBands (10.0f, 22050.0f, true, true, true);
    graph.enableIsolationEditing();
    graph.setIsolationRange (10.0f, 22050.0f);
    graph.addListener (this);
    addAndMakeVisible (graph);
    // Layout 4 is what setStreamLayout picks for choice 2, the overlaid view.
    graph.setLayout (4);
    repaint();
    setOpaque (true);
}

SpectrumDisplay::~SpectrumDisplay() = default;

void SpectrumDisplay::setShowPeak (bool on)
{
    showPeak = on;
    // Passes the stored average flag, so only the peak flag changes.
    graph.setResultsShown (on, showAverage);
    updateMessage();
}

void SpectrumDisplay::setShowAverage (bool on)
{
    showAverage = on;
    graph.setResultsShown (showPeak, on);
    updateMessage();
}

void SpectrumDisplay::updateMessage()
{
    // The hint replaces the visuals only when both are off.
    if (showPeak || showAverage)
    {
        graph.setMessageVisible (false);
        return;
    }
    graph.setMessageVisible (true);
    graph.setMessageText ("Please select Peak or Average to enable visuals!");
}

void SpectrumDisplay::setDecibelZoom (bool on)
{
    decibelZoom = on;
    applyZoom();
}

void SpectrumDisplay::setZoomLow (double value)
{
    zoomLow = value;
    // Keeps low <= high: with high at 36, setZoomLow (40) moves high to 40 too.
    if (zoomHigh < value)
        zoomHigh = value;
    applyZoom();
}

void SpectrumDisplay::setZoomHigh (double value)
{
    zoomHigh = value;
    if (zoomLow > value)
        zoomLow = value;
    applyZoom();
}

void SpectrumDisplay::applyZoom()
{
    // With zoom off, the fixed -100 to 36 range is shown, but zoomLow and zoomHigh are kept for
    // when zoom is turned on again.
    const double low = decibelZoom ? zoomLow : -100.0;
    const double high = decibelZoom ? zoomHigh : 36.0;
    graph.setCurveRange (low, high);
    graph.setBandRange (low, high);
}

void SpectrumDisplay::setIsolationBands (const IsolationBandSettings& settings)
{
    graph.setIsolationBands (settings.getLow(), settings.getHigh(), settings.isLowBandOn(), settings.isInsideBandOn(),
                             settings.isHighBandOn());
}

void SpectrumDisplay::setStreamLayout (int choice)
{
    // Choices 0 to 3 map to graph layouts 1, 2, 4 and 3; choice 3 (split) sets layout 3.
    static constexpr int layoutForChoice[] = { 1, 2, 4, 3 };
    if (choice >= 0 && choice <= 3)
    {
        graph.layout = layoutForChoice[choice];
        graph.updateLayout();
    }
    repaint();
}

void SpectrumDisplay::flash()
{
    graph.restartFade();
}

void SpectrumDisplay::setSelectedStream (int abSwitch)
{
    graph.setDrawOrderSwapped (abSwitch == 0);
}

int SpectrumDisplay::getFrequencyAxisLength() const
{
    return graph.getFrequencyAxisLength();
}

void SpectrumDisplay::bindParameter (int which, const ParameterAddress& address)
{
    ParameterBinding* bindings[] = { &filterModeBinding, &filterLowBinding, &filterHighBinding };
    // Indices outside 0 to 2 are ignored.
    if (which >= 0 && which <= 2)
        bindings[which]->bind (address);
}

void SpectrumDisplay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void SpectrumDisplay::resized()
{
    graph.setBounds (getLocalBounds());
}

void SpectrumDisplay::isolationRegionChanged (zanalysis::CAnalysisGraph*, float low, float high)
{
    writeIsolationRegion (filterLowBinding, filterHighBinding, low, high);
}

void SpectrumDisplay::isolationBandClicked (zanalysis::CAnalysisGraph*, int band)
{
    writeIsolationBandClick (filterModeBinding, band);
}

void writeIsolationRegion (ParameterBinding& lowBinding, ParameterBinding& highBinding, float low, float high)
{
    auto write = [] (ParameterBinding& binding, float value)
    {
        if (binding.isBound())
            binding.setValue (value, 0);
    };
    // Example: with the high edge at 1000 and a new region of 1200 to 2000, low 1200 >= 1000, so
    // 2000 is written first and then 1200.
    const bool highMovesAway = highBinding.isBound() && low >= highBinding.getValue();
    if (highMovesAway)
    {
        write (highBinding, high);
        write (lowBinding, low);
    }
    else
    {
        write (lowBinding, low);
        write (highBinding, high);
    }
}

void writeIsolationBandClick (ParameterBinding& modeBinding, int band)
{
    // Bands outside 0 to 2, or an unbound mode, write nothing.
    if (band >= 0 && band <= 2 && modeBinding.isBound())
        modeBinding.setValue ((double) band, 0);
}

} // namespace korvix
