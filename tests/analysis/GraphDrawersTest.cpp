#include <gtest/gtest.h>

#include "analysis/GraphTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace zanalysis;

namespace graph_drawers_test
{
// A graph without data whose drawers the tests call directly.
struct DrawerGraph : StubAnalysisGraph
{
    DrawerGraph() : StubAnalysisGraph (0, 0, false, false) {}
};

// Swallows the timing lines of the timed drawers and keeps them for the tests that read them.
struct DrawerTestLogger : juce::Logger
{
    DrawerTestLogger() { juce::Logger::setCurrentLogger (this); }
    ~DrawerTestLogger() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

// A software renderer that also keeps the bounds of everything it is asked to fill, in the
// drawer's own coordinates.
struct DrawerBoundsRenderer : juce::LowLevelGraphicsSoftwareRenderer
{
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        drawn.push_back (r.toFloat());
        LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
    }
    void fillRect (const juce::Rectangle<float>& r) override
    {
        drawn.push_back (r);
        LowLevelGraphicsSoftwareRenderer::fillRect (r);
    }
    void fillRectList (const juce::RectangleList<float>& list) override
    {
        drawn.push_back (list.getBounds());
        LowLevelGraphicsSoftwareRenderer::fillRectList (list);
    }
    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        drawn.push_back (path.getBoundsTransformed (t));
        LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
    }

    std::vector<juce::Rectangle<float>> drawn;
};

// The plot is drawn the way a hook sees it: an image with a 20 px frame, the clip reduced to the
// plot and the origin at its corner, so anything drawn outside the plot would show in the frame.
constexpr int drawerFrame = 20;

juce::Image renderDrawerPlot (int width, int height, const std::function<void (DrawerGraph&, juce::Graphics&)>& draw)
{
    DrawerTestLogger logger;
    DrawerGraph graph;
    juce::Image image (juce::Image::ARGB, width + 2 * drawerFrame, height + 2 * drawerFrame, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.reduceClipRegion (drawerFrame, drawerFrame, width, height);
    g.setOrigin (drawerFrame, drawerFrame);
    draw (graph, g);
    return image;
}

// The pixel at (x, y) of the plot.
juce::Colour plotPixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x + drawerFrame, y + drawerFrame);
}

bool plotRowLit (const juce::Image& image, int y, int x0, int x1)
{
    for (int x = x0; x < x1; ++x)
        if (plotPixel (image, x, y).getAlpha() > 0)
            return true;
    return false;
}

int litPixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return count;
}

CArrayGeneric<SValueRangeWithFreq> curveOf (const std::vector<double>& values)
{
    CArrayGeneric<SValueRangeWithFreq> curve;
    curve.setSize (1, (int) values.size());
    for (size_t i = 0; i < values.size(); ++i)
        curve.getRow (0)[i] = { values[i] - 1.0, values[i], 100.0 * (double) (i + 1) };
    return curve;
}

CArrayGeneric<SValueMinMax> pairsOf (const std::vector<std::pair<double, double>>& values)
{
    CArrayGeneric<SValueMinMax> pairs;
    pairs.setSize (1, (int) values.size());
    for (size_t i = 0; i < values.size(); ++i)
        pairs.getRow (0)[i] = { values[i].first, values[i].second };
    return pairs;
}

CArrayGeneric<SGraphHistogramBarDB> barsOf (const std::vector<SGraphHistogramBarDB>& values)
{
    CArrayGeneric<SGraphHistogramBarDB> bars;
    bars.setSize (1, (int) values.size());
    for (size_t i = 0; i < values.size(); ++i)
        bars.getRow (0)[i] = values[i];
    return bars;
}

SGraphHistogramBarDB dbBar (double value, double left, double right)
{
    SGraphHistogramBarDB bar;
    bar.value = value;
    bar.lowerPosition = left;
    bar.upperPosition = right;
    return bar;
}

