/*
 * Checks updateGraphAreas, which splits a graph into plot, bottom strip, right strip, legend strip
 * and dragger rectangles according to an SGraphLayoutSettings. Each case starts from areas that
 * all hold a marker rectangle, so any area a layout does not write still equals the marker
 * afterwards. The test then compares every rectangle and the second-overlay flag. Settings come
 * from graphSettings, which derives the strip sizes and the dragger direction from the legend
 * position. The second test checks two things: layouts the function does not handle return false
 * and leave everything as it was, and a graph smaller than its margins gets negative sizes.
 */
#include <gtest/gtest.h>

#include "analysis/graphs/GraphLayout.h"

#include <vector>

using namespace zanalysis;

namespace graph_layout_test
{
using LayoutRect = juce::Rectangle<int>;

// Areas a layout does not compute keep this value.
const LayoutRect untouched (-1, -1, 1, 1);

// Every rectangle starts as the marker, so a U in an expected case means updateGraphAreas must not
// write that area. secondOverlayShown keeps whatever SGraphAreas starts with.
SGraphAreas untouchedAreas()
{
    SGraphAreas a;
    a.plotA = a.plotB = a.bottomStripA = a.bottomStripB = untouched;
    a.rightStripA = a.rightStripB = a.legendStripA = a.legendStripB = a.draggerBounds = untouched;
    return a;
}

// The strip sizes and dragger direction the graphs use with each legend position.
SGraphLayoutSettings graphSettings (int layout, int legendPosition, bool legendVisible, int height = 400)
{
    // Legend position 0 gives a 30 px bottom strip and a 22 px right strip; any other position
    // gives 20 and 40. The dragger is vertical only at position 1, and the legend takes 20 px only
    // while it is shown.
    SGraphLayoutSettings s;
    s.width = 912;
    s.height = height;
    s.layout = layout;
    s.legendPosition = legendPosition;
    s.legendVisible = legendVisible;
    s.legendSize = legendVisible ? 20 : 0;
    s.bottomStripHeight = legendPosition == 0 ? 30 : 20;
    s.rightStripWidth = legendPosition == 0 ? 22 : 40;
    s.draggerVertical = legendPosition == 1;
    return s;
}
} // namespace graph_layout_test

using namespace graph_layout_test;

