#pragma once

#include "analysis/SAnalysisGraphSnapshot.h"
#include "analysis/graphs/GraphLabels.h"
#include "analysis/graphs/GraphLayerCache.h"
#include "analysis/graphs/GraphLayout.h"
#include "analysis/graphs/GraphStyles.h"
#include "analysis/graphs/IsolationFilterOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>
#include <vector>

namespace zanalysis
{

// The component base of the analysis graphs: the division into plots, axis strips and legend
// strips, what a layout draws and in which order, the two isolation overlays with their region
// dragger and the relay of their gestures. A subclass supplies the data and the drawing; it copies
// what it keeps out of a snapshot during the call that hands it over (the engine clears the
// snapshot at its next request) into storage that only grows, and keeps no pointer into it.
class CAnalysisGraph : public juce::Component, public IsolationFilterOverlay::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // A gesture on an overlay moved an edge of the selected region (Hz).
        virtual void isolationRegionChanged (CAnalysisGraph* graph, float low, float high) = 0;
        // A click without dragging landed in band 0, 1 or 2.
        virtual void isolationBandClicked (CAnalysisGraph* graph, int band) = 0;
    };

    // frequencyAxisVertical 1 rotates every plot layer; legendPosition 0 puts legends right of the
    // plots and stacks the split plots, 1 puts legends below and the split plots side by side.
    CAnalysisGraph (int frequencyAxisVertical, int legendPosition, bool legendVisible, bool withIsolationOverlays);
    ~CAnalysisGraph() override;

    // Data and drawing hooks. drawMode is 0 for a stream alone in its plot, 1 for the stream drawn
    // first (behind) and 2 for the one drawn second (in front) in the overlaid layout.
    virtual void setStreamAData (const SAnalysisGraphSnapshot& snapshotA, const SAnalysisGraphSnapshot& snapshotB) = 0;
    virtual void setStreamBData (const SAnalysisGraphSnapshot& snapshotB) = 0;
    virtual void clearStreamAData() = 0;
    virtual void clearStreamBData() = 0;
    virtual void getValueAxisLabelsA (SGraphLabelList& labels) = 0;
    virtual void getValueAxisLabelsB (SGraphLabelList& labels) = 0;
    virtual void getFrequencyAxisLabelsA (SGraphLabelList& labels) = 0;
    virtual void getFrequencyAxisLabelsB (SGraphLabelList& labels) = 0;
    virtual void drawPlotBackground (juce::Graphics& g) = 0;
    virtual void drawStreamA (juce::Graphics& g, int drawMode) = 0;
    virtual void drawStreamB (juce::Graphics& g, int drawMode) = 0;
    virtual void drawLegendBackground (juce::Graphics&) {}
    virtual void drawLegendA (juce::Graphics&, int /*drawMode*/) {}
    virtual void drawLegendB (juce::Graphics&, int /*drawMode*/) {}
    virtual void drawFrontLayerA (juce::Graphics&, int /*drawMode*/) {}
    virtual void drawFrontLayerB (juce::Graphics&, int /*drawMode*/) {}
    virtual void drawHoverReadout (juce::Graphics&, int /*drawMode*/, juce::Point<int> /*point*/,
                                   bool /*pointerInThisPlot*/, bool /*isSecondPlot*/) {}
    virtual bool isStreamADrawnFirst() { return true; }
    virtual bool isStreamAInBands() { return false; }
    virtual bool hasStreamAData() = 0;
    virtual bool hasStreamBData() = 0;
    virtual bool areStreamsComparable() = 0;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;

    // Where drawReadoutBox puts the box of a text tw px wide and fh high for a point in a clip:
    // above and right of the point, below it when less than 3 px would remain above, left of it
    // when it would pass the clip's right edge.
    // The colour with its alpha multiplied by factor, rounded and kept within 0 .. 255.
    static juce::Colour withAlphaFactor (juce::Colour colour, float factor);

    static juce::Rectangle<float> readoutBoxBounds (juce::Point<int> point, juce::Rectangle<int> clip, float tw, float fh);

    // Recomputes the areas of the current layout and places the overlays; a layout outside 1..4
    // keeps the previous areas. Ends with a repaint.
    void updateLayout();
    void setLayout (int code);
    void setAxisStripSizes (int bottomStripHeight, int rightStripWidth, int margin);
    void setMessageText (const juce::String& text);
    void setMessageVisible (bool visible);
    void setDrawOrderSwapped (bool swapped);
    void restartFade();
    int getFrequencyAxisLength() const;

    // Null and repeated listeners are ignored; listeners are called last-added first.
    void addListener (Listener* listener);

    // The isolation operations do nothing on a graph built without overlays.
    void enableIsolationEditing();
    void setIsolationRange (float low, float high);
    void setIsolationBands (float lowEdge, float highEdge, bool band0On, bool band1On, bool band2On);

    // While false, updateLayout hides both overlays and the dragger (a view without a frequency
    // axis); a change lays the graph out again.
    void setIsolationOverlaysShown (bool shown);
    bool areIsolationOverlaysShown() const noexcept { return isolationOverlaysShown; }

    int getLayout() const noexcept { return layout; }
    bool isDrawOrderSwapped() const noexcept { return drawOrderSwapped; }
    bool isMessageVisible() const noexcept { return messageVisible; }
    const juce::String& getMessageText() const noexcept { return messageText; }
    const SGraphAreas& getAreas() const noexcept { return areas; }
    bool hasIsolationOverlays() const noexcept { return firstIsolationOverlay != nullptr; }
    IsolationFilterOverlay* getFirstIsolationOverlay() const noexcept { return firstIsolationOverlay.get(); }
    IsolationFilterOverlay* getSecondIsolationOverlay() const noexcept { return secondIsolationOverlay.get(); }
    IsolationFilterOverlay::WindowRegionDragger* getRegionDragger() const noexcept { return regionDragger.get(); }

    // Written directly by the loudness display, which then calls updateLayout.
    bool legendVisible;
    int legendSize;
    bool legendFrameVisible = true;

    int layout = 1; // 1 A alone, 2 B alone, 3 split, 4 overlaid; others draw only the message box

    // IsolationFilterOverlay::Listener: the two overlays keep one band state.
    void bandsChanged (IsolationFilterOverlay* overlay, float low, float high) override;
    void bandClicked (IsolationFilterOverlay* overlay, int band) override;

