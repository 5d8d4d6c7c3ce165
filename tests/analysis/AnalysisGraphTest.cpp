/*
 * Tests the shared analysis graph base through RecordingGraph, a subclass with no data of its own
 * that logs each stream and legend draw and exposes the protected frequency-range setter. The
 * tests set layouts and sizes, then check the plot rectangles, the bounds and visibility of the
 * two isolation overlays and the region dragger, and the draw order. They also drive synthetic
 * mouse gestures into the overlays to check that edits are mirrored between the two overlays and
 * relayed to graph listeners. A graph built without overlays is checked to ignore every isolation
 * call.
 */
#include <gtest/gtest.h>

#include "analysis/graphs/CAnalysisGraph.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace zanalysis;

namespace analysis_graph_test
{
using GraphBounds = juce::Rectangle<int>;

// A graph with no data of its own that records the layers it is asked to draw.
struct RecordingGraph : CAnalysisGraph
{
    // The four arguments go straight to the base class: the panorama-like factory passes vertical
    // 1 and gets vertical overlays, the spectrum-like one passes 0 and gets horizontal ones.
    RecordingGraph (int vertical, int legendPosition, bool legend, bool overlays)
        : CAnalysisGraph (vertical, legendPosition, legend, overlays)
    {
        // Every rectangle the tests expect is worked out for this 912 x 400 size, so changing it
        // changes every expected bound.
        setSize (912, 400);
    }

    void setStreamAData (const SAnalysisGraphSnapshot&, const SAnalysisGraphSnapshot&) override {}
    void setStreamBData (const SAnalysisGraphSnapshot&) override {}
    void clearStreamAData() override {}
    void clearStreamBData() override {}
    void getValueAxisLabelsA (SGraphLabelList&) override {}
    void getValueAxisLabelsB (SGraphLabelList&) override {}
    void getFrequencyAxisLabelsA (SGraphLabelList&) override {}
    void getFrequencyAxisLabelsB (SGraphLabelList&) override {}
    void drawPlotBackground (juce::Graphics&) override {}
    // The mode number records which slot the base gave the stream: 1 for the layer drawn first and
    // 2 for the second, as the expected call lists show.
    void drawStreamA (juce::Graphics&, int mode) override { calls.push_back ("A" + std::to_string (mode)); }
    void drawStreamB (juce::Graphics&, int mode) override { calls.push_back ("B" + std::to_string (mode)); }
    void drawLegendA (juce::Graphics&, int mode) override { calls.push_back ("legend A" + std::to_string (mode)); }
    void drawLegendB (juce::Graphics&, int mode) override { calls.push_back ("legend B" + std::to_string (mode)); }
    // Tests flip this to check that the base asks the subclass for the default order before it
    // applies the swap flag.
    bool isStreamADrawnFirst() override { return answerADrawnFirst; }
    bool hasStreamAData() override { return true; }
    bool hasStreamBData() override { return true; }
    bool areStreamsComparable() override { return true; }

    // Both layer pairs go through the same drawOverlaidLayers, so streams and legends always come
    // out in the same relative order.
    void drawOverlaidStreamsAndLegends (juce::Graphics& g)
    {
        drawOverlaidLayers (g, &CAnalysisGraph::drawStreamA, &CAnalysisGraph::drawStreamB);
        drawOverlaidLayers (g, &CAnalysisGraph::drawLegendA, &CAnalysisGraph::drawLegendB);
    }

    // Exposes the protected setter so tests can feed stream 1 (A) or 2 (B) without real snapshot
    // data.
    void takeFrequencyRange (int stream, double low, double high) { setStreamFrequencyRange (stream, low, high); }
    // Any stream number other than 1 reads stream B's range.
    juce::Range<double> recordedRange (int stream) const { return stream == 1 ? streamAFrequencyRange : streamBFrequencyRange; }