CArrayGeneric<SGraphHistogramBarBipolar> bipolarBarsOf (const std::vector<double>& values)
{
    CArrayGeneric<SGraphHistogramBarBipolar> bars;
    bars.setSize (1, (int) values.size());
    for (size_t i = 0; i < values.size(); ++i)
    {
        auto& bar = bars.getRow (0)[i];
        bar.value = values[i];
        bar.lowerPosition = (double) i / (double) values.size();
        bar.upperPosition = (double) (i + 1) / (double) values.size();
    }
    return bars;
}

CArrayGeneric<SValueWithFreq> valuesWithFreqOf (const std::vector<double>& values)
{
    CArrayGeneric<SValueWithFreq> out;
    out.setSize (1, (int) values.size());
    for (size_t i = 0; i < values.size(); ++i)
        out.getRow (0)[i] = { values[i], 100.0 };
    return out;
}

const juce::Colour white (0xffffffffu);
const juce::Colour red (0xffff0000u);
const juce::Colour green (0xff00ff00u);

TEST (GraphDrawers, CurveLeavingThroughTheTopDrawsNothingAlongTheTopRow)
{
    // 10 points, 20 px each, on 0..100 over 100 px: points 3..6 lie far above the plot.
    const auto curve = curveOf ({ 50, 60, 80, 400, 500, 500, 400, 80, 60, 50 });
    const auto image = renderDrawerPlot (200, 100, [&] (DrawerGraph& graph, juce::Graphics& g) { graph.drawCurve (g, curve, { 0, 100 }, juce::Colours::transparentBlack, white, 1.5f); });

    // The path climbs out near x 50 and comes back from 10 px above at x 120 (point 7 less one width).
    for (int y = 0; y < 3; ++y)
        EXPECT_FALSE (plotRowLit (image, y, 65, 118)) << "row " << y;
    EXPECT_TRUE (plotRowLit (image, 20, 40, 60));   // the climb out
    EXPECT_TRUE (plotRowLit (image, 20, 125, 145)); // the way back in
}

TEST (GraphDrawers, CurveDrawsFillOnlyOrStrokeOnly)
{
    const auto curve = curveOf ({ 50, 50, 50, 50, 50 });
    const SValueRange range { 0, 100 };

    const auto strokeOnly = renderDrawerPlot (100, 100, [&] (DrawerGraph& graph, juce::Graphics& g) { graph.drawCurve (g, curve, range, red.withAlpha ((juce::uint8) 0), white, 2.0f); });
    EXPECT_EQ (plotPixel (strokeOnly, 50, 50), white);
    EXPECT_EQ (plotPixel (strokeOnly, 50, 80).getAlpha(), 0);

    const auto fillOnly = renderDrawerPlot (100, 100, [&] (DrawerGraph& graph, juce::Graphics& g) { graph.drawCurve (g, curve, range, red, white, 0.0f); });
    EXPECT_EQ (plotPixel (fillOnly, 50, 80), red);
    EXPECT_EQ (plotPixel (fillOnly, 50, 99), red);
    EXPECT_EQ (plotPixel (fillOnly, 50, 45).getAlpha(), 0);
    EXPECT_FALSE (plotRowLit (fillOnly, 48, 0, 100)); // no white stroke above the fill
}

