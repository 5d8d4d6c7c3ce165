// The loudness history drawn from the engines' own snapshots: the model's audio callback is fed a
// stereo 1 kHz tone at known loudness and the graph's stream layers are painted into a plot-sized
// image, as the graph base hands them their clipped plot.

#include "common/LoudnessToneFeed.h"

#include "analysis/graphs/CLoudnessHistoryGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace zanalysis;

namespace loudness_history_paint_test
{
constexpr int plotHeight = 300;

struct PaintedHistoryGraph : CLoudnessHistoryGraph
{
    PaintedHistoryGraph() { setSize (912, 400); }

    // One stream layer on black, in a plot of its own one pixel per point wide, as the engines
    // size their histories to the plot.
    juce::Image paintLayer (bool streamA, int drawMode)
    {
        const auto& history = dynamicsView ? getStreamA().dynamics : getStreamA().momentary;
        juce::Image image (juce::Image::RGB, history.getNumColumns(), plotHeight, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        if (streamA)
            drawStreamA (g, drawMode);
        else
            drawStreamB (g, drawMode);
        return image;
    }

    bool drawsABehindB() { return isStreamADrawnBehind(); }
};

float rowOf (double value, double low = -64.0, double high = 0.0)
{
    return (float) (plotHeight - (value - low) / (high - low) * plotHeight);
}

int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

// The row in column x whose pixel comes nearest the colour.
int nearestRow (const juce::Image& image, int x, juce::Colour colour)
{
    int best = -1, bestDistance = 1 << 20;
    for (int y = 0; y < image.getHeight(); ++y)
        if (const int d = channelDistance (image.getPixelAt (x, y), colour); d < bestDistance)
        {
            bestDistance = d;
            best = y;
        }
    return best;
}

bool isReddish (juce::Colour c) { return c.getRed() > c.getGreen() + 20 && c.getRed() > c.getBlue() + 20; }
bool isBlack (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue() < 12; }

class LoudnessHistoryPaint : public ::testing::Test
{
protected:
    LoudnessHistoryPaint()
    {
        processor.setPlayConfigDetails (2, 2, 48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
    }

    // Both engines' snapshots handed to the graph, as the loudness display does.
    void deliver()
    {
        const auto* b = feed.snapshot (1);
        ASSERT_NE (b, nullptr);
        graph.setStreamBData (*b);
        const auto* a = feed.snapshot (0);
        ASSERT_NE (a, nullptr);
        graph.setStreamAData (*a, *a);
    }

    KorvidanAudioProcessor processor;
    loudnesstest::ToneFeed feed { processor };
    PaintedHistoryGraph graph;
};

TEST_F (LoudnessHistoryPaint, IntegratedTraceAndTargetLineMeetOnTheMeasuredRow)
{
    feed.run (12.0, -23.0);
    deliver();
    ASSERT_TRUE (graph.hasStreamAData());

    graph.setTracesShown (false, false, true);
    graph.setTargetLoudness (-23.0);
    graph.setLayout (1);
    const auto image = graph.paintLayer (true, 0);
    const float expected = rowOf (-23.0);

    // Late in the history, where the integration has settled.
    const int x = image.getWidth() * 7 / 8;
    const auto traceColour = juce::Colour (0xff8ecbff);
    EXPECT_NEAR (nearestRow (image, x, traceColour), expected, 1.0);

    // The target line alone, where no trace is drawn.
    graph.setTracesShown (false, false, false);
    const auto lineOnly = graph.paintLayer (true, 0);
    int brightest = -1, brightestRed = -1;
    for (int y = 0; y < plotHeight; ++y)
        if (const int red = lineOnly.getPixelAt (x, y).getRed(); red > brightestRed)
        {
            brightestRed = red;
            brightest = y;
        }
    EXPECT_NEAR (brightest, expected, 1.0);
}

TEST_F (LoudnessHistoryPaint, OverTargetIsRedAndSilenceIsShaded)
{
    feed.run (4.0, -20.0);
    feed.run (3.0, loudnesstest::ToneFeed::silence);
    feed.run (5.0, -10.0);
    deliver();

    graph.setTracesShown (false, true, false);
    graph.setTargetLoudness (-14.0);
    graph.setLayout (1);
    const auto image = graph.paintLayer (true, 0);

    const int plotWidth = image.getWidth();
    const int loudX = plotWidth - 15;        // inside the -10 LUFS passage
    const int quietX = plotWidth * 2 / 12;   // inside the -20 LUFS passage
    const int silentX = plotWidth * 11 / 24; // inside the silence
    const int aboveTarget = (int) rowOf (-12.0), belowTarget = (int) rowOf (-17.0);

    EXPECT_TRUE (isReddish (image.getPixelAt (loudX, aboveTarget))) << image.getPixelAt (loudX, aboveTarget).toString();
    EXPECT_FALSE (isReddish (image.getPixelAt (loudX, belowTarget))) << "the fill below the target keeps the stream's colour";
    EXPECT_FALSE (isBlack (image.getPixelAt (loudX, belowTarget)));
    EXPECT_FALSE (isReddish (image.getPixelAt (quietX, aboveTarget)));
    EXPECT_FALSE (isReddish (image.getPixelAt (quietX, (int) rowOf (-22.0))));

    const auto shade = image.getPixelAt (silentX, 20);
    EXPECT_FALSE (isBlack (shade)) << "silence is shaded";
    EXPECT_LE (channelDistance (shade, juce::Colour (0xff333333)), 8) << "0x99555555 over black";
    EXPECT_TRUE (isBlack (image.getPixelAt (quietX, 20))) << "sound is not";
}

TEST_F (LoudnessHistoryPaint, OverlaidBBehindIsShadedAndFilledAFrontIsOutlineOnly)
{
    feed.run (12.0, -23.0); // B has no track: silence
    deliver();
    graph.setLayout (4);
    graph.setTracesShown (false, true, false);
    graph.setTargetLoudness (-23.0);
    EXPECT_FALSE (graph.drawsABehindB()) << "B goes first while A is not the selected stream";

    const auto behind = graph.paintLayer (false, 1);
    const auto front = graph.paintLayer (true, 2);
    const int x = front.getWidth() * 3 / 4;
    EXPECT_FALSE (isBlack (behind.getPixelAt (x, 20))) << "B's silence is shaded behind";

    const auto alone = graph.paintLayer (true, 0);
    const int filledRow = (int) rowOf (-40.0);
    EXPECT_FALSE (isBlack (alone.getPixelAt (x, filledRow))) << "alone, A's short-term area is filled";
    EXPECT_TRUE (isBlack (front.getPixelAt (x, filledRow))) << "in front, no fill";
    EXPECT_TRUE (isBlack (front.getPixelAt (x, 20))) << "in front, no shading";
    EXPECT_LE (std::abs (nearestRow (front, x, juce::Colour (0xff3c7eb9)) - rowOf (-23.0)), 2.0f)
        << "the outline stays";
}

TEST_F (LoudnessHistoryPaint, DynamicsColumnsReachTheirValuesWithTheThresholdLine)
{
    // Short loud bursts over a quiet tone: peaks well above the short-term loudness.
    for (int i = 0; i < 12; ++i)
    {
        feed.run (0.1, -6.0);
        feed.run (0.9, -30.0);
    }
    deliver();
    graph.dynamicsView = true;
    graph.setDynamicsRange ({ 0.0, 21.0 });
    graph.setLayout (1);
    const auto& dynamics = graph.getStreamA().dynamics;
    int point = dynamics.getNumColumns() - 1;
    while (point > 0 && dynamics[0][point].minimum <= 0.0)
        --point;
    const double psr = dynamics[0][point].minimum;
    ASSERT_GT (psr, 3.0);
    ASSERT_LT (psr, 18.0);

    const auto image = graph.paintLayer (true, 0);
    const int x = point;
    const float top = rowOf (psr, 0.0, 21.0);
    EXPECT_FALSE (isBlack (image.getPixelAt (x, (int) (top + plotHeight) / 2))) << "a column below its value";
    EXPECT_TRUE (isBlack (image.getPixelAt (x, (int) top - 20))) << "nothing above it (clear of the threshold's glow)";

    // The threshold line at the engine's PSR target.
    const int thresholdRow = (int) std::round (rowOf (graph.getStreamA().dynamicsThreshold, 0.0, 21.0));
    EXPECT_TRUE (isReddish (image.getPixelAt (x, thresholdRow)) || isReddish (image.getPixelAt (x, thresholdRow - 1)));

    const auto front = graph.paintLayer (true, 2);
    EXPECT_TRUE (isBlack (front.getPixelAt (x, (int) (top + plotHeight) / 2))) << "the stream in front shows only its outline";
    bool outline = false;
    for (int y = (int) top - 2; y <= (int) top + 2; ++y)
        outline = outline || ! isBlack (front.getPixelAt (x - 1, y));
    EXPECT_TRUE (outline);
}

} // namespace loudness_history_paint_test