    bool answerADrawnFirst = true;
    std::vector<std::string> calls;
};

// The four graphs' base arguments.
RecordingGraph* makeSpectrumLikeGraph() { return new RecordingGraph (0, 0, false, true); }
// Vertical overlays plus a legend strip below the plot, giving the dragger a right strip instead
// of a bottom one.
RecordingGraph* makePanLikeGraph() { return new RecordingGraph (1, 1, true, true); }
// Built with overlays false, so it has no overlays, no dragger and no child components.
RecordingGraph* makeHistoryLikeGraph() { return new RecordingGraph (0, 0, false, false); }

struct RecordingGraphListener : CAnalysisGraph::Listener
{
    // Holds the shared log by reference, so the log must outlive the listener; several listeners
    // writing into one log show the order in which the graph notifies them.
    RecordingGraphListener (std::vector<std::string>& log_, std::string name_) : log (log_), name (std::move (name_)) {}
    void isolationRegionChanged (CAnalysisGraph* graph, float low, float high) override
    {
        // Only the name goes to the shared log; the values and the graph pointer go to this
        // listener's own vectors.
        log.push_back (name + " region");
        regions.push_back ({ low, high });
        graphs.push_back (graph);
    }
    void isolationBandClicked (CAnalysisGraph* graph, int band) override
    {
        log.push_back (name + " band " + std::to_string (band));
        graphs.push_back (graph);
    }

    std::vector<std::string>& log;
    std::string name;
    std::vector<std::pair<float, float>> regions;
    std::vector<CAnalysisGraph*> graphs;
};

// Counts what an overlay tells its own listeners.
struct OverlayNoticeCounter : IsolationFilterOverlay::Listener
{
    // Counts each edge change the overlay reports, so a test can expect exactly that many relayed
    // region notices on the graph side.
    void bandsChanged (IsolationFilterOverlay*, float, float) override { ++changes; }
    void bandClicked (IsolationFilterOverlay*, int) override {}
    int changes = 0;
};

// Synthetic mouse input straight into an overlay's handlers, in its own coordinates.
struct GraphOverlayMouse
{
    juce::Component& target;
    juce::Point<float> downAt {};

    // Builds an event on the main mouse source whose mouse-down position is the last gesture
    // start, so drag handlers see where the press began.
    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, bool moved) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now,
                                 downAt, now, 1, moved);
    }
    // Sends move, down, an optional drag and up in that order; the opening move lets the overlay
    // pick a hover target before the press, and leaving out the drag when the end equals the start
    // makes the gesture a click.
    void gesture (juce::Point<float> from, juce::Point<float> to)
    {
        downAt = from;
        const auto left = juce::ModifierKeys::leftButtonModifier;
        target.mouseMove (event (from, {}, false));
        target.mouseDown (event (from, left, false));
        if (to != from)
            target.mouseDrag (event (to, left, true));
        target.mouseUp (event (to, {}, to != from));
    }
};

// The centre of the thumb, in the dragger's coordinates.
juce::Point<int> thumbCentre (CAnalysisGraph& graph)
{
    // The thumb's bounds are relative to the dragger, so this centre is compared with the
    // dragger's width and height, not with the graph.
    return graph.getRegionDragger()->getThumb().getBounds().getCentre();
}
} // namespace analysis_graph_test

using namespace analysis_graph_test;

