#include <gtest/gtest.h>

#include "analysis/graphs/CCorrelationGraph.h"
#include "analysis/graphs/CSpectrumAnalyserGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

using namespace zanalysis;

namespace graph_layer_cache_test
{
// A spectrum graph drawn either as the graphs draw now (backdrop and unchanged frames kept as
// images, the opaque curve fills without a transparency layer) or as before (everything drawn in
// every frame, the fills through the layer).
struct SwitchableSpectrumGraph : CSpectrumAnalyserGraph
{
    void setCached (bool cached)
    {
        backdropCached = cached;
        opaqueCurveFillLayer = ! cached;
    }
    juce::Point<int> getPointerPosition() override { return { -1000, -1000 }; } // no readout
};

// The correlation graph drawn with its frame kept apart from its legends, or everything drawn in
// every frame.
struct SwitchableCorrelationGraph : CCorrelationGraph
{
    void setCached (bool cached) { backdropCached = cached; }
    juce::Point<int> getPointerPosition() override { return { -1000, -1000 }; }
};

// Counts the drawers' timing lines, one per drawn curve.
struct LineCounter : juce::Logger
{
    LineCounter() { juce::Logger::setCurrentLogger (this); }
    ~LineCounter() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String&) override { ++lines; }
    int lines = 0;
};

constexpr double lowest = 20.0, highest = 20000.0;

// A jagged spectrum of 880 points (steep steps between neighbours, so that the fill's column edges
// matter), with a gap of points that are not finite when `gap` is set.
std::unique_ptr<SAnalysisGraphSnapshot> jaggedSnapshot (double offset, bool gap)
{
    auto s = std::make_unique<SAnalysisGraphSnapshot>();
    for (auto* r : { &s->spectrumPeak, &s->spectrumAverage })
    {
        const double shift = r == &s->spectrumPeak ? 0.0 : -14.0;
        r->plotType = 0;
        r->bars.setEmpty();
        r->curve.setSize (1, 880);
        for (int i = 0; i < 880; ++i)
        {
            const double x = i / 879.0;
            double level = offset + shift - 35.0 * x + 14.0 * std::sin (37.0 * x + offset) + 9.0 * std::sin (211.0 * x) + 4.0 * std::sin (1311.0 * x);
            if (gap && i >= 400 && i < 406)
                level = std::numeric_limits<double>::quiet_NaN();
            r->curve.getRow (0)[i] = { level - 1.0, level, lowest * std::pow (highest / lowest, x) };
        }
        r->gridLines.clear();
        for (const double hz : { 100.0, 1000.0, 10000.0 })
            r->gridLines.add ({ 1, hz, std::log2 (hz / lowest) / std::log2 (highest / lowest) });
    }
    s->spectrumSpan = { lowest, highest };
    s->spectrumValid = true;
    return s;
}

// A jagged correlation average with its range (880 points) and history, and legend meters at
// `meter` (the meters alone change with every delivery).
std::unique_ptr<SAnalysisGraphSnapshot> correlationSnapshot (double offset, double meter)
{
    auto s = std::make_unique<SAnalysisGraphSnapshot>();
    auto& average = s->spectralCorrelationAverage;
    auto& envelope = s->spectralCorrelationEnvelope;
    average.plotType = envelope.plotType = 0;
    average.bars.setEmpty();
    envelope.lowerBars.setEmpty();
    envelope.upperBars.setEmpty();
    average.curve.setSize (1, 880);
    envelope.lowerCurve.setSize (1, 880);
    envelope.upperCurve.setSize (1, 880);
    for (int i = 0; i < 880; ++i)
    {
        const double x = i / 879.0, hz = lowest * std::pow (highest / lowest, x);
        const double v = 0.6 * std::sin (23.0 * x + offset) + 0.3 * std::sin (301.0 * x);
        average.curve.getRow (0)[i] = { v, v, hz };
        envelope.lowerCurve.getRow (0)[i] = { std::max (-1.0, v - 0.3 - 0.2 * std::sin (97.0 * x)), hz };
        envelope.upperCurve.getRow (0)[i] = { std::min (1.0, v + 0.25), hz };
    }
    average.gridLines.clear();
    for (const double hz : { 100.0, 1000.0, 10000.0 })
        average.gridLines.add ({ 1, hz, std::log2 (hz / lowest) / std::log2 (highest / lowest) });
    s->spectralCorrelationSpan = { lowest, highest };
    s->spectralCorrelationValid = true;
    auto& m = s->meterValues;
    m.correlation = meter;
    m.correlationLow = meter - 0.4;
    m.correlationHigh = std::min (1.0, meter + 0.3);
    m.correlationValid = m.correlationRangeValid = true;
    s->meterValid = true;
    s->meterHistory.setSize (1, 300);
    for (int i = 0; i < 300; ++i)
        s->meterHistory.getRow (0)[i] = { -0.5 + 0.4 * std::sin (0.1 * i + offset), 0.2 + 0.6 * std::sin (0.05 * i) };
    s->meterTimeRange = { -5.0, 25.0 };
    return s;
}

// The graph inside a parent at an odd place, so that at 0.75, 1.25 and 1.5 its corner falls between
// device pixels; painted with the parent into an image at the scale.
template <typename Graph>
struct GraphScene
{
    explicit GraphScene (bool cached)
    {
        graph.setCached (cached);
        parent.addAndMakeVisible (graph);
        parent.setSize (925, 413);
        graph.setBounds (3, 7, 912, 400);
    }

