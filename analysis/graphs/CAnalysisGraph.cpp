/*
 * Construction, layout and isolation-overlay handling for the analysis graph base. The constructor
 * sizes the axis strips from the legend position, builds the styles and, when asked, creates the
 * two overlays and the region dragger. updateLayout recomputes the areas, and
 * placeIsolationOverlays then moves or hides the overlays. The overlay callbacks keep both
 * overlays on one band state and pass gestures on to the graph's own listeners.
 * setStreamFrequencyRange sends a stream's range to the overlay over its plot, and
 * frequencyReadoutText turns a position on a logarithmic axis into a snapped frequency with its
 * note name.
 */
#include "analysis/graphs/CAnalysisGraph.h"

#include <algorithm>
#include <cmath>

namespace zanalysis
{

namespace
{
// Seconds from JUCE's high-resolution millisecond counter; lastFrameTime and frameTime are kept on
// this clock.
double highResolutionSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}
} // namespace

// Legend position 0 gives a 30 px bottom strip and a 22 px right strip, and any other position
// gives 20 and 40. The two frame times start one second apart, the later one at construction time.
// frameTime can read lastFrameTime because it is declared after it.
CAnalysisGraph::CAnalysisGraph (int frequencyAxisVertical_, int legendPosition_, bool legendVisible_,
                                bool withIsolationOverlays)
    : legendVisible (legendVisible_),
      legendSize (legendVisible_ ? legendDefaultSize : 0),
      frequencyAxisVertical (frequencyAxisVertical_),
      bottomStripHeight (legendPosition_ == 0 ? 30 : 20),
      rightStripWidth (legendPosition_ == 0 ? 22 : 40),
      legendPosition (legendPosition_),
      lastFrameTime (highResolutionSeconds() - 1.0),
      frameTime (lastFrameTime + 1.0),
      noteNames (defaultNoteNames())
{
    createStreamAStyle (streamAStyle);
    createStreamBStyle (streamBStyle);
    createGraphStyle (graphStyle);

    // An opaque component must cover every pixel in paint, because JUCE does not draw what lies
    // behind it.
    setOpaque (true);
    updateLayout();

    // Both overlays take the axis orientation, and the dragger is built on the first overlay. The
    // second overlay starts hidden until placeIsolationOverlays shows it for areas that have a
    // second overlay.
    if (withIsolationOverlays)
    {
        const bool vertical = frequencyAxisVertical == 1;
        firstIsolationOverlay = std::make_unique<IsolationFilterOverlay> (vertical);
        secondIsolationOverlay = std::make_unique<IsolationFilterOverlay> (vertical);
        regionDragger = std::make_unique<IsolationFilterOverlay::WindowRegionDragger> (*firstIsolationOverlay, vertical);
        addChildComponent (*firstIsolationOverlay);
        addChildComponent (*secondIsolationOverlay);
        addChildComponent (*regionDragger);
        // Through these registrations the graph receives both overlays' gestures in bandsChanged
        // and bandClicked.
        firstIsolationOverlay->addListener (this);
        secondIsolationOverlay->addListener (this);
        firstIsolationOverlay->setVisible (true);
        secondIsolationOverlay->setVisible (false);
    }
}

// The dragger is released before the overlay it was built on, then the second overlay, then the
// first.
CAnalysisGraph::~CAnalysisGraph()
{
    regionDragger.reset();
    secondIsolationOverlay.reset();
    firstIsolationOverlay.reset();
}

void CAnalysisGraph::resized()
{
    updateLayout();
}

void CAnalysisGraph::updateLayout()
{
    SGraphLayoutSettings settings;
    settings.width = getWidth();
    settings.height = getHeight();
    settings.margin = margin;
    settings.rightStripWidth = rightStripWidth;
    settings.bottomStripHeight = bottomStripHeight;
    settings.legendSize = legendSize;
    settings.legendVisible = legendVisible;
    settings.legendPosition = legendPosition;
    settings.layout = layout;
    settings.draggerVertical = frequencyAxisVertical == 1;

    // The overlays are re-placed when updateGraphAreas reports a change, and also whenever they
    // are hidden, so hiding takes effect even when the areas stay the same.
    if (updateGraphAreas (areas, settings) || ! isolationOverlaysShown)
        placeIsolationOverlays();
    repaint();
}