TEST (GraphDrawers, BarsKeepOnePixelFromTheirSlotEdgesAndShareTheSlotWhenOverlaid)
{
    // Slot 50 .. 100 px of 200: the bar covers 51 .. 99; half way up 0..100 dB over 100 px.
    const auto bars = barsOf ({ dbBar (50, 0.25, 0.5) });
    const SValueRange range { 0, 100 };

    const auto whole = renderDrawerPlot (200, 100, [&] (DrawerGraph& graph, juce::Graphics& g) { graph.drawBars (g, bars, range, false, red, 0.0f, 1.0f); });
    EXPECT_EQ (plotPixel (whole, 50, 80).getAlpha(), 0);
    EXPECT_EQ (plotPixel (whole, 51, 80), red);
    EXPECT_EQ (plotPixel (whole, 98, 80), red);
    EXPECT_EQ (plotPixel (whole, 99, 80).getAlpha(), 0);
    EXPECT_EQ (plotPixel (whole, 75, 49).getAlpha(), 0);
    EXPECT_EQ (plotPixel (whole, 75, 50), red);
    EXPECT_EQ (plotPixel (whole, 75, 99), red);

    // The hold line: 2 px whose top is 1 px above the value's row.
    const auto hold = renderDrawerPlot (200, 100, [&] (DrawerGraph& graph, juce::Graphics& g) { graph.drawBars (g, bars, range, true, white, 0.0f, 1.0f); });
    EXPECT_EQ (plotPixel (hold, 75, 48).getAlpha(), 0);
    EXPECT_EQ (plotPixel (hold, 75, 49), white);
    EXPECT_EQ (plotPixel (hold, 75, 50), white);
    EXPECT_EQ (plotPixel (hold, 75, 51).getAlpha(), 0);

    // Overlaid: [0, 0.38] and [0.38, 1] of the 48 px between the insets meet at x 69.24.
    const auto shared = renderDrawerPlot (200, 100, [&] (DrawerGraph& graph, juce::Graphics& g) {
        graph.drawBars (g, bars, range, false, red, 0.0f, 0.38f);
        graph.drawBars (g, bars, range, false, green, 0.38f, 1.0f);
    });
    EXPECT_EQ (plotPixel (shared, 51, 80), red);
    EXPECT_EQ (plotPixel (shared, 68, 80), red);
    EXPECT_EQ (plotPixel (shared, 70, 80), green);
    EXPECT_EQ (plotPixel (shared, 98, 80), green);
}

TEST (GraphDrawers, SilenceShadingRampsInAndOutOverFiveColumns)
{
    // One point per column; points 10 .. 29 silent.
    std::vector<std::pair<double, double>> values (60, { -20.0, -10.0 });
    for (int i = 10; i < 30; ++i)
        values[(size_t) i] = { -100.0, -95.0 };
    const auto pairs = pairsOf (values);

    DrawerGraph reference;
    const auto silence = reference.style().silenceColour;
    const auto image = renderDrawerPlot (60, 40, [&] (DrawerGraph& graph, juce::Graphics& g) { graph.drawSilenceShading (g, pairs, 60); });

    EXPECT_EQ (plotPixel (image, 9, 20).getAlpha(), 0);
    int previous = 0;
    for (int x = 10; x < 14; ++x)
    {
        const int alpha = plotPixel (image, x, 20).getAlpha();
        EXPECT_GT (alpha, previous) << x;
        EXPECT_LT (alpha, silence.getAlpha()) << x;
        previous = alpha;
    }
    for (int x : { 14, 20, 29 })
        EXPECT_EQ (plotPixel (image, x, 20).getAlpha(), silence.getAlpha()) << x;
    previous = silence.getAlpha();
    for (int x = 30; x < 34; ++x)
    {
        const int alpha = plotPixel (image, x, 20).getAlpha();
        EXPECT_LT (alpha, previous) << x;
        EXPECT_GT (alpha, 0) << x;
        previous = alpha;
    }
    EXPECT_EQ (plotPixel (image, 34, 20).getAlpha(), 0);

    // A silent stretch still open at the end reaches the right edge.
    const auto open = renderDrawerPlot (60, 40, [&] (DrawerGraph& graph, juce::Graphics& g) { graph.drawSilenceShading (g, pairsOf (std::vector<std::pair<double, double>> (30, { -100.0, -100.0 })), 30); });
    EXPECT_EQ (plotPixel (open, 59, 20).getAlpha(), silence.getAlpha());
}

