/*
 * Drives a graph's painting through a stub subclass whose hooks record which hook ran, in which
 * draw mode and over which layer area. It checks the hook order of each layout, the mapping of a
 * rotated layer onto its plot, and the fade veil. It also checks grid line and message box pixels,
 * hover readouts, crosshair arms and readout box placement. The label placement functions for the
 * bottom and right strips are tested directly. Tests that read pixels paint several times before
 * the image they check, because the veil set by restartFade is gone only from the sixth paint.
 */
#include <gtest/gtest.h>

#include "analysis/CSpectralBandSets.h"
#include "analysis/GraphTestSupport.h"
#include "analysis/graphs/GraphLabelLayout.h"
#include "analysis/graphs/LogFrequencyGrid.h"

#include <functional>
#include <string>
#include <vector>

using namespace zanalysis;

namespace graph_painting_test
{
// Gives a rectangle as "x,y,width,height", so a recorded area and an expected area compare as
// strings.
std::string paintAreaText (juce::Rectangle<int> r)
{
    return std::to_string (r.getX()) + "," + std::to_string (r.getY()) + "," + std::to_string (r.getWidth()) + ","
           + std::to_string (r.getHeight());
}

// Records every hook the base's paint calls, with its draw mode and its area, and answers the
// label hooks with one label list of its own per axis.
struct PaintRecordingGraph : StubAnalysisGraph
{
    PaintRecordingGraph (int vertical, int legendPosition, bool legend)
        : StubAnalysisGraph (vertical, legendPosition, legend, true)
    {
        setSize (912, 400);
        setIsolationBands (100.0f, 1000.0f, true, true, true); // no band veils over the plots
    }

    // currentLayerArea is read at the moment the hook runs, so each entry ties the hook to the
    // plot or strip it drew into, as the expected lists use it.
    void record (const std::string& name) { calls.push_back (name + " @" + paintAreaText (currentLayerArea)); }
    // Label hooks are recorded by name alone. The list is cleared first, so without a labelSource
    // every axis is left without labels.
    void labels (const std::string& name, SGraphLabelList& list)
    {
        calls.push_back (name);
        list.clear();
        if (labelSource)
            labelSource (name, list);
    }

    void getValueAxisLabelsA (SGraphLabelList& l) override { labels ("value A", l); }
    void getValueAxisLabelsB (SGraphLabelList& l) override { labels ("value B", l); }
    void getFrequencyAxisLabelsA (SGraphLabelList& l) override { labels ("frequency A", l); }
    void getFrequencyAxisLabelsB (SGraphLabelList& l) override { labels ("frequency B", l); }
    void drawPlotBackground (juce::Graphics&) override { record ("background"); }
    // streamPainter lets a test put pixels into stream A's layer and see where they end up.
    void drawStreamA (juce::Graphics& g, int m) override
    {
        record ("A" + std::to_string (m));
        if (streamPainter) streamPainter (g);
    }
    void drawStreamB (juce::Graphics&, int m) override { record ("B" + std::to_string (m)); }
    void drawLegendBackground (juce::Graphics&) override { record ("legend background"); }
    void drawLegendA (juce::Graphics&, int m) override { record ("legend A" + std::to_string (m)); }
    void drawLegendB (juce::Graphics&, int m) override { record ("legend B" + std::to_string (m)); }
    void drawFrontLayerA (juce::Graphics&, int m) override { record ("front A" + std::to_string (m)); }
    void drawFrontLayerB (juce::Graphics&, int m) override { record ("front B" + std::to_string (m)); }
    // Readouts go to their own list. Each entry carries the pointer position the hook receives,
    // whether the pointer lies in this plot, and whether this is the second plot.
    void drawHoverReadout (juce::Graphics&, int m, juce::Point<int> p, bool inThis, bool second) override
    {
        readouts.push_back ("readout" + std::to_string (m) + " @" + paintAreaText (currentLayerArea) + " ("
                            + std::to_string (p.x) + "," + std::to_string (p.y) + ") " + (inThis ? "in" : "out")
                            + (second ? " second" : " first"));
    }
    bool isStreamADrawnFirst() override { return answerADrawnFirst; }
    // The default pointer (-100, -100) lies outside the graph, so no readout lands in a plot
    // unless a test moves it.
    juce::Point<int> getPointerPosition() override { return pointer; }

