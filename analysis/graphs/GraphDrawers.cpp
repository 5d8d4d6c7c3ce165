#include "analysis/graphs/CAnalysisGraph.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace zanalysis
{

namespace
{
// Coordinates far beyond the plot overflow the renderer's fixed-point arithmetic; nothing a
// drawer draws needs more than 10 px beyond an edge.
constexpr float drawerOvershoot = 10.0f;

struct DrawerExtent
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

DrawerExtent drawerExtentOf (juce::Rectangle<int> area)
{
    return { (float) area.getX(), (float) area.getY(), (float) area.getWidth(), (float) area.getHeight() };
}

bool isDrawableRange (SValueRange range)
{
    return std::isfinite (range.low) && std::isfinite (range.high) && range.high > range.low;
}

// The unclamped place of a value; callers clamp it or use it to tell which side it left.
double unclampedValueY (double v, SValueRange range, float height)
{
    return height - (v - range.low) / (range.high - range.low) * height;
}

float clampDrawerY (double y, float height)
{
    return (float) std::clamp (y, (double) -drawerOvershoot, (double) height + drawerOvershoot);
}

float valueY (double v, SValueRange range, float height)
{
    return clampDrawerY (unclampedValueY (v, range, height), height);
}

// The pixel columns of point i of n over a width W: from floor (i W / n) up to the next point's
// first, so the points tile the plot. A whole number of columns per point (W / n truncated) left
// the plot's right part bare whenever W / n was not whole, and all of it when W < n.
juce::Range<int> pointColumns (int i, float width, int n)
{
    auto edge = [width, n] (int k) { return (int) std::floor ((double) k * width / n); };
    return { edge (i), edge (i + 1) };
}

class DrawTimer
{
public:
    DrawTimer() : start (juce::Time::getHighResolutionTicks()) {}

    void logElapsed() const
    {
        const double ms = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0;
        juce::Logger::writeToLog (juce::String (ms, 1) + " ms");
    }

private:
    juce::int64 start;
};

enum class CurveZone
{
    inside,
    above,
    below,
    none
};

CurveZone zoneOfY (double unclampedY, float height)
{
    if (unclampedY < -drawerOvershoot)
        return CurveZone::above;
    if (unclampedY > height + drawerOvershoot)
        return CurveZone::below;
    return CurveZone::inside;
}

// The sub-path rules of the curves: a point after an inside point is joined with a line; after a
// point beyond an edge, a point not beyond the same edge starts again at that edge, one point
// width back; a point beyond the same edge as the previous one adds nothing. A point that is not
// finite (zone none) breaks the path.
class ZonedPath
{
public:
    ZonedPath (juce::Path& path_, float height_) : path (path_), height (height_) {}

    void add (float x, float pointWidth, float y, CurveZone zone)
    {
        if (zone == CurveZone::none)
        {
            previous = CurveZone::none;
            return;
        }

        if (previous == CurveZone::none)
            path.startNewSubPath (x, y);
        else if (previous == CurveZone::inside)
            path.lineTo (x, y);
        else if (zone != previous)
        {
            path.startNewSubPath (x - pointWidth, previous == CurveZone::above ? -drawerOvershoot : height + drawerOvershoot);
            path.lineTo (x, y);
        }
        previous = zone;
    }

private:
    juce::Path& path;
    float height;
    CurveZone previous = CurveZone::none;
};

juce::PathStrokeType drawerStroke (float thickness, juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::beveled)
{
    return juce::PathStrokeType (thickness, joint, juce::PathStrokeType::butt);
}

// Where a value sits in a meter box from its maximum (0) to its minimum (1), kept off the ends;
// an empty box puts it at the top.
float meterValuePosition (double value, double minimum, double maximum)
{
    const double k = 1.0 - (value - minimum) / (maximum - minimum);
    if (std::isnan (k))
        return 0.01f;
    return (float) std::clamp (k, 0.01, 0.99);
}

// The vertical box of a meter from max (value, maximum) down to min (value, minimum), at least
// 1 px high.
juce::Rectangle<float> meterBox (double value, double minimum, double maximum, SValueRange range, float left,
                                 float width, float height)
{
    const float top = valueY (std::max (value, maximum), range, height);
    const float bottom = valueY (std::min (value, minimum), range, height);
    return { left, top, width, std::max (1.0f, bottom - top) };
}

// Columns of one colour as one outline per run of neighbouring columns. A rectangle per column
// gave the renderer two edges from top to bottom for every column, and building its edge table
// from them was most of a history's paint time; the outline has edges only where a top or a bottom
// changes and fills the same pixels (the rectangles' shared edges cancelled each other).
class ColumnOutline
{
public:
    explicit ColumnOutline (juce::Path& path_) : path (path_) {}

    // One column from left to right, from top down to bottom; an empty one adds nothing.
    void add (float left, float right, float top, float bottom)
    {
        if (! (right > left && bottom > top))
            return;
        if (open && left == runRight)
        {
            if (top != runTop)
            {
                path.lineTo (left, runTop);
                path.lineTo (left, top);
            }
            if (bottom != bottoms.back().second)
                bottoms.emplace_back (left, bottom);
        }
        else
        {
            finish();
            path.startNewSubPath (left, top);
            bottoms.emplace_back (left, bottom);
            open = true;
        }
        runTop = top;
        runRight = right;
    }

    // Closes the run: back along the bottoms to where it started.
    void finish()
    {
        if (! open)
            return;
        path.lineTo (runRight, runTop);
        path.lineTo (runRight, bottoms.back().second);
        for (size_t k = bottoms.size(); k-- > 0;)
        {
            path.lineTo (bottoms[k].first, bottoms[k].second);
            if (k > 0)
                path.lineTo (bottoms[k].first, bottoms[k - 1].second);
        }
        path.closeSubPath();
        bottoms.clear();
        open = false;
    }

private:
    juce::Path& path;
    std::vector<std::pair<float, float>> bottoms; // (left, bottom) wherever the bottom changes
    bool open = false;
    float runRight = 0.0f, runTop = 0.0f;
};

// The fill columns of a curve, (x, top) in drawing order, and where each one's solid part starts
// (drawBipolarCurve keeps its range's lower edge in the first); shared by every graph, since paint
// runs only on the message thread and each drawer fills and draws them within its call. Never
// destroyed, as the label lists (GraphPainting.cpp).
std::vector<float>& sharedCurveSolidTops()
{
    static auto& tops = *[] {
        auto* v = new std::vector<float>;
        v->reserve (4096);
        return v;
    }();
    return tops;
}

std::vector<juce::Point<float>>& sharedCurveFillTops()
{
    static auto& tops = *[] {
        auto* v = new std::vector<juce::Point<float>>;
        v->reserve (4096);
        return v;
    }();
    return tops;
}

// A curve's fill: each pixel column x gets a rectangle 2 px wide from x - 0.5 and its top down to
// the bottom, in order, so that neighbours overlap half a pixel on either side. With an opaque
// colour (solidBelow) a pixel that every rectangle reaching it covers whole ends up in the colour
// whatever came before, so below the tops of the columns around it the rectangles stop and one
// shape fills what lies under them: the rectangles covered the plot about three times over.
// Pixels there come out in the colour itself where the half-pixel overlaps left it one level off.
void fillCurveColumns (juce::Graphics& g, const std::vector<juce::Point<float>>& tops, float fillBottom, bool solidBelow)
{
    const int count = (int) tops.size();
    auto columnAt = [&tops, count, fillBottom] (int j, int offset) -> const juce::Point<float>* {
        const int k = j + offset;
        if (k < 0 || k >= count || tops[(size_t) k].x != tops[(size_t) j].x + (float) offset || ! (tops[(size_t) k].y < fillBottom))
            return nullptr;
        return &tops[(size_t) k];
    };
    // The rectangles that reach a device pixel are those of its columns and of two more on either
    // side at the scales from 0.75 (2 px wide from x - 0.5, a device pixel at most 1.33 px wide);
    // where the solid part of a column starts, all of them have passed their tops.
    constexpr int reach = 2;
    auto solidTop = [&] (int j) {
        float deepest = -drawerOvershoot;
        for (int o = -reach; o <= reach; ++o)
        {
            const auto* c = columnAt (j, o);
            if (c == nullptr)
                return fillBottom;
            deepest = std::max (deepest, c->y);
        }
        return std::min (fillBottom, std::ceil (deepest) + 1.0f);
    };

    auto& solid = sharedCurveSolidTops();
    solid.clear();
    if (solidBelow)
    {
        for (int j = 0; j < count; ++j)
            solid.push_back (columnAt (j, 0) != nullptr ? solidTop (j) : fillBottom);

        juce::Path below;
        ColumnOutline outline (below);
        for (int j = 0; j < count; ++j)
            outline.add (tops[(size_t) j].x, tops[(size_t) j].x + 1.0f, solid[(size_t) j], fillBottom);
        outline.finish();
        g.fillPath (below);
    }

    for (int j = 0; j < count; ++j)
    {
        const float top = tops[(size_t) j].y;
        float bottom = fillBottom;
        if (solidBelow && columnAt (j, 0) != nullptr)
        {
            // Down one row past the solid part of every column this one reaches.
            float deepest = -drawerOvershoot;
            for (int o = -reach; o <= reach; ++o)
            {
                const auto* c = columnAt (j, o);
                deepest = std::max (deepest, c == nullptr ? fillBottom : solid[(size_t) (j + o)]);
            }
            bottom = std::min (fillBottom, deepest + 1.0f);
        }
        if (top < bottom)
            g.fillRect (juce::Rectangle<float> (tops[(size_t) j].x - 0.5f, top, 2.0f, bottom - top));
    }
}

void fillTargetGlow (juce::Graphics& g, const SGraphStyle& style, float width, float t)
{
    const float half = style.glowWidth * 0.5f;
    juce::ColourGradient glow (juce::Colours::transparentBlack, 0.0f, t - half, juce::Colours::transparentBlack, 0.0f, t + half, false);
    glow.addColour (0.5, CAnalysisGraph::withAlphaFactor (style.targetColour, 0.5f));
    g.setGradientFill (glow);
    g.fillRect (juce::Rectangle<float> (0.0f, t - half, width, style.glowWidth));
    g.setColour (style.targetColour);
    g.fillRect (juce::Rectangle<float> (0.0f, t, width, 1.0f));
}
} // namespace

juce::Colour CAnalysisGraph::withAlphaFactor (juce::Colour colour, float factor)
{
    const float alpha = std::round ((float) colour.getAlpha() * factor);
    return colour.withAlpha ((juce::uint8) std::clamp (alpha, 0.0f, 255.0f));
}

void CAnalysisGraph::drawCurve (juce::Graphics& g, const CArrayGeneric<SValueRangeWithFreq>& points, SValueRange range,
                                juce::Colour fillColour, juce::Colour lineColour, float lineThickness)
{
    const DrawTimer timer;
    const auto extent = drawerExtentOf (layerExtent (g));
    const float W = extent.width, H = extent.height;
    const int n = points.getNumRows() > 0 ? points.getNumColumns() : 0;

    if (n > 0 && isDrawableRange (range))
    {
        const float pointWidth = W / (float) n;
        const float fillAlpha = (float) fillColour.getAlpha() / 255.0f;
        // The layer keeps overlapping fill columns from adding up; an opaque fill needs none (see
        // opaqueCurveFillLayer).
        const bool useLayer = fillAlpha > 0.0f && (fillAlpha < 1.0f || opaqueCurveFillLayer);
        const float fillBottom = H + drawerOvershoot;

        auto& fillTops = sharedCurveFillTops();
        fillTops.clear();
        auto fillColumns = [&fillTops] (float x, float top) { fillTops.emplace_back (x, top); };
        juce::Path path;
        ZonedPath zoned (path, H);
        const SValueRangeWithFreq* row = points.getRow (0);
        float previousY = 0.0f;
        bool previousFinite = false;
        CurveZone lastZone = CurveZone::none;

        for (int i = 0; i < n; ++i)
        {
            const double v = row[i].maximum;
            const float x = (float) i * pointWidth;
            if (! std::isfinite (v))
            {
                zoned.add (x, pointWidth, 0.0f, CurveZone::none);
                previousFinite = false;
                lastZone = CurveZone::none;
                continue;
            }

            const double rawY = unclampedValueY (v, range, H);
            const float y = clampDrawerY (rawY, H);
            const auto zone = zoneOfY (rawY, H);

            if (fillAlpha > 0.0f && i > 0 && previousFinite)
            {
                const auto columns = pointColumns (i - 1, W, n);
                for (int k = 0; k < columns.getLength(); ++k)
                {
                    const float s = (float) k / pointWidth;
                    fillColumns ((float) (columns.getStart() + k), (1.0f - s) * previousY + s * y);
                }
            }

            zoned.add (x, pointWidth, y, zone);
            previousY = y;
            previousFinite = true;
            lastZone = zone;
        }

        if (fillAlpha > 0.0f && lastZone == CurveZone::inside)
        {
            const auto columns = pointColumns (n - 1, W, n);
            for (int x = columns.getStart(); x < columns.getEnd(); ++x)
                fillColumns ((float) x, previousY);
        }

        if (useLayer)
            g.beginTransparencyLayer (fillAlpha);
        g.setColour (fillColour.withAlpha ((juce::uint8) 255));
        if (! fillTops.empty())
            fillCurveColumns (g, fillTops, fillBottom, ! useLayer);
        if (useLayer)
            g.endTransparencyLayer();

        if (lineThickness > 0.0f && lineColour.getAlpha() > 0)
        {
            g.setColour (lineColour);
            g.strokePath (path, drawerStroke (lineThickness));
        }
    }

    timer.logElapsed();
}

void CAnalysisGraph::drawBars (juce::Graphics& g, const CArrayGeneric<SGraphHistogramBarDB>& bars, SValueRange range,
                               bool holdRow, juce::Colour colour, float from, float to)
{
    if (bars.getNumRows() < 1 || ! isDrawableRange (range))
        return;

    const auto extent = drawerExtentOf (layerExtent (g));
    const float W = extent.width, H = extent.height;
    g.setColour (colour);

    const auto* row = bars.getRow (0);
    for (int i = 0; i < bars.getNumColumns(); ++i)
    {
        const auto& bar = row[i];
        if (! std::isfinite (bar.value) || ! std::isfinite (bar.lowerPosition) || ! std::isfinite (bar.upperPosition))
            continue;

        const float xs = (float) bar.lowerPosition * W + 1.0f;
        const float xe = (float) bar.upperPosition * W - 1.0f;
        const float left = xs + (xe - xs) * from;
        const float right = xs + (xe - xs) * to;
        if (right <= left)
            continue;

        const double heightOfValue = (bar.value - range.low) / (range.high - range.low) * H;
        if (holdRow)
        {
            const float top = clampDrawerY (H - heightOfValue - 1.0, H);
            g.fillRect (juce::Rectangle<float> (left, top, right - left, 2.0f));
        }
        else
        {
            const float top = H - (float) std::clamp (heightOfValue, 0.0, (double) H);
            g.fillRect (juce::Rectangle<float> (left, top, right - left, H - top));
        }
    }
}

void CAnalysisGraph::drawRangeBand (juce::Graphics& g, const CArrayGeneric<SValueMinMax>& pairs, SValueRange range,
                                    juce::Colour colour, float thickness, int maxPoints)
{
    if (thickness <= 0.0f || pairs.getNumRows() < 1 || ! isDrawableRange (range))
        return;

    const int n = pairs.getNumColumns();
    const int m = std::min (n, maxPoints);
    if (m <= 0)
        return;

    const auto extent = drawerExtentOf (layerExtent (g));
    const float W = extent.width, H = extent.height;
    const float pointWidth = W / (float) n;

    g.setColour (colour);
    juce::Path maxPath, minPath;
    ZonedPath maxZoned (maxPath, H), minZoned (minPath, H);

    const auto* row = pairs.getRow (0);
    for (int i = 0; i < m; ++i)
    {
        const float x = (float) i * pointWidth;
        if (! std::isfinite (row[i].minimum) || ! std::isfinite (row[i].maximum))
        {
            maxZoned.add (x, pointWidth, 0.0f, CurveZone::none);
            minZoned.add (x, pointWidth, 0.0f, CurveZone::none);
            continue;
        }

        const double rawMax = unclampedValueY (row[i].maximum, range, H);
        const double rawMin = unclampedValueY (row[i].minimum, range, H);
        const auto zone = rawMin < -drawerOvershoot      ? CurveZone::above
                          : rawMax > H + drawerOvershoot ? CurveZone::below
                                                         : CurveZone::inside;
        const float top = clampDrawerY (rawMax, H);
        const float bottom = clampDrawerY (rawMin, H);

        if (zone == CurveZone::inside && top < bottom)
        {
            const auto columns = pointColumns (i, W, n);
            for (int c = columns.getStart(); c < columns.getEnd(); ++c)
                g.fillRect (juce::Rectangle<float> ((float) c, top, 1.0f, bottom - top));
        }

        maxZoned.add (x, pointWidth, top, zone);
        minZoned.add (x, pointWidth, bottom, zone);
    }

    g.strokePath (maxPath, drawerStroke (thickness));
    g.strokePath (minPath, drawerStroke (thickness));
}

void CAnalysisGraph::drawRangeBandWithColumns (juce::Graphics& g, const CArrayGeneric<SValueMinMax>& pairs,
                                               SValueRange range, juce::Colour colour, float thickness, int maxPoints,
                                               float columnAlpha)
{
    if (pairs.getNumRows() < 1 || ! isDrawableRange (range))
        return;

    const auto extent = drawerExtentOf (layerExtent (g));
    const float W = extent.width, H = extent.height;
    if (H <= 0.0f)
        return;

    const double e = thickness * 0.5 / H * (range.high - range.low) * 0.5;
    const SValueRange widened { range.low - e, range.high + e };

    const int n = pairs.getNumColumns();
    const int m = std::min (n, maxPoints);
    if (columnAlpha > 0.0f && n > 0)
    {
        // One shape, so neighbouring columns never blend their shared edge twice.
        juce::Path fill;
        ColumnOutline outline (fill);
        const auto* row = pairs.getRow (0);
        for (int i = 1; i < m; ++i)
        {
            if (! std::isfinite (row[i].minimum))
                continue;
            const float top = std::clamp (valueY (row[i].minimum, widened, H), 0.0f, H);
            const auto columns = pointColumns (i, W, n);
            outline.add ((float) columns.getStart(), (float) columns.getEnd(), top, H);
        }
        outline.finish();
        g.setColour (withAlphaFactor (colour, columnAlpha));
        g.fillPath (fill);
    }

    drawRangeBand (g, pairs, widened, colour, thickness, maxPoints);
}

void CAnalysisGraph::drawLegendMeter (juce::Graphics& g, double value, double minimum, double maximum,
                                      SValueRange range, juce::Colour lineColour, juce::Colour boxColour,
                                      bool useStyleGradient)
{
    if (! isDrawableRange (range) || ! std::isfinite (value) || ! std::isfinite (minimum) || ! std::isfinite (maximum))
        return;

    const auto extent = drawerExtentOf (layerExtent (g));
    const float H = extent.height;
    const float left = extent.x + 1.0f;
    const float width = extent.width - 2.0f;
    const float k = meterValuePosition (value, minimum, maximum);

    if (boxColour.getAlpha() > 0)
    {
        const auto box = meterBox (value, minimum, maximum, range, left, width, H);
        juce::ColourGradient gradient;
        if (useStyleGradient)
        {
            juce::ColourGradient reference (boxColour.withAlpha ((juce::uint8) 255), 0.0f, 0.0f,
                                            graphStyle.bipolarLowColour, 0.0f, 1.0f, false);
            reference.addColour (0.5, graphStyle.bipolarMiddleColour);
            auto referenceAt = [&reference] (double value_) { return reference.getColourAtPosition (std::clamp ((1.0 - value_) * 0.5, 0.0, 1.0)); };

            gradient = juce::ColourGradient (withAlphaFactor (referenceAt (maximum), 0.3f), 0.0f, box.getY(),
                                             withAlphaFactor (referenceAt (minimum), 0.3f), 0.0f, box.getBottom(), false);
            gradient.addColour (k, withAlphaFactor (referenceAt (value), 0.7f));
            if (minimum < 0.0 && maximum > 0.0)
            {
                const double zeroAt = 1.0 - (0.0 - minimum) / (maximum - minimum);
                const auto there = gradient.getColourAtPosition (zeroAt);
                gradient.addColour (zeroAt, graphStyle.bipolarMiddleColour.withAlpha (there.getAlpha()));
            }
        }
        else
        {
            auto dark = boxColour;
            for (int i = 0; i < 4; ++i)
                dark = dark.darker (0.4f);
            dark = withAlphaFactor (dark, 0.2f);
            gradient = juce::ColourGradient (dark, 0.0f, box.getY(), dark, 0.0f, box.getBottom(), false);
            gradient.addColour (k, boxColour);
        }
        g.setGradientFill (gradient);
        g.fillRect (box);
    }

    g.setColour (lineColour);
    g.fillRect (juce::Rectangle<float> (left, valueY (value, range, H) - 1.0f, width, 2.0f));
}

void CAnalysisGraph::drawBandMeters (juce::Graphics& g, const CArrayGeneric<SGraphHistogramBarBipolar>& values,
                                     const CArrayGeneric<SGraphHistogramBarBipolar>& minima,
                                     const CArrayGeneric<SGraphHistogramBarBipolar>& maxima, SValueRange range,
                                     juce::Colour lineColour, juce::Colour boxColour, bool useStyleGradient)
{
    if (values.getNumRows() < 1 || minima.getNumRows() < 1 || maxima.getNumRows() < 1 || ! isDrawableRange (range))
        return;

    const auto extent = drawerExtentOf (layerExtent (g));
    const float W = extent.width, H = extent.height;
    const int n = std::min ({ values.getNumColumns(), minima.getNumColumns(), maxima.getNumColumns() });
    const float gradientAlpha = graphStyle.bipolarGradientAlpha;

    for (int i = 0; i < n; ++i)
    {
        const auto& bar = values.getRow (0)[i];
        const double value = bar.value, minimum = minima.getRow (0)[i].value, maximum = maxima.getRow (0)[i].value;
        if (! std::isfinite (value) || ! std::isfinite (minimum) || ! std::isfinite (maximum)
            || ! std::isfinite (bar.lowerPosition) || ! std::isfinite (bar.upperPosition))
            continue;

        const float xs = (float) bar.lowerPosition * W + 1.0f;
        const float width = (float) bar.upperPosition * W - 1.0f - xs;
        if (width <= 0.0f)
            continue;

        if (boxColour.getAlpha() > 0)
        {
            const auto box = meterBox (value, minimum, maximum, range, xs, width, H);
            if (useStyleGradient)
            {
                juce::ColourGradient gradient (withAlphaFactor (boxColour, gradientAlpha), 0.0f, 0.0f,
                                               withAlphaFactor (graphStyle.bipolarLowColour, gradientAlpha), 0.0f, H, false);
                gradient.addColour (0.5, withAlphaFactor (graphStyle.bipolarMiddleColour, gradientAlpha));
                g.setGradientFill (gradient);
            }
            else
            {
                const auto edge = withAlphaFactor (boxColour.withMultipliedBrightness (0.3f), gradientAlpha);
                juce::ColourGradient gradient (edge, 0.0f, box.getY(), edge, 0.0f, box.getBottom(), false);
                gradient.addColour (meterValuePosition (value, minimum, maximum), boxColour);
                g.setGradientFill (gradient);
            }
            g.fillRect (box);
        }

        g.setColour (lineColour);
        g.fillRect (juce::Rectangle<float> (xs, valueY (value, range, H) - 1.0f, width, 2.0f));
    }
}

void CAnalysisGraph::drawBipolarCurve (juce::Graphics& g, const CArrayGeneric<SValueRangeWithFreq>& values,
                                       const CArrayGeneric<SValueWithFreq>& minima,
                                       const CArrayGeneric<SValueWithFreq>& maxima, SValueRange range,
                                       juce::Colour lineColour, float lineThickness, juce::Colour fillColour,
                                       float fillAlpha)
{
    const DrawTimer timer;
    const auto extent = drawerExtentOf (layerExtent (g));
    const float W = extent.width, H = extent.height;
    const int n = values.getNumRows() > 0 ? values.getNumColumns() : 0;
    const int ranged = minima.getNumRows() > 0 && maxima.getNumRows() > 0
                           ? std::min ({ n, minima.getNumColumns(), maxima.getNumColumns() })
                           : 0;

    if (n > 0 && isDrawableRange (range))
    {
        const float dx = W / (float) n;
        const float b = lineThickness;
        const float alpha = graphStyle.bipolarGradientAlpha;
        // The place of a value with its height kept within [b, H].
        auto yOf = [&] (double v) {
            const double hgt = std::clamp ((v - range.low) / (range.high - range.low) * H, (double) b, (double) std::max (b, H));
            return (float) (H - hgt);
        };
        // The centre line keeps its whole width inside the plot at both ends: at the top edge a
        // value of +1 was drawn half outside, thinner and dimmer than -1 at the bottom.
        auto centreYOf = [&] (double v) { return std::clamp (yOf (v), b, std::max (b, H)); };
        const auto* row = values.getRow (0);
        auto valueOf = [row] (int i) { return (row[i].minimum + row[i].maximum) * 0.5; };

        juce::FillType fill;
        if (fillAlpha > 0.0f)
        {
            const auto top = fillColour.withAlpha (alpha);
            juce::ColourGradient gradient (top, 2.0f, 0.0f, withAlphaFactor (graphStyle.bipolarLowColour, alpha), 2.0f, H, false);
            gradient.addColour (0.1, top);
            gradient.addColour (0.5, withAlphaFactor (graphStyle.bipolarMiddleColour, alpha));
            gradient.addColour (0.9, withAlphaFactor (graphStyle.bipolarLowColour, alpha));
            gradient.multiplyOpacity (fillAlpha);
            fill = juce::FillType (gradient);
        }
        else
        {
            fill = juce::FillType (fillColour.withAlpha (alpha));
        }

        juce::Path centre;
        bool started = false;
        float lastY = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const double v = valueOf (i);
            if (! std::isfinite (v))
                continue;
            const float y = centreYOf (v);
            if (! started)
            {
                centre.startNewSubPath (0.0f, y);
                started = true;
            }
            centre.lineTo ((float) i * dx + 0.5f, y);
            lastY = y;
        }
        if (started)
            centre.lineTo (W, lastY);

        // The range as one outline: its upper edge left to right, then its lower edge back. It
        // covers what a quadrilateral per point covered (their shared sides cancel), but a shape
        // per point put two edges into every row of the band for each point, which the
        // renderer's edge table had to sort and walk in every row.
        juce::Path area;
        if (fillColour.getAlpha() > 0 && ranged > 0)
        {
            const auto* mins = minima.getRow (0);
            const auto* maxs = maxima.getRow (0);
            auto& lower = sharedCurveFillTops(); // free outside drawCurve
            lower.clear();
            bool first = true;
            float loMid = 0, hiMid = 0, prevLo = 0, prevHi = 0;
            for (int i = 0; i < ranged; ++i)
            {
                const double v = valueOf (i), lo = mins[i].value, hi = maxs[i].value;
                if (! std::isfinite (v) || ! std::isfinite (lo) || ! std::isfinite (hi))
                    continue;
                const float loY = yOf (std::min (v, lo)), hiY = yOf (std::max (v, hi));
                const float x = (float) i * dx;
                if (first)
                {
                    loMid = prevLo = yOf (lo);
                    hiMid = prevHi = yOf (hi);
                    area.startNewSubPath (0.0f, hiMid);
                    lower.push_back ({ 0.0f, loMid });
                    first = false;
                }
                hiMid = (hiY + prevHi) * 0.5f;
                loMid = (loY + prevLo) * 0.5f;
                area.lineTo (x, hiMid);
                lower.push_back ({ x, loMid });
                prevLo = loY;
                prevHi = hiY;
            }
            if (! first)
            {
                area.lineTo (W, hiMid);
                area.lineTo (W, loMid);
                for (auto p = lower.rbegin(); p != lower.rend(); ++p)
                    area.lineTo (*p);
                area.closeSubPath();
            }
        }

        if (! g.getClipBounds().isEmpty() && ! area.isEmpty())
        {
            g.setFillType (fill);
            g.fillPath (area);
        }
        if (b > 0.0f && lineColour.getAlpha() > 0)
        {
            g.setColour (lineColour);
            g.strokePath (centre, drawerStroke (b, juce::PathStrokeType::curved));
        }
    }

    timer.logElapsed();
}