TEST (GraphDrawers, MeterWithEqualValueAndRangeDrawsAOnePixelBox)
{
    // 0.2 on -1..+1 over 100 px lies at row 40; the value line is transparent so the box shows.
    const auto box = juce::Colour (0xff8ecbffu);
    auto boxRows = [] (const juce::Image& image, int x) {
        std::vector<int> rows;
        for (int y = -drawerFrame; y < 100 + drawerFrame; ++y)
            if (plotPixel (image, x, y).getAlpha() > 0)
                rows.push_back (y);
        return rows;
    };

    const auto legend = renderDrawerPlot (20, 100, [&] (DrawerGraph& graph, juce::Graphics& g) { graph.drawLegendMeter (g, 0.2, 0.2, 0.2, { -1, 1 }, juce::Colours::transparentBlack, box, false); });
    EXPECT_EQ (boxRows (legend, 10), std::vector<int> { 40 });
    EXPECT_EQ (plotPixel (legend, 0, 40).getAlpha(), 0); // inset 1 px at each side
    EXPECT_GT (plotPixel (legend, 1, 40).getAlpha(), 0);
    EXPECT_EQ (plotPixel (legend, 19, 40).getAlpha(), 0);

    const auto bars = bipolarBarsOf ({ 0.2 });
    const auto bands = renderDrawerPlot (20, 100, [&] (DrawerGraph& graph, juce::Graphics& g) { graph.drawBandMeters (g, bars, bars, bars, { -1, 1 }, juce::Colours::transparentBlack, box, false); });
    EXPECT_EQ (boxRows (bands, 10), std::vector<int> { 40 });

    // The value line is 2 px, its top 1 px above the value's row.
    const auto line = renderDrawerPlot (20, 100, [&] (DrawerGraph& graph, juce::Graphics& g) { graph.drawLegendMeter (g, 0.2, 0.2, 0.2, { -1, 1 }, white, juce::Colours::transparentBlack, false); });
    EXPECT_EQ (boxRows (line, 10), (std::vector<int> { 39, 40 }));
}

TEST (GraphDrawers, TargetLineOnlyWhenTheTargetLiesInsideThePlot)
{
    // -23 on -64..0 over 128 px lies at row 46; the glow spreads 7.5 px either side.
    const auto inside = renderDrawerPlot (50, 128, [&] (DrawerGraph& graph, juce::Graphics& g) { graph.drawTargetLine (g, { -64, 0 }, -23.0); });
    EXPECT_GE (plotPixel (inside, 25, 46).getAlpha(), 0x80);
    EXPECT_GT (plotPixel (inside, 25, 42).getAlpha(), 0);
    EXPECT_EQ (plotPixel (inside, 25, 30).getAlpha(), 0);

    for (double target : { 1.0, -64.0, -100.0 })
    {
        const auto outside = renderDrawerPlot (50, 128, [&] (DrawerGraph& graph, juce::Graphics& g) { graph.drawTargetLine (g, { -64, 0 }, target); });
        EXPECT_EQ (litPixels (outside), 0) << target;
    }
}

TEST (GraphDrawers, HistoryAboveTargetShadesOnlyTheShareAboveTheTarget)
{
    // 4 points, 25 px each, on -64..0 over 128 px: target -32 at row 64; point 2 at -16 (row 32).
    const auto pairs = pairsOf ({ { -40, -40 }, { -40, -40 }, { -16, -16 }, { -48, -48 } });
    DrawerGraph reference;
    const auto overTarget = reference.style().overTargetColour;
    const auto image = renderDrawerPlot (100, 128, [&] (DrawerGraph& graph, juce::Graphics& g) { graph.drawHistoryAboveTarget (g, pairs, { -64, 0 }, green, 0.0f, 4, 1.0f, -32.0); });

    EXPECT_EQ (plotPixel (image, 62, 40), overTarget);   // point 2 between its value and the target
    EXPECT_EQ (plotPixel (image, 62, 90), green);        // below the target in the stream colour
    EXPECT_EQ (plotPixel (image, 37, 70).getAlpha(), 0); // point 1 above its value -40 (row 80)
    EXPECT_EQ (plotPixel (image, 37, 90), green);
    EXPECT_EQ (plotPixel (image, 87, 90).getAlpha(), 0);  // point 3 at -48 (row 96)
    EXPECT_EQ (plotPixel (image, 12, 120).getAlpha(), 0); // the first point is never drawn
}