    // Paints the whole component into a transparent image of its own size. Each call is one paint,
    // which also moves the fade veil one step.
    juce::Image paintToImage()
    {
        juce::Image image (juce::Image::ARGB, getWidth(), getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        paintEntireComponent (g, false);
        return image;
    }

    bool answerADrawnFirst = true;
    juce::Point<int> pointer { -100, -100 };
    std::function<void (const std::string&, SGraphLabelList&)> labelSource;
    std::function<void (juce::Graphics&)> streamPainter;
    std::vector<std::string> calls, readouts;
};

// Returns only the hooks of this one paint, since the list is cleared before it.
std::vector<std::string> paintCalls (PaintRecordingGraph& graph)
{
    graph.calls.clear();
    graph.paintToImage();
    return graph.calls;
}

TEST (GraphPainting, EachLayoutCallsTheHooksInItsOrderWithTheirAreasAndModes)
{
    using Calls = std::vector<std::string>;
    // Horizontal frequency axis, legend position 0, no legend.
    PaintRecordingGraph spectrum (0, 0, false);
    const auto a = paintAreaText (spectrum.getAreas().plotA);

    spectrum.setLayout (1);
    // Labels are asked for before anything is drawn, value axis first with a horizontal frequency
    // axis. Mode 0 marks a stream drawn alone.
    EXPECT_EQ (paintCalls (spectrum), (Calls { "value A", "frequency A", "background @" + a, "A0 @" + a, "front A0 @" + a }));

    spectrum.setLayout (2);
    // Layout 2 draws stream B alone, in plot A's area and with B's labels.
    EXPECT_EQ (paintCalls (spectrum), (Calls { "value B", "frequency B", "background @" + a, "B0 @" + a, "front B0 @" + a }));

    // Overlaid: A behind exactly when isStreamADrawnFirst differs from drawOrderSwapped.
    spectrum.setLayout (4);
    // Mode 1 goes to the stream drawn first and mode 2 to the one drawn over it, and the front
    // layers follow in the same order. The overlay asks only for A's labels.
    EXPECT_EQ (paintCalls (spectrum), (Calls { "value A", "frequency A", "background @" + a, "A1 @" + a, "B2 @" + a,
                                               "front A1 @" + a, "front B2 @" + a }));
    spectrum.setDrawOrderSwapped (true);
    EXPECT_EQ (paintCalls (spectrum), (Calls { "value A", "frequency A", "background @" + a, "B1 @" + a, "A2 @" + a,
                                               "front B1 @" + a, "front A2 @" + a }));

    // Stacked split: B's value labels for its own strip, each stream in its plot.
    spectrum.setLayout (3);
    const auto a3 = paintAreaText (spectrum.getAreas().plotA), b3 = paintAreaText (spectrum.getAreas().plotB);
    // B's value labels are asked for only after both backgrounds are drawn, and each stream and
    // front layer uses its own plot.
    EXPECT_EQ (paintCalls (spectrum), (Calls { "value A", "frequency A", "background @" + a3, "background @" + b3, "value B",
                                               "A0 @" + a3, "B0 @" + b3, "front A0 @" + a3, "front B0 @" + b3 }));

    // Without the data a layout needs, or with streams that cannot share, nothing but the message box.
    spectrum.comparable = false;
    // Not even the label hooks run.
    EXPECT_TRUE (paintCalls (spectrum).empty());
    spectrum.comparable = true;
    spectrum.setLayout (4);
    spectrum.hasB = false;
    EXPECT_TRUE (paintCalls (spectrum).empty());
    // Layout 7 is not one the graph draws, so it also ends with no hook calls.
    spectrum.setLayout (7);
    spectrum.hasB = true;
    EXPECT_TRUE (paintCalls (spectrum).empty());

    // A vertical frequency axis puts the value labels into the bottom strips and the frequency
    // labels into the right strip; side by side, B gets its own bottom strip and the legends follow.
    PaintRecordingGraph pan (1, 1, true);
    pan.setLayout (3);
    const auto& areas = pan.getAreas();
    const auto pa = paintAreaText (areas.plotA), pb = paintAreaText (areas.plotB);
    const auto la = paintAreaText (areas.legendStripA), lb = paintAreaText (areas.legendStripB);
    // With a vertical frequency axis the frequency labels are asked for first. The legends come
    // after the streams and before the front layers, each in its own strip.
    EXPECT_EQ (paintCalls (pan), (Calls { "frequency A", "value A", "background @" + pa, "background @" + pb, "value B",
                                          "A0 @" + pa, "B0 @" + pb, "legend background @" + la, "legend background @" + lb,
                                          "legend A0 @" + la, "legend B0 @" + lb, "front A0 @" + pa, "front B0 @" + pb }));
    pan.setLayout (4);
    pan.answerADrawnFirst = false;
    const auto p4 = paintAreaText (pan.getAreas().plotA), l4 = paintAreaText (pan.getAreas().legendStripA);
    // With isStreamADrawnFirst false and no swap, B takes mode 1 both in the plot and in the
    // legend.
    EXPECT_EQ (paintCalls (pan), (Calls { "frequency A", "value A", "background @" + p4, "B1 @" + p4, "A2 @" + p4,
                                          "legend background @" + l4, "legend B1 @" + l4, "legend A2 @" + l4,
                                          "front B1 @" + p4, "front A2 @" + p4 }));
}

TEST (GraphPainting, RotatedLayersMapTheHooksPixelsOntoTheArea)
{
    PaintRecordingGraph pan (1, 1, true);
    pan.restartFade();
    // One white pixel at (2, 3) in the hook's own coordinates.
    pan.streamPainter = [] (juce::Graphics& g) {
        g.setColour (juce::Colours::white);
        g.fillRect (2, 3, 1, 1);
    };
    pan.paintToImage(); // lets the fade veil go
    for (int i = 0; i < 6; ++i)
        pan.paintToImage();
    const auto image = pan.paintToImage();
    const auto plot = pan.getAreas().plotA;
    const int w = plot.getWidth(), h = plot.getHeight();

    // The hook's pixel lands 4 px left of the plot's right edge and 2 px above its bottom edge.
    EXPECT_EQ (image.getPixelAt (plot.getX() + w - 4, plot.getY() + h - 2), juce::Colours::white);
    int lit = 0;
    for (int y = plot.getY(); y < plot.getBottom(); ++y)
        for (int x = plot.getX(); x < plot.getRight(); ++x)
            lit += image.getPixelAt (x, y) == juce::Colours::white ? 1 : 0;
    // Only one white pixel in the whole plot, so the mapping neither spreads the hook's pixel nor
    // draws it twice.
    EXPECT_EQ (lit, 1);
}

TEST (GraphPainting, FadeVeilHalvesEachPaintAndIsGoneFromTheSixth)
{
    PaintRecordingGraph graph (0, 0, false);
    graph.restartFade();
    std::vector<int> alphas;
    for (int i = 0; i < 7; ++i)
    {
        juce::Image image (juce::Image::ARGB, graph.getWidth(), graph.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        // paintOverChildren alone draws the veil, and (400, 200) lies inside the plot.
        graph.paintOverChildren (g);
        alphas.push_back (image.getPixelAt (400, 200).getAlpha());
    }
    // The alpha halves with each paint, 255 giving 128 after rounding, then 64, 32 and 16. It
    // drops to 0 at the sixth paint instead of going on to 8.
    EXPECT_EQ (alphas, (std::vector<int> { 255, 128, 64, 32, 16, 0, 0 }));
}

TEST (GraphPainting, GridLinesOnlyStrictlyInsideThePlotAndTheMessageBoxInItsPlace)
{
    PaintRecordingGraph graph (0, 0, false);
    // Three major frequency labels: at both plot edges and in the middle.
    graph.labelSource = [] (const std::string& name, SGraphLabelList& list) {
        if (name != "frequency A")
            return;
        for (float position : { 0.0f, 0.5f, 1.0f })
        {
            SGraphLabel label;
            label.position = position;
            label.isMajor = true;
            list.labels.add (label);
        }
    };
    const auto plot = graph.getAreas().plotA;
    const auto background = graph.style().background;
    graph.paintToImage(); // lets the fade veil go
    for (int i = 0; i < 5; ++i)
        graph.paintToImage();
    const auto image = graph.paintToImage();
    const int y = plot.getCentreY();
    // The lines at positions 0 and 1 would fall on the plot's first and last columns, and neither
    // is drawn; only the middle line changes a pixel.
    EXPECT_EQ (image.getPixelAt (plot.getX(), y), background);
    EXPECT_NE (image.getPixelAt (plot.getX() + plot.getWidth() / 2, y), background);
    EXPECT_EQ (image.getPixelAt (plot.getRight(), y), background);
    EXPECT_EQ (image.getPixelAt (plot.getRight() - 1, y), background);

    // Layout 4 without B: the message box only, at (100, (H - 45) / 2, W - 200, 45).
    graph.setLayout (4);
    graph.hasB = false;
    graph.setMessageText ("Please select Peak or Average to enable visuals!");
    graph.setMessageVisible (true);
    const auto boxed = graph.paintToImage();
    // (400 - 45) / 2 is 177 in integer division. The box therefore covers rows 177 to 221 and
    // columns 100 to 811, so 176, 223, 99 and 813 lie outside it and 178, 220 and 101 inside.
    const int top = (400 - 45) / 2;
    EXPECT_EQ (boxed.getPixelAt (456, top - 1), background);
    EXPECT_NE (boxed.getPixelAt (456, top + 1), background);
    EXPECT_NE (boxed.getPixelAt (456, top + 43), background);
    EXPECT_EQ (boxed.getPixelAt (456, top + 46), background);
    EXPECT_EQ (boxed.getPixelAt (99, top + 22), background);
    EXPECT_NE (boxed.getPixelAt (101, top + 22), background);
    EXPECT_EQ (boxed.getPixelAt (912 - 99, top + 22), background);
    // The box replaces the grid and the axes, not only the curves.
    EXPECT_EQ (boxed.getPixelAt (plot.getX() + plot.getWidth() / 2, 20), background); // no grid, no axes
}

TEST (GraphPainting, HoverReadoutGoesToBothSplitPlotsWithTheirFlags)
{
    PaintRecordingGraph graph (0, 0, false);
    graph.hoverReadoutEnabled = true;
    graph.setLayout (3);
    const auto a = graph.getAreas().plotA, b = graph.getAreas().plotB;
    const auto aText = paintAreaText (a), bText = paintAreaText (b);

    // Each call places the pointer, paints once and returns that paint's readouts.
    auto readoutsAt = [&graph] (juce::Point<int> pointer) {
        graph.readouts.clear();
        graph.pointer = pointer;
        graph.paintToImage();
        return graph.readouts;
    };
    using Calls = std::vector<std::string>;

    // The pointer is moved by (-10, -10) before it is placed.
    EXPECT_EQ (readoutsAt (a.getPosition() + juce::Point<int> (60, 40)),
               (Calls { "readout0 @" + aText + " (50,30) in first", "readout0 @" + bText + " (50,30) out second" }));
    EXPECT_EQ (readoutsAt (b.getPosition() + juce::Point<int> (60, 40)),
               (Calls { "readout0 @" + aText + " (50,30) out first", "readout0 @" + bText + " (50,30) in second" }));
    // b + (5, 5) - (10, 10) lies 5 px above plot B, in the frequency strip between the plots.
    EXPECT_TRUE (readoutsAt (b.getPosition() + juce::Point<int> (5, 5)).empty()); // outside both after the offset

    graph.setLayout (1);
    EXPECT_EQ (readoutsAt (a.getPosition() + juce::Point<int> (60, 40)),
               (Calls { "readout0 @" + paintAreaText (graph.getAreas().plotA) + " (50,30) in first" }));

    graph.hoverReadoutEnabled = false;
    // Disabled, not even a pointer inside a plot gives a readout.
    EXPECT_TRUE (readoutsAt (a.getPosition() + juce::Point<int> (60, 40)).empty());
}

TEST (GraphPainting, ReadoutBoxFlipsBelowNearTheTopAndAsideAtTheClipsEdge)
{
    const juce::Rectangle<int> clip (0, 0, 400, 200);
    // The box is the text width plus 10 and the font height plus 10.
    const float tw = 60.0f, fh = 14.0f; // box 70 x 24
    struct Case
    {
        juce::Point<int> point;
        juce::Rectangle<float> box;
    };
    // Above, the box ends 4 px over the point (100 - 28 = 72) and starts 5 px right of it. Below,
    // it starts 5 px under the point. To the left, it starts 5 + 70 px before it (100 - 75 = 25).
    // It stays above while its top is at least 3: point 31 gives 3, point 30 would give 2.
    const Case cases[] = {
        { { 100, 100 }, { 105.0f, 72.0f, 70.0f, 24.0f } }, // above, right of the point
        { { 100, 31 }, { 105.0f, 3.0f, 70.0f, 24.0f } },   // 3 px left above: stays above
        { { 100, 30 }, { 25.0f, 35.0f, 70.0f, 24.0f } },   // below and left of the point
        { { 60, 10 }, { 65.0f, 15.0f, 70.0f, 24.0f } },    // below; left would start under 3 px
        { { 340, 100 }, { 265.0f, 72.0f, 70.0f, 24.0f } }, // would pass the right edge: left of the point
    };
    for (const auto& c : cases)
        EXPECT_EQ (CAnalysisGraph::readoutBoxBounds (c.point, clip, tw, fh), c.box) << c.point.toString();

    // Kept inside the clip when neither side has room.
    EXPECT_EQ (CAnalysisGraph::readoutBoxBounds ({ 30, 100 }, { 0, 0, 100, 200 }, tw, fh).getX(), 0.0f);
}

TEST (GraphPainting, CrosshairSplitsTheArmsOnTheSideOfItsCase)
{
    PaintRecordingGraph graph (0, 0, false);
    const auto nearAlpha = graph.style().crosshairNear.getAlpha(), farAlpha = graph.style().crosshairFar.getAlpha();

    // The alpha 20 px from the point up, down, left and right.
    auto armsAt = [&graph] (bool second, bool arrangement) {
        juce::Image image (juce::Image::ARGB, 200, 200, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        // Drawn alone into a blank image, so every alpha read comes from the crosshair.
        graph.drawCrosshair (g, { 100, 100 }, second, arrangement);
        return std::vector<int> { image.getPixelAt (100, 80).getAlpha(), image.getPixelAt (100, 120).getAlpha(),
                                  image.getPixelAt (80, 100).getAlpha(), image.getPixelAt (120, 100).getAlpha(),
                                  image.getPixelAt (100, 95).getAlpha(), image.getPixelAt (100, 100).getAlpha() };
    };
    // For the first plot, the near arms point up and left whatever the arrangement. For the
    // second, arrangement false puts the near vertical arm below, and true puts the near
    // horizontal arm to the right. 5 px above the point is near in every case, and the point
    // itself stays empty.
    const int n = nearAlpha, f = farAlpha;
    //                                          up down left right, near part, gap
    EXPECT_EQ (armsAt (false, false), (std::vector<int> { n, f, n, f, n, 0 }));
    EXPECT_EQ (armsAt (false, true), (std::vector<int> { n, f, n, f, n, 0 }));
    EXPECT_EQ (armsAt (true, false), (std::vector<int> { f, n, n, f, n, 0 }));
    EXPECT_EQ (armsAt (true, true), (std::vector<int> { n, f, f, n, n, 0 }));
}

// Labels for the layout functions, each with its value shown.
SGraphLabelList labelListOf (const std::vector<std::pair<float, double>>& positionsAndValues, bool twoRows = false)
{
    // Each label has showValue set, so the placement functions have a text to measure.
    SGraphLabelList list;
    list.twoRows = twoRows;
    for (const auto& [position, value] : positionsAndValues)
    {
        SGraphLabel label;
        label.position = position;
        label.value = value;
        label.showValue = true;
        list.labels.add (label);
    }
    return list;
}

// The indices in placed order show which input labels survived and in what order.
std::vector<int> placedIndices (const std::vector<SPlacedGraphLabel>& placed)
{
    std::vector<int> out;
    for (const auto& p : placed)
        out.push_back (p.index);
    return out;
}

TEST (GraphLabelLayout, BottomStripThinsToTheSmallestStepThatLeavesEightPixels)
{
    const juce::Font font (11.0f);
    const float tw = font.getStringWidthFloat ("100");
    std::vector<SPlacedGraphLabel> placed;

    // "100" every d px: step s fits when s x d leaves 8 px between the texts.
    for (int s : { 1, 2, 3 })
    {
        // Step s puts kept labels tw + 8.5 px apart, start to start, which leaves 8.5 px between
        // texts. The next smaller step, s - 1, leaves (s - 1) x d - tw, which is under 8 px for s
        // 2 and 3.
        const float d = (tw + 8.5f) / (float) s;
        std::vector<std::pair<float, double>> labels;
        for (int i = 0; i < 12; ++i)
            labels.push_back ({ (40.0f + (float) i * d) / 600.0f, 100.0 });
        placeBottomStripLabelsInOneRow (labelListOf (labels), 600, font, placed);
        std::vector<int> expected;
        for (int i = 0; i < 12; i += s)
            expected.push_back (i);
        EXPECT_EQ (placedIndices (placed), expected) << s;
    }

    // A text that would pass the right edge is moved back inside.
    placeBottomStripLabelsInOneRow (labelListOf ({ { 1.0f, 20000.0 } }), 300, font, placed);
    ASSERT_EQ (placed.size(), 1u);
    EXPECT_FLOAT_EQ (placed[0].left + placed[0].width, 300.0f);
    EXPECT_EQ (placed[0].text, "20k");
}

TEST (GraphLabelLayout, TwoRowsAlternateAndDropALabelThatDoesNotFitItsRow)
{
    const juce::Font font (11.0f);
    const float tw = font.getStringWidthFloat ("100");
    std::vector<SPlacedGraphLabel> placed;
    const float d = tw / 2.0f + 3.0f; // label 2 starts 6 px after label 0 ends
    // Labels 0, 1 take rows 0 and 1; label 2 is too close to label 0 in row 0 and is dropped;
    // label 3 tries row 0 again and fits.
    const auto list = labelListOf ({ { (50.0f) / 500.0f, 100 }, { (50.0f + d) / 500.0f, 100 }, { (50.0f + 2 * d) / 500.0f, 100 }, { (50.0f + tw + 9.0f) / 500.0f, 100 } }, true);
    // twoRows is set in the list, and the two-row function alternates rows from label 0 on.
    placeBottomStripLabelsInTwoRows (list, 500, font, placed);
    // 6 px between texts in the same row is too little, and 9 px is enough.
    ASSERT_EQ (placedIndices (placed), (std::vector<int> { 0, 1, 3 }));
    EXPECT_EQ (placed[0].row, 0);
    EXPECT_EQ (placed[1].row, 1);
    EXPECT_EQ (placed[2].row, 0);
}

TEST (GraphLabelLayout, RightStripSkipsOverlapsAndMakesRoomForAPriorityLabel)
{
    std::vector<SPlacedGraphLabel> placed;
    const float fh = 9.9f;
    // h 100: labels 5 px apart overlap; the second of each close pair is skipped.
    placeRightStripLabels (labelListOf ({ { 0.1f, -50 }, { 0.15f, -45 }, { 0.3f, -30 }, { 0.5f, 0 } }), 100, 5, fh, placed);
    // At length 100 the labels sit at 10, 15, 30 and 50 px, so only label 1 falls within the font
    // height of a kept label.
    EXPECT_EQ (placedIndices (placed), (std::vector<int> { 0, 2, 3 }));

    // A label directly below a priority label it would overlap gives way to it.
    auto list = labelListOf ({ { 0.1f, -50 }, { 0.3f, -30 }, { 0.35f, -25 }, { 0.7f, 20 } });
    list.labels[2].priority = true;
    // Label 2 at 35 px overlaps label 1 at 30 px. Label 1 is the one dropped, even though it comes
    // first.
    placeRightStripLabels (list, 100, 5, fh, placed);
    EXPECT_EQ (placedIndices (placed), (std::vector<int> { 0, 2, 3 }));
    // placed[1] is label 2, which keeps its priority flag.
    EXPECT_TRUE (placed[1].priority);
}

// The grid list comes as 20, 50, 30, 40, ..., 100, 200, 500, ...: thinned along the axis, the
// decades stay on the spectrum's bottom strip and the stereo image's right strip, without overlaps.
TEST (GraphLabelLayout, FrequencyAxesKeepTheirDecades)
{
    const auto grid = createLogFrequencyGrid();
    const CValueList<double> none;
    const juce::Font font (11.0f);
    const float fh = font.getHeight() * 0.9f;
    const struct
    {
        double low, high;
        bool bottom;
        int length;
    } cases[] = {
        { 20, 20000, true, 850 },
        { 10, 22050, true, 850 },
        { 10, 22050, true, 600 },
        { 20, 20000, true, 420 },
        { 10, 22050, false, 340 },
        { 20, 20000, false, 340 },
        { 20, 20000, false, 160 },
    };
    std::vector<SPlacedGraphLabel> placed;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.bottom ? "bottom " : "right ") + std::to_string (c.length) + " px, " + std::to_string ((int) c.low)
                      + " .. " + std::to_string ((int) c.high) + " Hz");
        CValueList<SGraphGridLine> lines;
        // No extra lines are added to the log grid, and only the span of each case is kept before
        // the lines become labels.
        CSpectralBandSets::fillGridLines (lines, grid, none, c.low, c.high);
        SGraphLabelList list;
        buildGridListLabels (list, lines);
        if (c.bottom)
            placeBottomStripLabelsInOneRow (list, c.length, font, placed);
        else
            placeRightStripLabels (list, c.length, 5, fh, placed);

        juce::StringArray texts;
        for (const auto& p : placed)
            texts.add (p.text);
        for (const auto* decade : { "100", "1k", "10k" })
            EXPECT_TRUE (texts.contains (decade)) << decade << " missing from " << texts.joinIntoString (" ");
        // Keeping the decades is not enough: at least six labels must remain even on the 160 px
        // strip.
        EXPECT_GE (texts.size(), 6) << texts.joinIntoString (" ");

        // Bottom labels run left to right and must be 8 px apart. Right strip labels run upward,
        // so each must end above the previous one's top, within half a pixel.
        for (size_t k = 1; k < placed.size(); ++k)
        {
            if (c.bottom)
                EXPECT_GE (placed[k].left, placed[k - 1].left + placed[k - 1].width + 8.0f) << placed[k].text;
            else
                EXPECT_LE (placed[k].top + fh, (float) placed[k - 1].top + 0.5f) << placed[k].text;
        }
    }
}

TEST (GraphPainting, PriorityLabelsTakeTheirColour)
{
    PaintRecordingGraph graph (0, 0, false);
    graph.labelSource = [] (const std::string& name, SGraphLabelList& list) {
        if (name != "value A")
            return;
        SGraphLabel label;
        label.position = 0.5f;
        label.value = -12;
        label.showValue = true;
        label.priority = true;
        list.labels.add (label);
    };
    // Several paints let the fade veil go before the image that is searched.
    graph.paintToImage();
    for (int i = 0; i < 5; ++i)
        graph.paintToImage();
    const auto image = graph.paintToImage();
    const auto strip = graph.getAreas().rightStripA;
    const auto priority = graph.style().priorityLabelText;
    bool found = false;
    // The search covers the right strip and 10 px past its right edge, and needs one pixel in
    // exactly the priority colour.
    for (int y = strip.getY(); y < strip.getBottom() && ! found; ++y)
        for (int x = strip.getX(); x < strip.getRight() + 10 && ! found; ++x)
            found = image.getPixelAt (x, y) == priority;
    EXPECT_TRUE (found);
}
} // namespace graph_painting_test