void CAnalysisGraph::placeIsolationOverlays()
{
    if (! hasIsolationOverlays())
        return;

    if (! isolationOverlaysShown)
    {
        firstIsolationOverlay->setVisible (false);
        secondIsolationOverlay->setVisible (false);
        regionDragger->setVisible (false);
        return;
    }

    firstIsolationOverlay->setBounds (areas.plotA);
    firstIsolationOverlay->setVisible (true);
    // The second overlay's bounds are set only when it is shown; while hidden, it keeps its
    // earlier bounds.
    if (areas.secondOverlayShown)
        secondIsolationOverlay->setBounds (areas.plotB);
    secondIsolationOverlay->setVisible (areas.secondOverlayShown);
    regionDragger->setBounds (areas.draggerBounds);
    regionDragger->setVisible (true);
}

void CAnalysisGraph::setLayout (int code)
{
    layout = code;
    updateLayout();
}

void CAnalysisGraph::setAxisStripSizes (int bottomStripHeight_, int rightStripWidth_, int margin_)
{
    bottomStripHeight = bottomStripHeight_;
    rightStripWidth = rightStripWidth_;
    margin = margin_;
    updateLayout();
}

void CAnalysisGraph::setMessageText (const juce::String& text)
{
    messageText = text;
    repaint();
}

void CAnalysisGraph::setMessageVisible (bool visible)
{
    messageVisible = visible;
    repaint();
}

void CAnalysisGraph::setDrawOrderSwapped (bool swapped)
{
    drawOrderSwapped = swapped;
}

void CAnalysisGraph::restartFade()
{
    fadeLevel = 1.0f;
}

int CAnalysisGraph::getFrequencyAxisLength() const
{
    // Length in pixels of plot A's frequency axis: its height when the axis is vertical, otherwise
    // its width.
    return frequencyAxisVertical == 1 ? areas.plotA.getHeight() : areas.plotA.getWidth();
}

void CAnalysisGraph::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void CAnalysisGraph::enableIsolationEditing()
{
    if (! hasIsolationOverlays())
        return;
    firstIsolationOverlay->setInteractive (true);
    secondIsolationOverlay->setInteractive (true);
}

void CAnalysisGraph::setIsolationRange (float low, float high)
{
    if (! hasIsolationOverlays())
        return;
    // A high below low collapses to low, so the limits are never inverted; for example, (200, 100)
    // becomes (200, 200).
    firstIsolationOverlay->setEdgeLimits (low, std::max (low, high));
    secondIsolationOverlay->setEdgeLimits (low, std::max (low, high));
}

void CAnalysisGraph::setIsolationBands (float lowEdge, float highEdge, bool band0On, bool band1On, bool band2On)
{
    if (! hasIsolationOverlays())
        return;
    firstIsolationOverlay->setBands (lowEdge, highEdge, band0On, band1On, band2On);
    secondIsolationOverlay->setBands (lowEdge, highEdge, band0On, band1On, band2On);
    // The thumb is disabled only when all three bands are on, and it is placed again after every
    // change to the bands.
    regionDragger->setThumbEnabled (! (band0On && band1On && band2On));
    regionDragger->placeThumb();
}

void CAnalysisGraph::setIsolationOverlaysShown (bool shown)
{
    // If the state is unchanged, the method returns at once and skips the layout and repaint.
    if (shown == isolationOverlaysShown)
        return;
    isolationOverlaysShown = shown;
    // Without overlays the flag is still stored, but there is no layout pass.
    if (hasIsolationOverlays())
        updateLayout();
}