TEST (GraphDrawers, ColumnsOfThePointsCoverThePlotWhateverItsWidth)
{
    // A history of 880 points on an 860 px plot, fewer points than pixels at an odd ratio, and one
    // point per pixel; the fills lie between the strokes, on rows the strokes never touch.
    constexpr int plotHeight = 40;
    struct Case
    {
        const char* drawer;
        int row, firstLit; // the row probed and the first column that must be lit
        std::function<void (DrawerGraph&, juce::Graphics&, int points)> draw;
    };
    auto flat = [] (int points, double low, double high) { return pairsOf (std::vector<std::pair<double, double>> ((size_t) points, { low, high })); };
    const Case cases[] = {
        { "drawCurve", 35, 0,
          [] (DrawerGraph& graph, juce::Graphics& g, int points) { graph.drawCurve (g, curveOf (std::vector<double> ((size_t) points, 0.0)), { -1, 1 }, red, white, 1.0f); } },
        { "drawRangeBand", 20, 0,
          [&] (DrawerGraph& graph, juce::Graphics& g, int points) { graph.drawRangeBand (g, flat (points, -0.5, 0.5), { -1, 1 }, red, 1.0f, points); } },
        { "drawRangeBandWithColumns", 35, 3,
          [&] (DrawerGraph& graph, juce::Graphics& g, int points) { graph.drawRangeBandWithColumns (g, flat (points, 0.0, 0.0), { -1, 1 }, red, 1.0f, points, 1.0f); } },
        { "drawHistoryColumns", 35, 3,
          [&] (DrawerGraph& graph, juce::Graphics& g, int points) { graph.drawHistoryColumns (g, flat (points, 10.0, 10.0), { 0, 20 }, red, 1.0f, points, green, kNoValue); } },
        { "drawHistoryAboveTarget", 35, 3,
          [&] (DrawerGraph& graph, juce::Graphics& g, int points) { graph.drawHistoryAboveTarget (g, flat (points, -30.0, -30.0), { -60, 0 }, red, 1.0f, points, 1.0f, -50.0); } },
        { "drawSilenceShading", 20, 5,
          [&] (DrawerGraph& graph, juce::Graphics& g, int points) { graph.drawSilenceShading (g, flat (points, -100.0, -100.0), points); } },
    };

    for (auto [width, points] : { std::pair { 860, 880 }, { 150, 100 }, { 100, 100 } })
        for (const auto& c : cases)
        {
            const auto image = renderDrawerPlot (width, plotHeight, [&] (DrawerGraph& graph, juce::Graphics& g) { c.draw (graph, g, points); });
            int bare = 0;
            for (int x = c.firstLit; x < width; ++x)
                bare += plotPixel (image, x, c.row).getAlpha() == 0 ? 1 : 0;
            EXPECT_EQ (bare, 0) << c.drawer << ": " << points << " points on " << width << " px";
        }

    // The shading of a silent stretch starts at its own share of the plot: points 60 .. 79 of 100
    // lie over columns 90 .. 119 of 150.
    std::vector<std::pair<double, double>> values (100, { -20.0, -10.0 });
    for (int i = 60; i < 80; ++i)
        values[(size_t) i] = { -100.0, -100.0 };
    const auto shading = renderDrawerPlot (150, plotHeight, [&] (DrawerGraph& graph, juce::Graphics& g) { graph.drawSilenceShading (g, pairsOf (values), 100); });
    EXPECT_EQ (plotPixel (shading, 89, 20).getAlpha(), 0);
    EXPECT_GT (plotPixel (shading, 90, 20).getAlpha(), 0);
    DrawerGraph reference;
    EXPECT_EQ (plotPixel (shading, 110, 20).getAlpha(), reference.style().silenceColour.getAlpha());
}