void CAnalysisGraph::drawHistoryColumns (juce::Graphics& g, const CArrayGeneric<SValueMinMax>& pairs,
                                         SValueRange range, juce::Colour colour, float thickness, int maxPoints,
                                         juce::Colour columnColour, double target)
{
    const DrawTimer timer;
    const auto extent = drawerExtentOf (layerExtent (g));
    const float W = extent.width, H = extent.height;
    const bool drawable = isDrawableRange (range) && pairs.getNumRows() > 0;

    if (drawable && columnColour.getAlpha() > 0)
    {
        const int n = pairs.getNumColumns();
        const int m = std::min (n, maxPoints);
        const auto* row = pairs.getRow (0);
        const float zero = valueY (0.0, range, H);

        // Each point at its own share of the width, like the outline: placed at its index, a
        // history longer or shorter than the plot is wide drifted away from its outline.
        // One shape for all columns: filled one by one, neighbours blend their shared edge twice
        // at scales that put it inside a device pixel, and a translucent fill shows a hatch.
        juce::Path fill;
        ColumnOutline outline (fill);
        for (int i = 1; i < m; ++i)
        {
            if (! std::isfinite (row[i].minimum))
                continue;
            const float v = std::clamp (valueY (row[i].minimum, range, H), 0.0f, H);
            const auto columns = pointColumns (i, W, n);
            if (v < zero)
                outline.add ((float) columns.getStart(), (float) columns.getEnd(), v, v + zero);
        }
        outline.finish();
        g.setColour (columnColour);
        g.fillPath (fill);

        g.beginTransparencyLayer ((float) graphStyle.emphasisColour.getAlpha() / 255.0f);
        g.setColour (graphStyle.emphasisColour.withAlpha ((juce::uint8) 255));
        bool inRun = false;
        for (int i = 1; i < m; ++i)
        {
            const auto& p = row[i];
            const auto& q = row[i - 1];
            if (! std::isfinite (p.minimum) || ! std::isfinite (p.maximum) || ! std::isfinite (q.minimum))
                continue;
            const float yPrevious = valueY (q.minimum, range, H), yThis = valueY (p.minimum, range, H);
            const float top = std::min (yPrevious, yThis);
            const float span = std::max (1.0f, std::max (yPrevious, yThis) - top);
            const float x = (float) pointColumns (i, W, n).getStart();
            if (p.minimum > 1.0 && p.maximum > 1.0)
            {
                if (! inRun)
                {
                    g.fillRect (juce::Rectangle<float> (x - 1.0f, top, 1.0f, span));
                    g.fillRect (juce::Rectangle<float> (x - 2.0f, top, 1.0f, span));
                }
                g.fillRect (juce::Rectangle<float> (x - 0.25f, top, 2.5f, span));
                inRun = true;
            }
            else if (inRun)
            {
                g.fillRect (juce::Rectangle<float> (x, top, 1.0f, span));
                inRun = false;
            }
        }
        g.endTransparencyLayer();

        if (std::isfinite (target))
        {
            const double t = unclampedValueY (target, range, H);
            if (t >= 0.0 && t < H)
                fillTargetGlow (g, graphStyle, W, (float) t);
        }
    }

    timer.logElapsed();
    drawRangeBand (g, pairs, range, colour, thickness, maxPoints);
}

