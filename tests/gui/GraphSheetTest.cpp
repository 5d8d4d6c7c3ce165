/*
 * Draws four analysis graphs from data the test supplies and checks pixels in the result, then
 * checks that a hover readout is held back while an isolation overlay edge is under the pointer.
 * SheetGraph passes its label and drawing hooks on to std::function members, so each test fills in
 * only what it needs, and an empty hook adds or draws nothing. DrawerSheet builds all its data
 * once in its constructor. Its stream lambdas read that data from the sheet at paint time.
 * Snapshots at each UI scale are written to disk and probed in sheet coordinates.
 */
#include "gui/GuiHarness.h"

#include "analysis/GraphTestSupport.h"

#include <cmath>
#include <functional>

using namespace zanalysis;

namespace graph_sheet_test
{
// A graph whose stream and legend layers and axis labels come from the test.
struct SheetGraph : StubAnalysisGraph
{
    // Every sheet graph starts with isolation bands from 100 Hz to 1000 Hz; the overlay test later
    // replaces them with 200 .. 2000 Hz.
    SheetGraph (int legendPosition, bool legend) : StubAnalysisGraph (0, legendPosition, legend, true)
    {
        setIsolationBands (100.0f, 1000.0f, true, true, true);
    }

    void getValueAxisLabelsA (SGraphLabelList& l) override
    {
        if (valueLabels) valueLabels (l);
    }
    void getFrequencyAxisLabelsA (SGraphLabelList& l) override
    {
        if (frequencyLabels) frequencyLabels (l);
    }
    // The bipolar flag chooses between the two plot background fills.
    void drawPlotBackground (juce::Graphics& g) override { bipolar ? fillBipolarPlotBackground (g) : fillPlotBackground (g); }
    void drawStreamA (juce::Graphics& g, int) override
    {
        if (stream) stream (*this, g);
    }
    void drawLegendA (juce::Graphics& g, int) override
    {
        if (legend) legend (*this, g);
    }
    // Counts each readout the graph asks to draw, so a test can tell whether a paint showed one;
    // nothing is actually drawn.
    void drawHoverReadout (juce::Graphics&, int, juce::Point<int>, bool, bool) override { ++readouts; }
    // The graph takes its pointer position from this field, so tests place the hover without
    // moving a real mouse.
    juce::Point<int> getPointerPosition() override { return pointer; }