TEST (GraphDrawers, BipolarCentreLineKeepsItsWholeWidthInsideThePlotAtEitherEdge)
{
    // +1 and -1 on -1..1 over 40 px with a 2 px line: centred 2 px inside either edge, it covers
    // rows 1..2 and 37..38 at full colour.
    for (const auto& [value, firstRow] : { std::pair { 1.0, 1 }, { -1.0, 37 } })
    {
        CArrayGeneric<SValueRangeWithFreq> values;
        values.setSize (1, 10);
        for (int i = 0; i < 10; ++i)
            values.getRow (0)[i] = { value, value, 100.0 * (i + 1) };
        const auto range = valuesWithFreqOf (std::vector<double> (10, value));
        const auto image = renderDrawerPlot (100, 40, [&] (DrawerGraph& graph, juce::Graphics& g) { graph.drawBipolarCurve (g, values, range, range, { -1, 1 }, white, 2.0f, {}, 0.0f); });
        for (int row = firstRow; row < firstRow + 2; ++row)
            EXPECT_EQ (plotPixel (image, 50, row), white) << value << " row " << row;
    }
}

TEST (GraphDrawers, BipolarRangeCoversWhatAQuadrilateralPerPointCovers)
{
    // A jagged range with a gap of points that are not finite, against the range built as one
    // quadrilateral per point between the midpoints of neighbouring edges (spanning the gap).
    constexpr int n = 150, width = 300, height = 80;
    constexpr float lineWidth = 1.5f;
    std::vector<double> average, low, high;
    for (int i = 0; i < n; ++i)
    {
        const double v = 0.5 * std::sin (0.17 * i) + 0.3 * std::sin (2.3 * i);
        const bool gap = i >= 60 && i < 66;
        average.push_back (gap ? std::numeric_limits<double>::quiet_NaN() : v);
        low.push_back (v - 0.2 - 0.3 * std::abs (std::sin (1.1 * i)));
        high.push_back (std::min (1.0, v + 0.15 + 0.2 * std::abs (std::cos (0.7 * i))));
    }
    CArrayGeneric<SValueRangeWithFreq> values;
    values.setSize (1, n);
    for (int i = 0; i < n; ++i)
        values.getRow (0)[i] = { average[(size_t) i], average[(size_t) i], 100.0 };
    const auto lows = valuesWithFreqOf (low), highs = valuesWithFreqOf (high);

    const auto drawn = renderDrawerPlot (width, height, [&] (DrawerGraph& graph, juce::Graphics& g) {
        graph.drawBipolarCurve (g, values, lows, highs, { -1, 1 }, juce::Colours::transparentWhite, lineWidth, red, 0.0f);
    });
    const auto reference = renderDrawerPlot (width, height, [&] (DrawerGraph& graph, juce::Graphics& g) {
        const float H = (float) height, dx = (float) width / (float) n;
        auto yOf = [H] (double v) { return H - (float) std::clamp ((v + 1.0) * 0.5 * H, (double) lineWidth, (double) H); };
        juce::Path quads;
        bool first = true;
        float loMid = 0, hiMid = 0, prevLo = 0, prevHi = 0, prevX = 0;
        for (int i = 0; i < n; ++i)
        {
            const double v = average[(size_t) i];
            if (! std::isfinite (v))
                continue;
            const float loY = yOf (std::min (v, low[(size_t) i])), hiY = yOf (std::max (v, high[(size_t) i]));
            const float x = (float) i * dx;
            if (first)
            {
                loMid = prevLo = yOf (low[(size_t) i]);
                hiMid = prevHi = yOf (high[(size_t) i]);
                first = false;
            }
            const float newLo = (loY + prevLo) * 0.5f, newHi = (hiY + prevHi) * 0.5f;
            quads.addQuadrilateral (prevX, hiMid, x, newHi, x, newLo, prevX, loMid);
            loMid = newLo;
            hiMid = newHi;
            prevLo = loY;
            prevHi = hiY;
            prevX = x;
        }
        quads.addQuadrilateral (prevX, hiMid, (float) width, hiMid, (float) width, loMid, prevX, loMid);
        g.setColour (red.withAlpha (graph.style().bipolarGradientAlpha));
        g.fillPath (quads);
    });

    ASSERT_GT (litPixels (reference), width * height / 5);
    // One colour over transparency: the alpha is the coverage (a handful of edge pixels round one
    // level apart).
    int largest = 0;
    for (int y = 0; y < reference.getHeight(); ++y)
        for (int x = 0; x < reference.getWidth(); ++x)
            largest = std::max (largest, std::abs (drawn.getPixelAt (x, y).getAlpha() - reference.getPixelAt (x, y).getAlpha()));
    EXPECT_LE (largest, 1);
}