    juce::Image paint (float scale)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (925.0f * scale), juce::roundToInt (413.0f * scale), true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        parent.paintEntireComponent (g, false);
        return image;
    }

    juce::Component parent;
    Graph graph;
};
using Scene = GraphScene<SwitchableSpectrumGraph>;

int levelsApart (juce::Colour p, juce::Colour q)
{
    return std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                       std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
}

// Tolerance: two levels of a channel, which is what the transparency layer itself moves
// (compositing the layer rounds each pixel of the fill once more than drawing straight onto the
// plot; the paint benchmark's curve section finds edge pixels one and two levels apart). Below the
// curve's edge the fill is now drawn in its colour, where the old 2-px columns at a pitch of 1 px
// blended the colour over itself wherever they covered part of a device pixel: at 0.75 and 1.25,
// up to three deep, which left it up to two levels off in stripes. The kept images are drawn in
// the frame's own device pixels and add nothing.
void expectSamePicture (const juce::Image& before, const juce::Image& now)
{
    constexpr int tolerance = 2;
    int differing = 0, largest = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
        {
            const int apart = levelsApart (before.getPixelAt (x, y), now.getPixelAt (x, y));
            differing += apart > 0 ? 1 : 0;
            largest = std::max (largest, apart);
        }
    EXPECT_LE (largest, tolerance) << differing << " pixels differ";
}

// A frame drawn from the kept images, and one drawn after its data changed, against the same
// frame drawn as before (the kept images are drawn in the frame's own device pixels).
TEST (GraphLayerCache, AKeptFrameDrawsWhatAFrameDrawnWholeDraws)
{
    const auto a = jaggedSnapshot (-10.0, true), b = jaggedSnapshot (-25.0, false), a2 = jaggedSnapshot (-12.0, true);
    for (const int layout : { 1, 3, 4 })
        for (const float scale : { 0.75f, 1.0f, 1.25f, 1.5f })
        {
            SCOPED_TRACE ("layout " + std::to_string (layout) + ", scale " + std::to_string (scale));
            Scene before (false), now (true);
            for (auto* scene : { &before, &now })
            {
                scene->graph.setLayout (layout);
                scene->graph.setStreamAData (*a, *b);
                scene->graph.setStreamBData (*b);
            }

            juce::Image reference, kept;
            for (int i = 0; i < 7; ++i) // past the fade-in; the second paint keeps the images
            {
                reference = before.paint (scale);
                kept = now.paint (scale);
            }
            LineCounter counter;
            kept = now.paint (scale);
            EXPECT_EQ (counter.lines, 0) << "the unchanged frame was drawn again";
            expectSamePicture (reference, kept);

            for (auto* scene : { &before, &now })
                scene->graph.setStreamAData (*a2, *b);
            counter.lines = 0;
            reference = before.paint (scale);
            const int linesBefore = counter.lines;
            counter.lines = 0;
            const auto changed = now.paint (scale);
            EXPECT_EQ (counter.lines, linesBefore) << "the changed frame was not drawn";
            expectSamePicture (reference, changed);
        }
}

// The correlation graph keeps its plots while only its legend meters change and draws the legends
// over them: the same picture as everything drawn in every frame, without drawing the curves again.
TEST (GraphLayerCache, AKeptCorrelationFrameDrawsWhatAFrameDrawnWholeDraws)
{
    const auto a = correlationSnapshot (0.0, 0.3), b = correlationSnapshot (1.3, -0.2);
    const auto aMetersMoved = correlationSnapshot (0.0, 0.7), aChanged = correlationSnapshot (0.4, 0.5);
    for (const bool history : { false, true })
        for (const int layout : { 1, 3, 4 })
            for (const float scale : { 0.75f, 1.0f, 1.25f, 1.5f })
            {
                SCOPED_TRACE ((history ? "history, layout " : "layout ") + std::to_string (layout) + ", scale "
                              + std::to_string (scale));
                GraphScene<SwitchableCorrelationGraph> before (false), now (true);
                for (auto* scene : { &before, &now })
                {
                    scene->graph.setHistoryMode (history);
                    scene->graph.setLayout (layout);
                    scene->graph.setStreamAData (*a, *b);
                    scene->graph.setStreamBData (*b);
                }
                for (int i = 0; i < 7; ++i) // past the fade-in; the second paint keeps the frame
                {
                    before.paint (scale);
                    now.paint (scale);
                }

                for (const auto* next : { aMetersMoved.get(), aChanged.get() })
                {
                    for (auto* scene : { &before, &now })
                        scene->graph.setStreamAData (*next, *b);
                    LineCounter counter;
                    const auto reference = before.paint (scale);
                    const int linesBefore = counter.lines;
                    counter.lines = 0;
                    const auto kept = now.paint (scale);
                    if (next == aMetersMoved.get())
                        EXPECT_EQ (counter.lines, 0) << "the plots were drawn again for new meters";
                    else
                        EXPECT_EQ (counter.lines, linesBefore) << "the changed plots were not drawn";
                    expectSamePicture (reference, kept);
                }
            }
}

} // namespace graph_layer_cache_test