protected:
    // The overlaid layout draws A behind and B in front exactly when isStreamADrawnFirst() differs
    // from drawOrderSwapped, otherwise B behind and A in front.
    bool isStreamADrawnBehind();

    // Calls the pair of layers in the overlaid order with draw modes 1 and 2, each in a state of
    // its own: drawOverlaidLayers (g, &CAnalysisGraph::drawStreamA, &CAnalysisGraph::drawStreamB).
    using StreamLayer = void (CAnalysisGraph::*) (juce::Graphics&, int);
    void drawOverlaidLayers (juce::Graphics& g, StreamLayer layerA, StreamLayer layerB);

    juce::String noteNameForFrequency (double frequency) const;

    // A readout's frequency text at a fraction of a logarithmic axis over range, snapped to the
    // step of one pixel (the fraction one pixel back), with its note; empty while the range is
    // not a frequency range (none has arrived yet).
    juce::String frequencyReadoutText (SFrequencySpan range, double fraction, double fractionOnePixelBack) const;

    // The bar of row 0 whose centre is nearest to the fraction along its axis (the first of equal).
    template <typename Bar>
    static const Bar& nearestBand (const CArrayGeneric<Bar>& bars, double fraction)
    {
        const Bar* row = bars.getRow (0);
        double best = 9999999.0;
        int nearest = 0;
        for (int i = 0; i < bars.getNumColumns(); ++i)
        {
            const double distance = std::abs (0.5 * (row[i].lowerPosition + row[i].upperPosition) - fraction);
            if (distance < best)
            {
                best = distance;
                nearest = i;
            }
        }
        return row[nearest];
    }

    // Hover readout parts for drawHoverReadout: a text box near the point, and a crosshair whose
    // arms on one side of each axis are split into a faint part near the point and a strong part
    // beyond it (which side depends on the plot and the arrangement of the graph).
    void drawReadoutBox (juce::Graphics& g, juce::Point<int> point, const juce::String& text);
    void drawCrosshair (juce::Graphics& g, juce::Point<int> point, bool isSecondPlot, bool arrangement);
    // The crosshair at the point, then the text box when the pointer is in this plot and there is a text.
    void drawReadout (juce::Graphics& g, juce::Point<int> point, const juce::String& text, bool pointerInThisPlot,
                      bool isSecondPlot, bool arrangement);

    // Plot backgrounds for drawPlotBackground: dark in the middle, lighter at the bottom (or at
    // both edges for a bipolar value axis).
    void fillPlotBackground (juce::Graphics& g);
    void fillBipolarPlotBackground (juce::Graphics& g);

    // The mouse position in the graph's coordinates; tests put the pointer where they need it.
    virtual juce::Point<int> getPointerPosition() { return getMouseXYRelative(); }

    // The graph area of the layer being drawn (before the rotation), for subclasses that record it.
    juce::Rectangle<int> currentLayerArea;

    // The whole area of the layer being drawn in the hook's own coordinates (rotation undone);
    // outside a layer, the clip. Hooks lay their drawing out in it, never in the clip, which a
    // repaint of part of the graph makes smaller.
    juce::Rectangle<int> layerExtent (const juce::Graphics& g) const;

    // Data drawers for the hooks. Each takes its extent (x, y, W, H) from the layer and
    // places a value v at H - (v - low) / (high - low) x H. Every computed y is clamped to
    // [-10, H + 10], a value that is not finite draws nothing for its point, and a range whose
    // ends are not finite or whose high <= low draws nothing at all. drawCurve, drawBipolarCurve,
    // drawHistoryColumns and drawHistoryAboveTarget write their time to the log, one line a call.
    void drawCurve (juce::Graphics& g, const CArrayGeneric<SValueRangeWithFreq>& points, SValueRange range,
                    juce::Colour fillColour, juce::Colour lineColour, float lineThickness);
    void drawBars (juce::Graphics& g, const CArrayGeneric<SGraphHistogramBarDB>& bars, SValueRange range,
                   bool holdRow, juce::Colour colour, float from, float to);
    void drawRangeBand (juce::Graphics& g, const CArrayGeneric<SValueMinMax>& pairs, SValueRange range,
                        juce::Colour colour, float thickness, int maxPoints);
    void drawRangeBandWithColumns (juce::Graphics& g, const CArrayGeneric<SValueMinMax>& pairs, SValueRange range,
                                   juce::Colour colour, float thickness, int maxPoints, float columnAlpha);
    void drawLegendMeter (juce::Graphics& g, double value, double minimum, double maximum, SValueRange range,
                          juce::Colour lineColour, juce::Colour boxColour, bool useStyleGradient);
    void drawBandMeters (juce::Graphics& g, const CArrayGeneric<SGraphHistogramBarBipolar>& values,
                         const CArrayGeneric<SGraphHistogramBarBipolar>& minima,
                         const CArrayGeneric<SGraphHistogramBarBipolar>& maxima, SValueRange range,
                         juce::Colour lineColour, juce::Colour boxColour, bool useStyleGradient);
    void drawBipolarCurve (juce::Graphics& g, const CArrayGeneric<SValueRangeWithFreq>& values,
                           const CArrayGeneric<SValueWithFreq>& minima, const CArrayGeneric<SValueWithFreq>& maxima,
                           SValueRange range, juce::Colour lineColour, float lineThickness,
                           juce::Colour fillColour, float fillAlpha);
    void drawHistoryColumns (juce::Graphics& g, const CArrayGeneric<SValueMinMax>& pairs, SValueRange range,
                             juce::Colour colour, float thickness, int maxPoints, juce::Colour columnColour,
                             double target);
    void drawTargetLine (juce::Graphics& g, SValueRange range, double target);
    void drawHistoryAboveTarget (juce::Graphics& g, const CArrayGeneric<SValueMinMax>& pairs, SValueRange range,
                                 juce::Colour colour, float thickness, int maxPoints, float alpha, double target);
    void drawSilenceShading (juce::Graphics& g, const CArrayGeneric<SValueMinMax>& pairs, int maxPoints);
    // drawCurve fills an opaque colour without a transparency layer: compositing the layer was
    // most of the curve's time, and the pixels it changed differ by one level at the curve's edge.
    // The paint benchmark and the tests turn it on to weigh and compare.
    bool opaqueCurveFillLayer = false;

    // Set by a subclass whose plot backgrounds depend on their areas and the style alone: what
    // lies under the data (the graph's background, the axis strips and the plot backgrounds) is
    // then kept as an image while the size, the scale, the layout and the labels stay the same.
    bool backdropCached = false;

    // For a graph with backdropCached: writes everything its stream, legend and front layers draw
    // from and returns true, and the whole frame is then kept as an image and painted again while
    // nothing in it changes. The default returns false: every frame is drawn.
    virtual bool writeFrameKey (juce::OutputStream&) { return false; }

    // Set by a graph whose legend meters change with every delivery while its plots change with
    // their data only: the kept frame then leaves the legend strips out (writeFrameKey need not
    // cover them) and they are drawn over it in every paint. They lie apart from the plots and
    // their backgrounds cover them.
    bool legendsOverFrame = false;

    // An array's shape and rows, for writeFrameKey.
    template <typename T>
    static void writeKeyArray (juce::OutputStream& key, const CArrayGeneric<T>& array)
    {
        key.writeInt (array.getNumRows());
        key.writeInt (array.getNumColumns());
        for (int r = 0; r < array.getNumRows(); ++r)
            key.write (array.getRow (r), sizeof (T) * (size_t) array.getNumColumns());
    }

    // For a subclass taking a stream's data: records the frequency range of that stream (1 A, 2 B)
    // as {low, max (low, high)} and hands it to the overlay over the stream's plot: A's to the
    // first overlay in layouts 1, 3 and 4; B's to the first in layout 2 and the second in 3 and 4.
    // The region dragger then re-places its thumb.
    void setStreamFrequencyRange (int stream, double low, double high);

    const int frequencyAxisVertical;
    int bottomStripHeight;
    int rightStripWidth;
    int margin = 5;
    SGraphAreas areas;

    SGraphStreamStyle streamAStyle, streamBStyle;
    SGraphStyle graphStyle;

    static constexpr int legendDefaultSize = 20;
    static constexpr int legendBlockWidth = 110;
    static constexpr int legendBlockHeight = 110;
    static constexpr int legendMargin = 4;
    static constexpr int legendGap = 20;
    static constexpr int legendInset = 10;

    const std::vector<double> decibelSteps { 12, 6, 3, 1, 0.5 };
    const std::vector<double> secondsSteps { 3600, 1800, 600, 60, 30, 10, 5, 1 };
    const std::vector<double> fineSteps { 1, 0.5, 0.1 };

    bool messageVisible = false;
    juce::String messageText;
    bool drawOrderSwapped = false;
    const int legendPosition;
    bool isolationOverlaysShown = true;

    double lastFrameTime, frameTime; // s, from the high-resolution counter
    float fadeLevel = 1.0f;

    // Frequency ranges of the streams' data, written by the subclass when it takes the data; the
    // overlay over that stream's plot takes the same range.
    juce::Range<double> streamAFrequencyRange, streamBFrequencyRange;

    juce::Point<int> readoutOffset { -10, -10 };
    bool hoverReadoutEnabled = false;
    NoteNames noteNames;
    juce::Font graphFont;