TEST (GraphDrawers, SentinelsInfinitiesAndReversedRangesDrawNothingOutsideThePlot)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> bad { kNoValue, -kNoValue, inf, -inf, nan, kEmptyRangeMinimum, kEmptyRangeMaximum };

    std::vector<double> curveValues { -30 };
    std::vector<std::pair<double, double>> pairValues { { -30, -20 } };
    for (double v : bad)
    {
        curveValues.push_back (v);
        curveValues.push_back (-30);
        pairValues.push_back ({ v, v });
        pairValues.push_back ({ kEmptyRangeMinimum, kEmptyRangeMaximum });
        pairValues.push_back ({ -30, -20 });
    }
    const auto curve = curveOf (curveValues);
    const auto pairs = pairsOf (pairValues);
    std::vector<SGraphHistogramBarDB> barValues;
    for (double v : bad)
        barValues.push_back (dbBar (v, 0.1, 0.2));
    const auto bars = barsOf (barValues);
    const auto bipolar = bipolarBarsOf (bad);
    const auto bipolarCurve = curveOf (bad);
    const auto bipolarRange = valuesWithFreqOf (bad);

    auto drawEverything = [&] (DrawerGraph& graph, juce::Graphics& g, SValueRange range, double value) {
        graph.drawCurve (g, curve, range, red, white, 2.0f);
        graph.drawBars (g, bars, range, false, red, 0.0f, 1.0f);
        graph.drawBars (g, bars, range, true, red, 0.0f, 1.0f);
        graph.drawRangeBand (g, pairs, range, white, 2.0f, 1000);
        graph.drawRangeBandWithColumns (g, pairs, range, white, 2.0f, 1000, 0.5f);
        graph.drawLegendMeter (g, value, value, value, range, white, red, true);
        graph.drawLegendMeter (g, value, value, value, range, white, red, false);
        graph.drawBandMeters (g, bipolar, bipolar, bipolar, range, white, red, true);
        graph.drawBandMeters (g, bipolar, bipolar, bipolar, range, white, red, false);
        graph.drawBipolarCurve (g, bipolarCurve, bipolarRange, bipolarRange, range, white, 1.5f, red, 1.0f);
        graph.drawHistoryColumns (g, pairs, range, white, 1.0f, 1000, red, value);
        graph.drawTargetLine (g, range, value);
        graph.drawHistoryAboveTarget (g, pairs, range, white, 1.0f, 1000, 1.0f, value);
        graph.drawSilenceShading (g, pairs, 1000);
    };

    // Values that are not finite, the no-value sentinel and the empty history entry: everything
    // handed to the renderer stays within the plot's 10 px margin (the stroke's half width aside);
    // coordinates far beyond it overflow the renderer's fixed-point arithmetic.
    for (double value : bad)
    {
        DrawerTestLogger logger;
        DrawerGraph graph;
        juce::Image image (juce::Image::ARGB, 200, 100, true, juce::SoftwareImageType());
        DrawerBoundsRenderer renderer (image);
        juce::Graphics g (renderer);
        drawEverything (graph, g, { -1, 1 }, value);
        ASSERT_FALSE (renderer.drawn.empty());
        for (const auto& r : renderer.drawn)
        {
            EXPECT_GE (r.getY(), -12.0f) << value;
            EXPECT_LE (r.getBottom(), 112.0f) << value;
            EXPECT_TRUE (std::isfinite (r.getX()) && std::isfinite (r.getRight())) << value;
        }
    }

    // A range that is reversed, empty or not finite draws nothing at all (but silence shading,
    // which has no range).
    for (SValueRange range : { SValueRange { 1, -1 }, SValueRange { 0, 0 }, SValueRange { -inf, 0 }, SValueRange { 0, nan } })
    {
        const auto image = renderDrawerPlot (200, 100, [&] (DrawerGraph& graph, juce::Graphics& g) {
            drawEverything (graph, g, range, 0.5);
        });
        const auto shadingOnly = renderDrawerPlot (200, 100, [&] (DrawerGraph& graph, juce::Graphics& g) { graph.drawSilenceShading (g, pairs, 1000); });
        EXPECT_EQ (litPixels (image), litPixels (shadingOnly)) << range.low << " .. " << range.high;
    }
}