TEST (GraphLayout, AreasOf912By400PerLayoutLegendPositionAndLegendStrip)
{
    struct Case
    {
        std::vector<int> layouts;
        int legendPosition;
        bool legend;
        int height;
        LayoutRect plotA, plotB, bottomA, bottomB, rightA, rightB, legendA, legendB, dragger;
        bool second;
    };
    const LayoutRect U = untouched;
    // With a 5 px margin all round, legend position 0 without a legend gives 912 - 5 - 22 - 5 =
    // 880 wide and 400 - 5 - 30 - 5 = 360 tall. A visible legend takes 20 px more from the width
    // (860) at position 0. At position 1 it takes them from the height instead (370 becomes 350),
    // and the legend lies under the bottom strip at y 375.
    const std::vector<Case> cases {
        // One plot; the dragger sits 8 px below the bottom strip, or 12 px right of the right strip.
        { { 1, 2, 4 }, 0, false, 400, { 5, 5, 880, 360 }, U, { 5, 365, 880, 30 }, U, { 885, 5, 22, 360 }, U, U, U, { 5, 373, 880, 30 }, false },
        { { 1, 2, 4 }, 0, true, 400, { 5, 5, 860, 360 }, U, { 5, 365, 860, 30 }, U, { 865, 5, 22, 360 }, U, { 887, 5, 20, 360 }, U, { 5, 373, 860, 30 }, false },
        { { 1, 2, 4 }, 1, false, 400, { 5, 5, 862, 370 }, U, { 5, 375, 862, 20 }, U, { 867, 5, 40, 370 }, U, U, U, { 879, 5, 40, 370 }, false },
        { { 1, 2, 4 }, 1, true, 400, { 5, 5, 862, 350 }, U, { 5, 355, 862, 20 }, U, { 867, 5, 40, 350 }, U, { 5, 375, 862, 20 }, U, { 879, 5, 40, 350 }, false },
        // Split, stacked: one frequency strip between the plots, a value strip beside each.
        { { 3 }, 0, false, 400, { 5, 5, 880, 180 }, { 5, 215, 880, 180 }, { 5, 185, 880, 30 }, U, { 885, 5, 22, 180 }, { 885, 215, 22, 180 }, U, U, { 5, 185, 880, 30 }, true },
        { { 3 }, 0, true, 400, { 5, 5, 860, 180 }, { 5, 215, 860, 180 }, { 5, 185, 860, 30 }, U, { 865, 5, 22, 180 }, { 865, 215, 22, 180 }, { 887, 5, 20, 180 }, { 887, 215, 20, 180 }, { 5, 185, 860, 30 }, true },
        // Odd height: both plots truncated to 180, the spare pixel (395) stays below plot B.
        { { 3 }, 0, false, 401, { 5, 5, 880, 180 }, { 5, 215, 880, 180 }, { 5, 185, 880, 30 }, U, { 885, 5, 22, 180 }, { 885, 215, 22, 180 }, U, U, { 5, 185, 880, 30 }, true },
        // Split, side by side: one value strip between the plots, a frequency strip under each.
        { { 3 }, 1, false, 400, { 5, 5, 431, 370 }, { 476, 5, 431, 370 }, { 5, 375, 431, 20 }, { 476, 375, 431, 20 }, { 436, 5, 40, 370 }, U, U, U, { 436, 5, 40, 370 }, true },
        { { 3 }, 1, true, 400, { 5, 5, 431, 350 }, { 476, 5, 431, 350 }, { 5, 355, 431, 20 }, { 476, 355, 431, 20 }, { 436, 5, 40, 350 }, U, { 5, 375, 431, 20 }, { 476, 375, 431, 20 }, { 436, 5, 40, 350 }, true },
    };

    // Split cases halve what is left. Stacked: 400 - 10 - 30 = 360 gives 180 per plot, and plot B
    // starts at 5 + 180 + 30 = 215. Side by side: 912 - 10 - 40 = 862 gives 431, and plot B starts
    // at 5 + 431 + 40 = 476.
    for (const auto& c : cases)
    {
        for (const int layout : c.layouts)
        {
            const auto where = "layout " + std::to_string (layout) + ", legend position " + std::to_string (c.legendPosition)
                               + (c.legend ? ", legend" : ", no legend") + ", height " + std::to_string (c.height);
            auto a = untouchedAreas();
            // Every layout listed in the cases is one the function handles, so it must report
            // true; otherwise the comparisons below would be meaningless.
            ASSERT_TRUE (updateGraphAreas (a, graphSettings (layout, c.legendPosition, c.legend, c.height))) << where;
            EXPECT_EQ (a.plotA, c.plotA) << where;
            EXPECT_EQ (a.plotB, c.plotB) << where;
            EXPECT_EQ (a.bottomStripA, c.bottomA) << where;
            EXPECT_EQ (a.bottomStripB, c.bottomB) << where;
            EXPECT_EQ (a.rightStripA, c.rightA) << where;
            EXPECT_EQ (a.rightStripB, c.rightB) << where;
            EXPECT_EQ (a.legendStripA, c.legendA) << where;
            EXPECT_EQ (a.legendStripB, c.legendB) << where;
            EXPECT_EQ (a.draggerBounds, c.dragger) << where;
            // Among these cases only layout 3, the split, shows the second overlay.
            EXPECT_EQ (a.secondOverlayShown, c.second) << where;
        }
    }
}

TEST (GraphLayout, OtherLayoutsChangeNothingAndTinySizesAreNotClamped)
{
    // Layouts 0, 5 and -1 must return false and write nothing, not even clear a flag that was set
    // beforehand.
    for (const int layout : { 0, 5, -1 })
    {
        auto a = untouchedAreas();
        a.secondOverlayShown = true;
        EXPECT_FALSE (updateGraphAreas (a, graphSettings (layout, 0, true))) << layout;
        EXPECT_EQ (a.plotA, untouched) << layout;
        EXPECT_EQ (a.legendStripB, untouched) << layout;
        EXPECT_EQ (a.draggerBounds, untouched) << layout;
        EXPECT_TRUE (a.secondOverlayShown) << layout;
    }

    // At 20 x 30 with legend position 0, the plot is 20 - 5 - 22 - 5 = -12 wide and 30 - 5 - 30 -
    // 5 = -10 tall. The right strip starts at 5 + (-12) = -7, and the negative sizes are kept as
    // they are.
    auto a = untouchedAreas();
    auto tiny = graphSettings (1, 0, false);
    tiny.width = 20;
    tiny.height = 30;
    ASSERT_TRUE (updateGraphAreas (a, tiny));
    EXPECT_EQ (a.plotA.getWidth(), -12);
    EXPECT_EQ (a.plotA.getHeight(), -10);
    EXPECT_EQ (a.rightStripA.getX(), -7);
}