void CAnalysisGraph::drawTargetLine (juce::Graphics& g, SValueRange range, double target)
{
    if (! isDrawableRange (range) || ! std::isfinite (target))
        return;
    const auto extent = drawerExtentOf (layerExtent (g));
    const double t = unclampedValueY (target, range, extent.height);
    if (t >= 0.0 && t < extent.height)
        fillTargetGlow (g, graphStyle, extent.width, (float) t);
}

void CAnalysisGraph::drawHistoryAboveTarget (juce::Graphics& g, const CArrayGeneric<SValueMinMax>& pairs,
                                             SValueRange range, juce::Colour colour, float thickness, int maxPoints,
                                             float alpha, double target)
{
    const DrawTimer timer;
    const auto extent = drawerExtentOf (layerExtent (g));
    const float W = extent.width, H = extent.height;

    if (alpha > 0.0f && isDrawableRange (range) && std::isfinite (target) && pairs.getNumRows() > 0
        && pairs.getNumColumns() > 0)
    {
        const int n = pairs.getNumColumns();
        const int m = std::min (n, maxPoints);
        const auto* row = pairs.getRow (0);
        const float t = valueY (target, range, H);
        auto columnTop = [&] (int i) { return std::clamp (valueY (row[i].minimum, range, H), 0.0f, H); };

        // Each colour as one shape, so neighbouring columns never blend their shared edge twice.
        juce::Path below, over;
        ColumnOutline belowOutline (below), overOutline (over);
        for (int i = 1; i < m; ++i)
        {
            if (! std::isfinite (row[i].minimum))
                continue;
            const float c = columnTop (i);
            const auto columns = pointColumns (i, W, n);
            const bool aboveTarget = t > c;
            if (aboveTarget)
                overOutline.add ((float) columns.getStart(), (float) columns.getEnd(), c, t);
            if (aboveTarget && ! (t < H))
                continue;
            const float top = aboveTarget ? t : c;
            belowOutline.add ((float) columns.getStart(), (float) columns.getEnd(), top, H);
        }
        belowOutline.finish();
        overOutline.finish();
        g.setColour (withAlphaFactor (colour, alpha));
        g.fillPath (below);
        g.setColour (graphStyle.overTargetColour.withAlpha (alpha));
        g.fillPath (over);
    }

    drawRangeBand (g, pairs, range, colour, thickness, maxPoints);
    timer.logElapsed();
}