TEST (GraphDrawers, MeterWithTheNoValueSentinelDrawsNothingInItsStrip)
{
    const auto image = renderDrawerPlot (200, 20, [&] (DrawerGraph& graph, juce::Graphics& g) { graph.drawLegendMeter (g, kNoValue, kNoValue, kNoValue, { -1, 1 }, white, red, true); });
    EXPECT_EQ (litPixels (image), 0);
}

TEST (GraphDrawers, TimedDrawersWriteOneLinePerCall)
{
    const auto curve = curveOf ({ -30, -20, -10 });
    const auto pairs = pairsOf ({ { -30, -20 }, { -25, -15 } });
    const auto bars = barsOf ({ dbBar (-10, 0, 1) });
    const auto bipolar = bipolarBarsOf ({ 0.5 });
    const auto values = valuesWithFreqOf ({ 0.5, 0.4, 0.3 });

    DrawerTestLogger logger;
    DrawerGraph graph;
    juce::Image image (juce::Image::ARGB, 100, 50, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    // The untimed drawers write nothing.
    graph.drawBars (g, bars, { -60, 0 }, false, red, 0.0f, 1.0f);
    graph.drawRangeBand (g, pairs, { -60, 0 }, red, 1.0f, 10);
    graph.drawRangeBandWithColumns (g, pairs, { -60, 0 }, red, 1.0f, 10, 0.3f);
    graph.drawLegendMeter (g, 0.5, 0.0, 1.0, { -1, 1 }, white, red, true);
    graph.drawBandMeters (g, bipolar, bipolar, bipolar, { -1, 1 }, white, red, false);
    graph.drawTargetLine (g, { -60, 0 }, -23.0);
    graph.drawSilenceShading (g, pairs, 10);
    EXPECT_TRUE (logger.lines.isEmpty());

    // Each timed drawer writes one line, also when it has nothing to draw.
    graph.drawCurve (g, curve, { -60, 0 }, red, white, 1.0f);
    graph.drawBipolarCurve (g, curve, values, values, { -1, 1 }, white, 1.0f, red, 1.0f);
    graph.drawHistoryColumns (g, pairs, { -60, 0 }, white, 1.0f, 10, red, -23.0);
    graph.drawHistoryAboveTarget (g, pairs, { -60, 0 }, white, 1.0f, 10, 1.0f, -23.0);
    graph.drawCurve (g, CArrayGeneric<SValueRangeWithFreq> {}, { -60, 0 }, red, white, 1.0f);
    ASSERT_EQ (logger.lines.size(), 5);
    for (const auto& line : logger.lines)
    {
        EXPECT_TRUE (line.endsWith (" ms")) << line;
        const auto number = line.dropLastCharacters (3);
        EXPECT_TRUE (number.containsOnly ("0123456789.")) << line;
        EXPECT_EQ (number.fromFirstOccurrenceOf (".", false, false).length(), 1) << line;
    }
}
} // namespace graph_drawers_test
