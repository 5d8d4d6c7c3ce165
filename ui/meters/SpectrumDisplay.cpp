/*
 * Turns the spectrum page's switches into graph calls: peak and average visibility, with a prompt
 * while both are off, and a decibel zoom whose low and high bounds are kept ordered before the
 * curve and band ranges both get them.
 */
#include "ui/meters/SpectrumDisplay.h"

namespace korvix
{

SpectrumDisplay::SpectrumDisplay (ParameterDelegate* delegate) : AnalysisDisplay (delegate)
{
    graph.setBandRange (-60.0, 36.0);
    repaint();
}

void SpectrumDisplay::setShowPeak (bool on)
{
    showPeak = on;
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
    // Raising the low bound past the high drags the high along; for example, low -20 with high -30
    // gives -20 to -20.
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
    // With the zoom off, the stored bounds are kept but the graph shows the full -100 to 36 dB
    // span.
    const double low = decibelZoom ? zoomLow : -100.0;
    const double high = decibelZoom ? zoomHigh : 36.0;
    graph.setCurveRange (low, high);
    graph.setBandRange (low, high);
}

void SpectrumDisplay::setStreamLayout (int choice)
{
    applyStreamLayout (choice);
    repaint();
}

} // namespace korvix