void CAnalysisGraph::drawSilenceShading (juce::Graphics& g, const CArrayGeneric<SValueMinMax>& pairs, int maxPoints)
{
    if (pairs.getNumRows() < 1 || pairs.getNumColumns() < 1)
        return;

    const auto extent = drawerExtentOf (layerExtent (g));
    const float W = extent.width, H = extent.height;
    const int n = pairs.getNumColumns();
    const int m = std::min (n, maxPoints);
    const auto* row = pairs.getRow (0);
    const auto colour = graphStyle.silenceColour;

    // The fade level counts fifths, so five steps reach exactly 1 and exactly 0.
    constexpr int fullLevel = 5;
    int level = 0;
    int runStart = -1;
    for (int i = 0; i < m; ++i)
    {
        const bool silent = row[i].minimum < -90.0 || row[i].maximum < -90.0;
        const auto columns = pointColumns (i, W, n);
        for (int x = columns.getStart(); x < columns.getEnd(); ++x)
        {
            level = silent ? std::min (fullLevel, level + 1) : std::max (0, level - 1);
            if (level == fullLevel)
            {
                if (runStart < 0)
                    runStart = x;
                continue;
            }
            if (runStart >= 0)
            {
                g.setColour (colour);
                g.fillRect (juce::Rectangle<float> ((float) runStart, 0.0f, (float) (x - runStart), H));
                runStart = -1;
            }
            if (level > 0)
            {
                g.setColour (withAlphaFactor (colour, (float) level / fullLevel));
                g.fillRect (juce::Rectangle<float> ((float) x, 0.0f, 1.0f, H));
            }
        }
    }
    if (runStart >= 0)
    {
        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> ((float) runStart, 0.0f, W - (float) runStart, H));
    }
}

} // namespace zanalysis
