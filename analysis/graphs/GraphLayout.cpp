/*
 * Splits the component's width and height into plot, axis-strip and legend-strip rectangles for
 * the four layouts. Layouts 1, 2 and 4 share one plot; the split layout stacks two plots with the
 * bottom strip between them, or puts them side by side with the right strip between them. Each
 * area is built from the margin outward, so neighbouring rectangles touch without gaps.
 */
#include "analysis/graphs/GraphLayout.h"

namespace zanalysis
{

bool updateGraphAreas (SGraphAreas& a, const SGraphLayoutSettings& s)
{
    const int W = s.width, H = s.height, M = s.margin, R = s.rightStripWidth, B = s.bottomStripHeight;
    const int L = s.legendSize;
    using Rect = juce::Rectangle<int>;

    if (s.layout == 1 || s.layout == 2 || s.layout == 4)
    {
        // Only the legend's own side takes its size from the plot: legend right narrows it, legend
        // below shortens it.
        const int legendW = s.legendVisible && s.legendPosition == 0 ? L : 0;
        const int legendH = s.legendVisible && s.legendPosition == 1 ? L : 0;
        // Example: width 600, margin 5, right strip 22, visible right legend 40 gives a plot 528
        // wide, and the legend starts at 5 + 528 + 22 = 555 = 600 - 5 - 40.
        const int plotW = W - 2 * M - R - legendW;
        const int plotH = H - 2 * M - B - legendH;

        a.plotA = Rect (M, M, plotW, plotH);
        a.bottomStripA = Rect (M, M + plotH, plotW, B);
        a.rightStripA = Rect (M + plotW, M, R, plotH);
        if (s.legendVisible)
            a.legendStripA = s.legendPosition == 0 ? Rect (W - M - L, M, L, plotH) : Rect (M, H - M - L, plotW, L);

        a.secondOverlayShown = false;
        // The dragger sits 12 px right of the right strip or 8 px below the bottom strip, only in
        // the single-plot layouts.
        a.draggerBounds = s.draggerVertical ? a.rightStripA.translated (12, 0) : a.bottomStripA.translated (0, 8);
        return true;
    }

    if (s.layout != 3)
        return false;

    if (s.legendPosition == 0)
    {
        const int S = W - 2 * M - R - (s.legendVisible ? L : 0);
        // Integer halving drops an odd pixel at the bottom: height 400, margin 5, strip 30 gives
        // two plots 180 high at y 5 and 215.
        const int Q = (H - 2 * M - B) / 2;

        a.plotA = Rect (M, M, S, Q);
        a.bottomStripA = Rect (M, M + Q, S, B);
        a.plotB = Rect (M, M + Q + B, S, Q);
        a.rightStripA = Rect (M + S, M, R, Q);
        a.rightStripB = Rect (M + S, M + B + Q, R, Q);
        if (s.legendVisible)
        {
            a.legendStripA = Rect (W - M - L, M, L, Q);
            a.legendStripB = Rect (W - M - L, M + B + Q, L, Q);
        }
    }
    else
    {
        const int PH = H - 2 * M - B - (s.legendVisible ? L : 0);
        // Both plots share one width; an odd remainder is lost at the right edge.
        const int HW = (W - 2 * M - R) / 2;

        a.plotA = Rect (M, M, HW, PH);
        a.plotB = Rect (M + HW + R, M, HW, PH);
        a.rightStripA = Rect (M + HW, M, R, PH);
        a.bottomStripA = Rect (M, M + PH, HW, B);
        a.bottomStripB = Rect (M + HW + R, M + PH, HW, B);
        if (s.legendVisible)
        {
            a.legendStripA = Rect (M, M + PH + B, HW, L);
            a.legendStripB = Rect (M + HW + R, M + PH + B, HW, L);
        }
    }

    a.secondOverlayShown = true;
    a.draggerBounds = s.draggerVertical ? a.rightStripA : a.bottomStripA;
    return true;
}

} // namespace zanalysis