// The swap flag inverts whatever the subclass answers: A goes first when exactly one of aFirst and
// swapped is false, e.g. aFirst true and swapped true gives B1 then A2.
TEST (AnalysisGraph, OverlaidOrderFollowsTheSubclassAnswerAndTheSwapFlag)
{
    struct Case
    {
        bool aFirst, swapped;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases {
        { true, false, { "A1", "B2", "legend A1", "legend B2" } },
        { true, true, { "B1", "A2", "legend B1", "legend A2" } },
        { false, false, { "B1", "A2", "legend B1", "legend A2" } },
        { false, true, { "A1", "B2", "legend A1", "legend B2" } },
    };
    // A small throwaway image only gives the draw calls a valid Graphics context; nothing is read
    // back from it.
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (image);
    for (const auto& c : cases)
    {
        // A fresh graph for each case keeps the call log and swap flag from leaking between cases.
        std::unique_ptr<RecordingGraph> graph (makeSpectrumLikeGraph());
        graph->answerADrawnFirst = c.aFirst;
        graph->setDrawOrderSwapped (c.swapped);
        graph->drawOverlaidStreamsAndLegends (g);
        EXPECT_EQ (graph->calls, c.expected) << "A first " << c.aFirst << ", swapped " << c.swapped;
    }
}

// In layouts 1, 2 and 4 only the first overlay shows and covers plot A; layout 3 stacks two plots
// with the dragger in the gap, e.g. plot A covers y 5 to 185, the dragger 185 to 215 and plot B
// 215 to 395.
TEST (AnalysisGraph, PlotsOverlaysAndDraggerOfTheSpectrumAndPanoramaGraphs)
{
    std::unique_ptr<RecordingGraph> spectrum (makeSpectrumLikeGraph());
    auto* first = spectrum->getFirstIsolationOverlay();
    auto* second = spectrum->getSecondIsolationOverlay();
    auto* dragger = spectrum->getRegionDragger();
    ASSERT_TRUE (first != nullptr && second != nullptr && dragger != nullptr);
    EXPECT_FALSE (first->isVertical());
    EXPECT_FALSE (second->isVertical());

    for (const int layout : { 1, 2, 4 })
    {
        spectrum->setLayout (layout);
        EXPECT_EQ (spectrum->getAreas().plotA, GraphBounds (5, 5, 880, 360)) << layout;
        EXPECT_EQ (first->getBounds(), GraphBounds (5, 5, 880, 360)) << layout;
        EXPECT_TRUE (first->isVisible()) << layout;
        EXPECT_FALSE (second->isVisible()) << layout;
        EXPECT_EQ (dragger->getBounds(), GraphBounds (5, 373, 880, 30)) << "bottom strip 8 px lower, layout " << layout;
        EXPECT_TRUE (dragger->isVisible()) << layout;
        // For a horizontal graph the frequency axis runs along the plot width, 880 px.
        EXPECT_EQ (spectrum->getFrequencyAxisLength(), 880) << layout;
    }
    spectrum->setLayout (3);
    EXPECT_EQ (first->getBounds(), GraphBounds (5, 5, 880, 180));
    EXPECT_EQ (second->getBounds(), GraphBounds (5, 215, 880, 180));
    EXPECT_TRUE (first->isVisible() && second->isVisible() && dragger->isVisible());
    // In layout 3 the dragger takes the strip between the plots and keeps its plain position,
    // without the 8 px shift it has in the bottom strip.
    EXPECT_EQ (dragger->getBounds(), GraphBounds (5, 185, 880, 30)) << "the strip between the plots, not shifted";
    EXPECT_EQ (spectrum->getFrequencyAxisLength(), 880);

    std::unique_ptr<RecordingGraph> pan (makePanLikeGraph());
    EXPECT_TRUE (pan->getFirstIsolationOverlay()->isVertical());
    EXPECT_TRUE (pan->getSecondIsolationOverlay()->isVertical());
    EXPECT_EQ (pan->getAreas().plotA, GraphBounds (5, 5, 862, 350));
    EXPECT_EQ (pan->getAreas().legendStripA, GraphBounds (5, 375, 862, 20));
    EXPECT_EQ (pan->getRegionDragger()->getBounds(), GraphBounds (879, 5, 40, 350)) << "right strip 12 px further right";
    // For the vertical panorama graph the frequency axis length is the plot height, 350, not its
    // width.
    EXPECT_EQ (pan->getFrequencyAxisLength(), 350);
    pan->setLayout (3);
    // Side by side in layout 3: plot A spans x 5 to 436, the 40 px value strip 436 to 476 and plot
    // B 476 to 907.
    EXPECT_EQ (pan->getAreas().plotA, GraphBounds (5, 5, 431, 350));
    EXPECT_EQ (pan->getAreas().plotB, GraphBounds (476, 5, 431, 350));
    EXPECT_EQ (pan->getAreas().rightStripA, GraphBounds (436, 5, 40, 350));
    EXPECT_EQ (pan->getSecondIsolationOverlay()->getBounds(), GraphBounds (476, 5, 431, 350));
    EXPECT_EQ (pan->getRegionDragger()->getBounds(), GraphBounds (436, 5, 40, 350)) << "the value strip between the plots";
    EXPECT_EQ (pan->getFrequencyAxisLength(), 350);
}

// Assigning the layout field directly does nothing until updateLayout runs; setLayout with a value
// outside 1 to 4 keeps the previous rectangles even through a resize.
TEST (AnalysisGraph, RectanglesChangeOnlyWhenALayoutOneToFourIsLaidOut)
{
    std::unique_ptr<RecordingGraph> graph (makeSpectrumLikeGraph());
    const auto layoutOne = graph->getAreas();

    // Direct field write: rectangles and overlay visibility stay at layout 1 until the next line
    // relayouts.
    graph->layout = 3;
    EXPECT_EQ (graph->getAreas().plotA, layoutOne.plotA) << "no updateLayout yet";
    EXPECT_FALSE (graph->getSecondIsolationOverlay()->isVisible());
    graph->updateLayout();
    EXPECT_EQ (graph->getAreas().plotA, GraphBounds (5, 5, 880, 180));
    EXPECT_TRUE (graph->getSecondIsolationOverlay()->isVisible());

    for (const int other : { 0, 5, 7 })
    {
        graph->setLayout (other);
        // The resize forces a relayout; an invalid layout must still leave the layout-3 rectangles
        // untouched.
        graph->setSize (600, 300);
        EXPECT_EQ (graph->getAreas().plotA, GraphBounds (5, 5, 880, 180)) << other;
        EXPECT_EQ (graph->getAreas().plotB, GraphBounds (5, 215, 880, 180)) << other;
        EXPECT_EQ (graph->getSecondIsolationOverlay()->getBounds(), GraphBounds (5, 215, 880, 180)) << other;
        EXPECT_TRUE (graph->getSecondIsolationOverlay()->isVisible()) << other;
        // Restores the size so the next iteration and later checks use the 912 x 400 numbers.
        graph->setSize (912, 400);
    }

    graph->setLayout (1);
    // New strip sizes relayout at once: the plot moves to (10, 10) and shrinks to 862 x 340, and
    // the dragger sits 8 px below the plot at y 358 with height 40.
    graph->setAxisStripSizes (40, 30, 10);
    EXPECT_EQ (graph->getAreas().plotA, GraphBounds (10, 10, 862, 340));
    EXPECT_EQ (graph->getRegionDragger()->getBounds(), GraphBounds (10, 358, 862, 40));
}

// Hiding the isolation overlays hides both overlays and the dragger and keeps them hidden through
// relayouts, while the plots are still laid out; showing them again restores the visibility the
// current layout calls for.
TEST (AnalysisGraph, OverlaysAndDraggerHideWhileIsolationOverlaysAreNotShown)
{
    std::unique_ptr<RecordingGraph> graph (makeSpectrumLikeGraph());
    auto* first = graph->getFirstIsolationOverlay();
    auto* second = graph->getSecondIsolationOverlay();
    auto* dragger = graph->getRegionDragger();
    graph->setLayout (3);
    EXPECT_TRUE (graph->areIsolationOverlaysShown());

    graph->setIsolationOverlaysShown (false);
    EXPECT_FALSE (first->isVisible() || second->isVisible() || dragger->isVisible());
    graph->setLayout (1);
    graph->updateLayout();
    EXPECT_FALSE (first->isVisible() || second->isVisible() || dragger->isVisible()) << "a relayout keeps them hidden";
    EXPECT_EQ (graph->getAreas().plotA, GraphBounds (5, 5, 880, 360)) << "the plots are still laid out";

    graph->setIsolationOverlaysShown (true);
    EXPECT_TRUE (first->isVisible() && dragger->isVisible());
    EXPECT_FALSE (second->isVisible()) << "layout 1 has no second overlay";
    EXPECT_EQ (first->getBounds(), GraphBounds (5, 5, 880, 360));
    EXPECT_EQ (dragger->getBounds(), GraphBounds (5, 373, 880, 30));
}

// With two overlays in layout 3, an edge drag on either one is copied to the other, and the graph
// relays each overlay notice and each band click to all its listeners.
TEST (AnalysisGraph, OverlayGesturesAreSharedByBothOverlaysAndRelayedToListeners)
{
    std::unique_ptr<RecordingGraph> graph (makeSpectrumLikeGraph());
    graph->setLayout (3);
    graph->enableIsolationEditing();
    auto* first = graph->getFirstIsolationOverlay();
    auto* second = graph->getSecondIsolationOverlay();
    EXPECT_TRUE (first->isInteractive() && second->isInteractive());
    // Edges at 100 and 1000 Hz with only band 1, the middle band, enabled.
    graph->setIsolationBands (100.0f, 1000.0f, false, true, false);

    std::vector<std::string> log;
    RecordingGraphListener one (log, "one"), two (log, "two"), three (log, "three");
    graph->addListener (&one);
    graph->addListener (&two);
    graph->addListener (&three);
    // Adding the same listener twice and adding null leave three listeners: the expected log below
    // has each name once per notice.
    graph->addListener (&two);
    graph->addListener (nullptr);
    OverlayNoticeCounter notices;
    // Counts notices from the second overlay only, the one the drag below starts on.
    second->addListener (&notices);

    // The pointer rests over the first overlay's selected band; then band 1 is dragged an octave
    // up on the second overlay.
    const auto inBand = [] (IsolationFilterOverlay* o, double hz) {
        // Converts a frequency into a point on the overlay's horizontal middle line, using the
        // overlay's own fraction-of-width mapping.
        return juce::Point<float> ((float) (o->frequencyToFraction (hz) * o->getWidth()), o->getHeight() / 2.0f);
    };
    GraphOverlayMouse onFirst { *first };
    // 316 Hz lies between the 100 and 1000 Hz edges, inside band 1, so only a move is needed to
    // set its hover flag.
    first->mouseMove (onFirst.event (inBand (first, 316.0), {}, false));
    ASSERT_TRUE (first->getBand (1).hovered);

    GraphOverlayMouse onSecond { *second };
    const auto from = inBand (second, 316.0);
    // Over the 20 Hz to 20 kHz default axis, a 1000-fold span, one octave is width / log2(1000)
    // pixels; this drag moves both edges up by one octave, from 100 and 1000 to about 200 and 2000
    // Hz.
    onSecond.gesture (from, from.translated ((float) second->getWidth() / (float) std::log2 (1000.0), 0.0f));
    ASSERT_GT (notices.changes, 0);
    const float low = second->getEdge (0).frequency, high = second->getEdge (1).frequency;
    EXPECT_NEAR (low, 200.0f, 2.0f);
    EXPECT_NEAR (high, 2000.0f, 20.0f);
    // Exact equality: the first overlay receives the second overlay's edge values as they are.
    EXPECT_EQ (first->getEdge (0).frequency, low);
    EXPECT_EQ (first->getEdge (1).frequency, high);
    EXPECT_TRUE (first->getBand (1).enabled && ! first->getBand (0).enabled && ! first->getBand (2).enabled);
    // The hover set on the first overlay earlier is cleared when it receives the copied edges.
    EXPECT_FALSE (first->getBand (1).hovered) << "the copy clears the receiving overlay's hover";

    // Each notice of the overlay reaches every listener once, last added first.
    std::vector<std::string> expected;
    // One group of three names for each counted overlay notice, the last added listener first.
    for (int i = 0; i < notices.changes; ++i)
        for (const char* name : { "three region", "two region", "one region" })
            expected.push_back (name);
    EXPECT_EQ (log, expected);
    ASSERT_FALSE (one.regions.empty());
    EXPECT_EQ (one.regions.back(), std::make_pair (low, high));
    EXPECT_EQ (one.graphs.back(), graph.get());

    // Dragging on the first overlay flows the other way.
    log.clear();
    // The geometric mean of the edges is the band's centre on a log axis, so the press lands
    // inside band 1.
    const auto start = inBand (first, std::sqrt (low * high));
    // A 20 px leftward drag lowers the low edge; the checks below compare it with the value before
    // the drag.
    GraphOverlayMouse { *first }.gesture (start, start.translated (-20.0f, 0.0f));
    EXPECT_LT (first->getEdge (0).frequency, low);
    EXPECT_EQ (second->getEdge (0).frequency, first->getEdge (0).frequency);
    EXPECT_EQ (second->getEdge (1).frequency, first->getEdge (1).frequency);
    EXPECT_FALSE (log.empty());

    // A click without movement: the band, to every listener, last added first.
    log.clear();
    // 40 Hz lies below the low edge, in band 0, so a click without movement reports band 0.
    const auto click = inBand (first, 40.0);
    GraphOverlayMouse { *first }.gesture (click, click);
    EXPECT_EQ (log, (std::vector<std::string> { "three band 0", "two band 0", "one band 0" }));
    EXPECT_EQ (three.graphs.back(), graph.get());
}

// A reversed isolation range collapses to its start, e.g. (10, 5) gives limits (10, 10). The thumb
// is shown unless all three bands are enabled, and it sits midway between the edges in axis
// fractions.
TEST (AnalysisGraph, IsolationLimitsBandsAndThumb)
{
    std::unique_ptr<RecordingGraph> spectrum (makeSpectrumLikeGraph());
    spectrum->setIsolationRange (10.0f, 5.0f);
    EXPECT_EQ (spectrum->getFirstIsolationOverlay()->getEdgeLimits(), juce::Range<double> (10.0, 10.0));
    EXPECT_EQ (spectrum->getSecondIsolationOverlay()->getEdgeLimits(), juce::Range<double> (10.0, 10.0));
    spectrum->setIsolationRange (30.0f, 16000.0f);
    EXPECT_EQ (spectrum->getSecondIsolationOverlay()->getEdgeLimits(), juce::Range<double> (30.0, 16000.0));

    std::unique_ptr<RecordingGraph> pan (makePanLikeGraph());
    struct Case
    {
        bool b0, b1, b2;
    };
    for (const auto& c : std::vector<Case> { { true, true, true }, { false, true, false }, { true, true, false }, { false, true, true }, { false, false, false } })
    {
        // All three bands enabled means nothing is isolated, so the thumb is disabled and hidden.
        const bool shown = ! (c.b0 && c.b1 && c.b2);
        for (auto* graph : { spectrum.get(), pan.get() })
        {
            graph->setIsolationBands (200.0f, 2000.0f, c.b0, c.b1, c.b2);
            auto* o = graph->getSecondIsolationOverlay();
            EXPECT_EQ (o->getEdge (0).frequency, 200.0f);
            EXPECT_EQ (o->getEdge (1).frequency, 2000.0f);
            EXPECT_EQ (o->getBand (0).enabled, c.b0);
            EXPECT_EQ (o->getBand (2).enabled, c.b2);

            auto* dragger = graph->getRegionDragger();
            EXPECT_EQ (dragger->isThumbEnabled(), shown);
            EXPECT_EQ (dragger->getThumb().isVisible(), shown);
            if (! shown)
                continue;
            // The midpoint of the two edge fractions, so on a log axis the thumb centre is the
            // geometric mean of 200 and 2000 Hz.
            const double middle = (o->frequencyToFraction (200.0) + o->frequencyToFraction (2000.0)) / 2.0;
            const auto centre = thumbCentre (*graph);
            if (graph == spectrum.get())
            {
                // Horizontal graph: the centre x follows the fraction across the dragger width and
                // y stays at half the height.
                EXPECT_NEAR (centre.x, middle * dragger->getWidth(), 1.0);
                EXPECT_EQ (centre.y, dragger->getHeight() / 2);
            }
            else
            {
                EXPECT_EQ (centre.x, dragger->getWidth() / 2);
                // Vertical graph: low frequencies are at the bottom, so y is (1 - fraction) times
                // the height and x stays centred.
                EXPECT_NEAR (centre.y, (1.0 - middle) * dragger->getHeight(), 1.0);
            }
        }
    }
}

// Every isolation setter, listener call and layout change on a graph built without overlays
// creates no children and notifies no one, while the plots are still laid out.
TEST (AnalysisGraph, AGraphWithoutOverlaysIgnoresEveryIsolationCall)
{
    std::unique_ptr<RecordingGraph> history (makeHistoryLikeGraph());
    std::vector<std::string> log;
    RecordingGraphListener listener (log, "one");
    history->addListener (&listener);

    history->enableIsolationEditing();
    history->setIsolationRange (10.0f, 5.0f);
    history->setIsolationBands (100.0f, 1000.0f, false, true, false);
    history->setIsolationOverlaysShown (false);
    history->setIsolationOverlaysShown (true);
    history->setLayout (3);

    EXPECT_FALSE (history->hasIsolationOverlays());
    EXPECT_EQ (history->getFirstIsolationOverlay(), nullptr);
    EXPECT_EQ (history->getSecondIsolationOverlay(), nullptr);
    EXPECT_EQ (history->getRegionDragger(), nullptr);
    EXPECT_EQ (history->getNumChildComponents(), 0);
    EXPECT_EQ (history->getAreas().plotB, GraphBounds (5, 215, 880, 180));
    EXPECT_TRUE (log.empty());
}

// The overlay over a plot follows the frequency range of the stream drawn there: stream A on the
// first plot, except in layout 2 where the first plot shows B; layouts 3 and 4 put B on the second
// overlay. A stream not on screen leaves the overlay at the 20 to 20000 Hz default.
TEST (AnalysisGraph, AStreamsFrequencyRangeGoesToTheOverlayOverItsPlot)
{
    const juce::Range<double> axisDefault (20.0, 20000.0), rangeA (10.0, 24000.0), rangeB (15.0, 22050.0);
    struct Case
    {
        int layout;
        juce::Range<double> firstAfterA, firstAfterB, secondAfterB;
    };
    // Layout 1 has no stream B plot, so its range is recorded but reaches no overlay; layout 2
    // shows B on the first overlay, so A's range is not applied to it.
    for (const auto& c : std::vector<Case> { { 1, rangeA, rangeA, axisDefault }, { 2, axisDefault, rangeB, axisDefault }, { 3, rangeA, rangeA, rangeB }, { 4, rangeA, rangeA, rangeB } })
    {
        std::unique_ptr<RecordingGraph> graph (makeSpectrumLikeGraph());
        graph->setLayout (c.layout);
        graph->takeFrequencyRange (1, rangeA.getStart(), rangeA.getEnd());
        EXPECT_EQ (graph->getFirstIsolationOverlay()->getFrequencyRange(), c.firstAfterA) << c.layout;
        // Before stream B is given a range, the second overlay keeps the default axis in every
        // layout.
        EXPECT_EQ (graph->getSecondIsolationOverlay()->getFrequencyRange(), axisDefault) << c.layout;
        graph->takeFrequencyRange (2, rangeB.getStart(), rangeB.getEnd());
        EXPECT_EQ (graph->getFirstIsolationOverlay()->getFrequencyRange(), c.firstAfterB) << c.layout;
        EXPECT_EQ (graph->getSecondIsolationOverlay()->getFrequencyRange(), c.secondAfterB) << c.layout;
        EXPECT_EQ (graph->recordedRange (1), rangeA) << c.layout;
        EXPECT_EQ (graph->recordedRange (2), rangeB) << c.layout;
    }

    // A reversed range is recorded as {low, low}; the overlay keeps its axis.
    std::unique_ptr<RecordingGraph> graph (makeSpectrumLikeGraph());
    // A reversed range (1000, 500) is recorded as (1000, 1000), and no overlay takes that empty
    // span.
    graph->takeFrequencyRange (1, 1000.0, 500.0);
    EXPECT_EQ (graph->recordedRange (1), juce::Range<double> (1000.0, 1000.0));
    EXPECT_EQ (graph->getFirstIsolationOverlay()->getFrequencyRange(), axisDefault);

    std::unique_ptr<RecordingGraph> history (makeHistoryLikeGraph());
    // The range is still recorded on a graph that has no overlays.
    history->takeFrequencyRange (2, 20.0, 20000.0);
    EXPECT_EQ (history->recordedRange (2), axisDefault);
}