void CAnalysisGraph::bandsChanged (IsolationFilterOverlay* overlay, float low, float high)
{
    // The moved overlay's state is copied into the other overlay so that both plots show the same
    // bands. A call from any other overlay skips the copy but is still passed on to the listeners.
    if (overlay == firstIsolationOverlay.get() || overlay == secondIsolationOverlay.get())
    {
        auto& other = overlay == firstIsolationOverlay.get() ? *secondIsolationOverlay : *firstIsolationOverlay;
        other.copyStateFrom (*overlay);
        other.repaint();
    }
    listeners.call ([this, low, high] (Listener& l) { l.isolationRegionChanged (this, low, high); });
}

void CAnalysisGraph::bandClicked (IsolationFilterOverlay*, int band)
{
    listeners.call ([this, band] (Listener& l) { l.isolationBandClicked (this, band); });
}

bool CAnalysisGraph::isStreamADrawnBehind()
{
    // Works as an exclusive or: isStreamADrawnFirst true with no swap draws A behind, and true
    // with a swap draws B behind.
    return isStreamADrawnFirst() != drawOrderSwapped;
}

void CAnalysisGraph::drawOverlaidLayers (juce::Graphics& g, StreamLayer layerA, StreamLayer layerB)
{
    const bool aFirst = isStreamADrawnBehind();
    const StreamLayer order[] = { aFirst ? layerA : layerB, aFirst ? layerB : layerA };
    for (int i = 0; i < 2; ++i)
    {
        // Each layer gets its own saved graphics state, so a clip or transform set by the first
        // layer does not carry into the second. Draw mode i + 1 gives 1 behind and 2 in front.
        const juce::Graphics::ScopedSaveState state (g);
        (this->*order[i]) (g, i + 1);
    }
}

void CAnalysisGraph::setStreamFrequencyRange (int stream, double low, double high)
{
    const juce::Range<double> range (low, std::max (low, high));
    (stream == 1 ? streamAFrequencyRange : streamBFrequencyRange) = range;
    if (! hasIsolationOverlays())
        return;

    IsolationFilterOverlay* overlay = nullptr;
    // Layouts 3 and 4 give each stream its own overlay. Layout 1 gives only A a plot with an
    // overlay, and layout 2 gives only B. Any other stream and layout pair sets no overlay range.
    if (layout == 3 || layout == 4)
        overlay = stream == 1 ? firstIsolationOverlay.get() : secondIsolationOverlay.get();
    else if (layout == (stream == 1 ? 1 : 2))
        overlay = firstIsolationOverlay.get();
    if (overlay != nullptr)
        overlay->setFrequencyRange (range);
    // The thumb is placed again even when no overlay took the range.
    regionDragger->placeThumb();
}

juce::String CAnalysisGraph::noteNameForFrequency (double frequency) const
{
    return zanalysis::noteNameForFrequency (frequency, noteNames);
}

juce::String CAnalysisGraph::frequencyReadoutText (SFrequencySpan range, double fraction, double fractionOnePixelBack) const
{
    const double lowest = range.lowest, highest = range.highest;
    // Returns empty text unless lowest is positive and highest is finite and above it; only then
    // are the logarithms below defined.
    if (! (lowest > 0.0 && highest > lowest && std::isfinite (highest)))
        return {};
    const double octaves = std::log2 (highest / lowest);
    // Example: a span of 20 to 20480 Hz is 10 octaves, so fraction 0.5 gives 20 × 2^5 = 640 Hz. A
    // fraction of 0.499 one pixel back gives about 635.6 Hz, so roundToNiceStep gets a step of
    // about 4.4 Hz.
    const double f = lowest * std::exp2 (octaves * fraction);
    const double back = lowest * std::exp2 (octaves * fractionOnePixelBack);
    return formatAxisValue (roundToNiceStep (f, f - back), 5) + " Hz " + noteNameForFrequency (f);
}

} // namespace zanalysis