    bool bipolar = false;
    int readouts = 0;
    juce::Point<int> pointer;
    // Empty hooks leave the label list as it was handed in and draw nothing.
    std::function<void (SGraphLabelList&)> valueLabels, frequencyLabels;
    std::function<void (SheetGraph&, juce::Graphics&)> stream, legend;
};

// Ten major labels from 20 Hz to 20000 Hz on a log axis spanning a factor of 1000, with position =
// log2(hz / 20) / log2(1000). That puts 20 Hz at 0, 20000 Hz at 1 and 200 Hz at 1/3, the same spot
// the overlay test aims at.
void frequencyLabelsOf (SGraphLabelList& list)
{
    list.clear();
    for (double hz : { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
    {
        SGraphLabel label;
        label.position = (float) (std::log2 (hz / 20.0) / std::log2 (1000.0));
        label.value = hz;
        label.decimals = 1;
        label.showValue = label.isMajor = true;
        list.labels.add (label);
    }
}

// Samples shape over x = 0 .. 1 into one row of n points placed at 20 * 1000^x Hz, which is 20 Hz
// at the first point and 20000 Hz at the last; each point carries v - 0.2 and v. n must be at
// least 2, or i / (n - 1) divides by zero.
CArrayGeneric<SValueRangeWithFreq> sheetCurve (int n, const std::function<double (double)>& shape)
{
    CArrayGeneric<SValueRangeWithFreq> curve;
    curve.setSize (1, n);
    for (int i = 0; i < n; ++i)
    {
        const double v = shape ((double) i / (double) (n - 1));
        curve.getRow (0)[i] = { v - 0.2, v, 20.0 * std::pow (1000.0, (double) i / (double) (n - 1)) };
    }
    return curve;
}

// Four graphs in a 912 x 400 sheet: spectrum curves, band bars, a bipolar curve with its legend
// meter and band meters, and a loudness history with target, emphasis and silence.
struct DrawerSheet : juce::Component
{
    // Only bipolar is built with its legend flag on, matching the one graph given a legend hook.
    DrawerSheet() : curves (0, false), bars (0, false), bipolar (0, true), history (0, false)
    {
        for (auto* graph : { &curves, &bars, &bipolar, &history })
        {
            addAndMakeVisible (*graph);
            graph->frequencyLabels = frequencyLabelsOf;
        }
        setSize (912, 400);

        const std::vector<double> decibels { 12, 6, 3, 1, 0.5 };
        // The step lists are captured by copy because the label hooks run at paint time, after
        // these locals are gone. Curves and bars share a -96 .. 0 axis, the history uses -48 .. 0
        // and the bipolar graph -1 .. 1.
        auto decibelLabels = [decibels] (SGraphLabelList& l) { buildStepLabels (l, { -96, 0 }, decibels, "", 8, false, false); };
        curves.valueLabels = bars.valueLabels = decibelLabels;
        history.valueLabels = [decibels] (SGraphLabelList& l) { buildStepLabels (l, { -48, 0 }, decibels, "", 8, false, false); };
        const std::vector<double> fine { 1, 0.5, 0.1 };
        bipolar.valueLabels = [fine] (SGraphLabelList& l) { buildStepLabels (l, { -1, 1 }, fine, "", 4, false, false); };
        bipolar.bipolar = true;

        // Both curves fall 40 dB across the axis, with a narrow bump at x = 0.44, about 418 Hz (20
        // * 1000^0.44). Away from the bump the average lies 15 dB under the peak.
        peak = sheetCurve (200, [] (double x) { return -30.0 - 40.0 * x + 18.0 * std::exp (-std::pow ((x - 0.44) * 30.0, 2.0)); });
        average = sheetCurve (200, [] (double x) { return -45.0 - 40.0 * x + 12.0 * std::exp (-std::pow ((x - 0.44) * 30.0, 2.0)); });
        // The peak fill goes down first, then the average's fill and line, and the peak line last
        // so it stays on top of the average fill.
        curves.stream = [this] (SheetGraph& g_, juce::Graphics& g) {
            const auto& s = g_.styleA();
            g_.drawCurve (g, peak, { -96, 0 }, s.spectrumPeakFill, juce::Colours::transparentBlack, 0.0f);
            g_.drawCurve (g, average, { -96, 0 }, s.spectrumAverageFill, s.spectrumAverageLine, s.spectrumAverageLineWidth);
            g_.drawCurve (g, peak, { -96, 0 }, juce::Colours::transparentBlack, s.spectrumPeakLine, s.spectrumPeakLineWidth);
        };

        bandBars.setSize (1, 10);
        // Ten bars, each covering a tenth of the width; bar 0 sits at -20 and later bars drop 5 dB
        // a step, with a sine wobble of up to 10 dB.
        for (int i = 0; i < 10; ++i)
        {
            auto& bar = bandBars.getRow (0)[i];
            bar.value = -20.0 - 5.0 * i - 10.0 * std::sin (i);
            bar.lowerPosition = i / 10.0;
            bar.upperPosition = (i + 1) / 10.0;
        }
        bars.stream = [this] (SheetGraph& g_, juce::Graphics& g) {
            const auto& s = g_.styleA();
            g_.drawBars (g, bandBars, { -96, 0 }, false, s.spectrumPeakBar, 0.0f, 0.38f);
            g_.drawBars (g, bandBars, { -96, 0 }, true, s.spectrumHoldLine, 0.0f, 0.38f);
            g_.drawBars (g, bandBars, { -90, 0 }, false, juce::Colour (0xff95613au), 0.38f, 1.0f);
        };

        // The average runs from 0.8 at x = 0 down to -0.4 at x = 1.
        bipolarAverage = sheetCurve (100, [] (double x) { return 0.8 - 1.2 * x * x; });
        bipolarLow.setSize (1, 100);
        bipolarHigh.setSize (1, 100);
        for (int i = 0; i < 100; ++i)
        {
            // The band is centred about 0.1 below the average. At x = 0, v = 0.7 gives 0.45 ..
            // 1.0, where the upper edge is clamped to the axis top of 1.0.
            const double v = bipolarAverage.getRow (0)[i].maximum - 0.1;
            bipolarLow.getRow (0)[i] = { v - 0.25, 0.0 };
            bipolarHigh.getRow (0)[i] = { std::min (1.0, v + 0.3), 0.0 };
        }
        bipolar.stream = [this] (SheetGraph& g_, juce::Graphics& g) {
            const auto& s = g_.styleA();
            g_.drawBipolarCurve (g, bipolarAverage, bipolarLow, bipolarHigh, { -1, 1 }, s.correlationAverageLine,
                                 s.averageLineWidth, s.correlationRangeFill, 1.0f);
        };
        bipolar.legend = [] (SheetGraph& g_, juce::Graphics& g) {
            g_.drawLegendMeter (g, 0.6, 0.2, 0.9, { -1, 1 }, g_.styleA().correlationAverageLine,
                                g_.styleA().correlationRangeBar, true);
        };

        loudness.setSize (1, 400);
        for (int i = 0; i < 400; ++i)
        {
            // Samples 251 .. 299 are set to -120, far below the -48 axis floor, and form the
            // silent stretch the test looks for as shading. The rest swing between about -37 and
            // -15 around -26, each paired with a value 2 higher.
            const bool silent = i > 250 && i < 300;
            const double v = silent ? -120.0 : -26.0 + 8.0 * std::sin (i * 0.05) + 3.0 * std::sin (i * 0.31);
            loudness.getRow (0)[i] = { v, v + 2.0 };
        }
        history.stream = [this] (SheetGraph& g_, juce::Graphics& g) {
            const auto& s = g_.styleA();
            // The shading goes down first so the history line and the -23 target line paint over
            // it.
            g_.drawSilenceShading (g, loudness, 400);
            g_.drawHistoryAboveTarget (g, loudness, { -48, 0 }, s.shortTermLine, s.shortTermLineWidth, 400,
                                       s.shortTermFillAlpha, -23.0);
            g_.drawTargetLine (g, { -48, 0 }, -23.0);
        };
    }

    // Halves the height, then halves each row. Curves lands at (0, 0), bars at (456, 0), bipolar
    // at (0, 200) and history at (456, 200), each 456 x 200.
    void resized() override
    {
        auto area = getLocalBounds();
        auto top = area.removeFromTop (area.getHeight() / 2);
        curves.setBounds (top.removeFromLeft (top.getWidth() / 2));
        bars.setBounds (top);
        bipolar.setBounds (area.removeFromLeft (area.getWidth() / 2));
        history.setBounds (area);
    }

    SheetGraph curves, bars, bipolar, history;
    CArrayGeneric<SValueRangeWithFreq> peak, average, bipolarAverage;
    CArrayGeneric<SGraphHistogramBarDB> bandBars;
    CArrayGeneric<SValueWithFreq> bipolarLow, bipolarHigh;
    CArrayGeneric<SValueMinMax> loudness;
};

TEST (GraphSheet, DrawersAtTheFourUiScales)
{
    DrawerSheet sheet;
    for (int i = 0; i < 6; ++i)
        korvix::gui::snapshot (sheet); // lets the fade veils go

    // Each UI scale writes its own PNG named after the scale and checks colours in logical sheet
    // coordinates, which areaContains multiplies by the factor.
    for (const auto& scale : korvix::gui::uiScaleCases)
    {
        const auto image = korvix::gui::snapshot (sheet, scale.factor);
        korvix::gui::writeSnapshot (image, juce::String ("graph-drawers-") + scale.name);

        // The peak fill under the spectrum curve, the hold line's colour over the bars, the
        // silence shading and the target line's colour in the history.
        const auto& s = sheet.curves.styleA();
        // Curves sits at the sheet origin, so its plot area is already in sheet coordinates.
        const auto curvePlot = sheet.curves.getAreas().plotA.toFloat();
        EXPECT_TRUE (korvix::gui::areaContains (image, curvePlot.withHeight (curvePlot.getHeight() / 2.0f), s.spectrumPeakFill, scale.factor, 3));
        // The other graphs report plot areas in their own coordinates, so each is shifted by the
        // graph's position into the sheet.
        const auto barsPlot = sheet.bars.getAreas().plotA.toFloat() + sheet.bars.getPosition().toFloat();
        EXPECT_TRUE (korvix::gui::areaContains (image, barsPlot, s.spectrumHoldLine, scale.factor, 3));
        const auto historyPlot = sheet.history.getAreas().plotA.toFloat() + sheet.history.getPosition().toFloat();
        EXPECT_TRUE (korvix::gui::areaContains (image, historyPlot, juce::Colour (0xff3c3c3cu), scale.factor, 10)) << "silence";
        // With 0 at the top of a 48-unit span, -23 lies 23/48 of the plot height down. A strip 40
        // wide and 3 high around that point is searched with a loose per-channel tolerance of 40.
        const float targetY = historyPlot.getY() + historyPlot.getHeight() * 23.0f / 48.0f;
        EXPECT_TRUE (korvix::gui::areaContains (image, { historyPlot.getX(), targetY - 1.0f, 40.0f, 3.0f },
                                                juce::Colour (0xff912828u), scale.factor, 40))
            << "target";
    }
}

TEST (GraphSheet, AnOverlayEdgeUnderThePointerKeepsTheReadoutAway)
{
    SheetGraph graph (0, false);
    graph.setSize (912, 400);
    graph.hoverReadoutEnabled = true;
    graph.enableIsolationEditing();
    graph.setIsolationBands (200.0f, 2000.0f, false, true, false);
    auto& overlay = *graph.getFirstIsolationOverlay();
    overlay.setFrequencyRange ({ 20.0, 20000.0 });
    // A zero grab tolerance would leave no pointer position that counts as being on an edge.
    ASSERT_GT (overlay.getGrabTolerance(), 0.0f);

    const auto plot = graph.getAreas().plotA;
    // The pointer sits inside the plot, so the first paint draws one readout.
    graph.pointer = plot.getPosition() + juce::Point<int> (400, 100);
    korvix::gui::snapshot (graph);
    EXPECT_EQ (graph.readouts, 1);

    // 200 Hz lies a third up 20 .. 20000 Hz.
    const juce::Point<float> onEdge ((float) overlay.getWidth() / 3.0f, 50.0f);
    // The event is built by hand in overlay coordinates and fed straight to the overlay's handler.
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent move (source, onEdge, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &overlay, &overlay,
                                 juce::Time::getCurrentTime(), onEdge, juce::Time::getCurrentTime(), 0, false);
    overlay.mouseMove (move);
    // The move must have taken hold of the 200 Hz edge; the next paint then leaves the readout
    // count at 1.
    ASSERT_TRUE (overlay.getEdge (0).active);
    korvix::gui::snapshot (graph);
    EXPECT_EQ (graph.readouts, 1);

    // Leaving the overlay releases the edge, and the readout comes back as the second one counted.
    overlay.mouseExit (move);
    korvix::gui::snapshot (graph);
    EXPECT_EQ (graph.readouts, 2);
}
} // namespace graph_sheet_test