private:
    void placeIsolationOverlays();

    // The axis labels of stream A's strips, or with second those of the split layout's second
    // strip (into a list of its own).
    void fillStripLabels (bool second);
    // The graph's background, the axis strips and the plot backgrounds of the layout, in paint's
    // order; without secondLabelsFilled the second strip's labels are taken where paint takes them.
    void drawBackdrop (juce::Graphics& g, bool secondLabelsFilled);
    // Everything drawBackdrop draws from, into backdropKey.
    void writeBackdropKey();
    // The stream, legend and front layers and the grid lines of the layout, after the backdrop;
    // without withLegends, all but the legend strips.
    void drawDataLayers (juce::Graphics& g, bool withLegends);
    // The legend strips with their backgrounds and grid lines.
    void drawLegendLayers (juce::Graphics& g);

    juce::Rectangle<int> currentLayerExtent;
    bool drawingLayer = false;

    template <typename Hook>
    void drawLayer (juce::Graphics& g, juce::Rectangle<int> area, bool rotated, Hook&& hook);
    void drawStreamLayer (juce::Graphics& g, juce::Rectangle<int> area, StreamLayer layer, int drawMode);
    // The overlaid layout's pair of layers over one area, behind (draw mode 1) then in front (2).
    void drawStreamLayersInOrder (juce::Graphics& g, juce::Rectangle<int> area, StreamLayer layerA, StreamLayer layerB);
    void fillRightLabels (bool streamA, SGraphLabelList& list);
    void fillBottomLabels (bool streamA, SGraphLabelList& list);
    void drawRightStripLabels (juce::Graphics& g, const SGraphLabelList& list, juce::Rectangle<int> strip);
    void drawBottomStripLabels (juce::Graphics& g, const SGraphLabelList& list, juce::Rectangle<int> strip);
    void drawGridLines (juce::Graphics& g, const SGraphLabelList& right, const SGraphLabelList& bottom,
                        juce::Rectangle<int> area, bool verticalLines, bool horizontalLines);
    void drawLegendGridLines (juce::Graphics& g, const SGraphLabelList& right, const SGraphLabelList& bottom,
                              juce::Rectangle<int> strip);
    void drawMessageBox (juce::Graphics& g);
    void drawHoverReadouts (juce::Graphics& g);
    bool isIsolationOverlayBusy() const;
    bool isLayoutDrawable (bool hasA, bool hasB);

    GraphLayerCache backdrop { false }, frame { true };
    juce::MemoryBlock backdropKey, frameKey;

    juce::ListenerList<Listener> listeners;
    std::unique_ptr<IsolationFilterOverlay> firstIsolationOverlay, secondIsolationOverlay;
    std::unique_ptr<IsolationFilterOverlay::WindowRegionDragger> regionDragger;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CAnalysisGraph)
};

} // namespace zanalysis
