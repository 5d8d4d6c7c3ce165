/*
 * Draws a transparent overlay on a graph's logarithmic frequency axis, showing three bands split
 * by two edge frequencies, and lets the user drag an edge, drag or wheel a whole band, or click a
 * band. Hovering marks the grabbed edges or the band under the pointer and stores each affected
 * edge's dragStartFrequency. A drag or a wheel step then moves edges away from those stored values
 * through moveEdge, which clamps each move and hands the result to setEdge, and setEdge reports
 * the new pair to listeners. setBands writes state in from outside and notifies no one.
 * WindowRegionDragger lays a draggable thumb over the middle band and forwards the thumb's mouse
 * events into the overlay, claiming the middle band as hovered first.
 */
#include "analysis/graphs/IsolationFilterOverlay.h"

#include <algorithm>
#include <cmath>

namespace zanalysis
{

namespace
{

// 0.007 of the main display's usable width; 0 when there is no main display, so that no edge
// can be grabbed while bands still drag.
float isolationGrabToleranceForMainDisplay()
{
    // The tolerance is a pixel count fixed at construction; updateHover divides it by the axis
    // length to get an axis fraction.
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return 0.007f * (float) display->userArea.getWidth();
    return 0.0f;
}

// Fractions far off the axis still place things off-screen, without overflowing an int.
double isolationClampFraction (double fraction)
{
    // Band 0 starts at 0 Hz, and log2 of 0 is minus infinity, which maps here to -64. NaN is not
    // greater than 0, so it also maps to -64.
    return std::isfinite (fraction) ? juce::jlimit (-64.0, 64.0, fraction) : (fraction > 0.0 ? 64.0 : -64.0);
}

} // namespace

//==============================================================================
IsolationFilterOverlay::IsolationFilterOverlay (bool isVertical)
    : vertical (isVertical)
{
    // The octave count and its inverse are cached because every position conversion uses them;
    // anything that changes axisLow or axisHigh must rebuild both, as setFrequencyRange does.
    axisOctaves = std::log2 (axisHigh / axisLow);
    inverseAxisOctaves = 1.0 / axisOctaves;
    // paintOverlay reads only the band veil, hover outline and edge fields of this shared style.
    createGraphStyle (style);
    grabTolerance = isolationGrabToleranceForMainDisplay();
    // Not opaque, so the graph underneath shows through everywhere the overlay paints nothing.
    setOpaque (false);
}

IsolationFilterOverlay::~IsolationFilterOverlay() = default;

void IsolationFilterOverlay::addListener (Listener* listener)
{
    // A null listener is ignored rather than stored.
    if (listener != nullptr)
        listeners.add (listener);
}

void IsolationFilterOverlay::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

// Unlike setEdge, this calls no listener.
void IsolationFilterOverlay::setBands (float low, float high, bool band0On, bool band1On, bool band2On)
{
    // A value that is not a frequency keeps the edge where it was.
    const float given[numEdges] = { low, high };
    for (int i = 0; i < numEdges; ++i)
    {
        if (std::isfinite (given[i]))
            edges[(size_t) i].frequency = given[i];
        // The ordering pass runs after each edge is written and only ever raises a later edge to
        // the one before it. For example, low 800 and high 500 leave both edges at 800: the high
        // edge is lifted, and the low edge is never lowered.
        for (size_t k = 1; k < edges.size(); ++k)
            edges[k].frequency = std::max (edges[k].frequency, edges[k - 1].frequency);
    }
    bands[0].enabled = band0On;
    bands[1].enabled = band1On;
    bands[2].enabled = band2On;
    // Which edges can be dragged depends on the band switches, so the flags must be recomputed
    // after the switches are set.
    updateEdgeFlags();
    repaint();
}

void IsolationFilterOverlay::setFrequencyRange (juce::Range<double> range)
{
    setFrequencyRange (range.getStart(), range.getEnd());
}

void IsolationFilterOverlay::setFrequencyRange (double low, double high)
{
    // A cleared snapshot hands over {0, 0}: such a range would make every position NaN.
    if (! (std::isfinite (low) && std::isfinite (high) && low > 0.0 && low < high))
        return;
    // An unchanged range returns early and skips the repaint.
    if (low == axisLow && high == axisHigh)
        return;
    axisLow = low;
    axisHigh = high;
    axisOctaves = std::log2 (high / low);
    inverseAxisOctaves = 1.0 / axisOctaves;
    repaint();
}

// No check is made here. moveEdge applies the low limit and then the high limit, so if low exceeds
// high, the high limit wins.
void IsolationFilterOverlay::setEdgeLimits (double low, double high)
{
    edgeLowLimit = low;
    edgeHighLimit = high;
}

void IsolationFilterOverlay::copyStateFrom (const IsolationFilterOverlay& other)
{
    // Copies the edges and bands but not the axis range, the limits or interactivity. The hover
    // and grab flags copied along are cleared, so no grab carries over from the other overlay.
    edges = other.edges;
    bands = other.bands;
    clearPointerState();
}

void IsolationFilterOverlay::setInteractive (bool shouldAnswerMouse)
{
    interactive = shouldAnswerMouse;
}

//==============================================================================
double IsolationFilterOverlay::frequencyToFraction (double hz) const noexcept
{
    // With an axis from 20 Hz to 20480 Hz (10 octaves), 640 Hz lies log2(32) = 5 octaves up, at
    // fraction 0.5. A frequency outside the axis gives a fraction below 0 or above 1.
    return std::log2 (hz / axisLow) * inverseAxisOctaves;
}

double IsolationFilterOverlay::fractionToFrequency (double fraction) const noexcept
{
    return axisLow * std::exp2 (fraction * axisOctaves);
}

juce::Range<double> IsolationFilterOverlay::getBandExtent (int band) const noexcept
{
    const double e0 = edges[0].frequency, e1 = edges[1].frequency;
    switch (band)
    {
        // Band 0 runs from 0 Hz, and band 2 ends at topBandEnd. An edge below its lower neighbour
        // gives an empty range, never an inverted one.
        case 0: return { 0.0, std::max (e0, 0.0) };
        case 1: return { e0, std::max (e1, e0) };
        case 2: return { e1, std::max (topBandEnd, e1) };
        default: return {};
    }
}

double IsolationFilterOverlay::axisLength() const noexcept
{
    return (double) (vertical ? getHeight() : getWidth());
}

double IsolationFilterOverlay::pointerFraction (juce::Point<float> position) const noexcept
{
    const double length = axisLength();
    if (length <= 0.0)
        return 0.0;
    // A vertical axis runs from bottom to top, so y is flipped: on a 200 px height, y 0 is
    // fraction 1 and y 200 is fraction 0.
    return vertical ? 1.0 - (double) position.y / length : (double) position.x / length;
}

int IsolationFilterOverlay::bandAt (double hz) const noexcept
{
    // juce::Range::contains excludes the end, so a frequency exactly on an edge belongs to the
    // upper band, and an empty band never matches.
    for (int j = 0; j < numBands; ++j)
        if (getBandExtent (j).contains (hz))
            return j;
    return -1;
}

int IsolationFilterOverlay::hoveredBandWhileEditable() const noexcept
{
    // With no edge between a passing and a blocked band there is nothing to move.
    if (std::none_of (edges.begin(), edges.end(), [] (const Edge& x) { return x.enabled; }))
        return -1;
    const auto hovered = std::find_if (bands.begin(), bands.end(), [] (const Band& x) { return x.hovered; });
    return hovered == bands.end() ? -1 : (int) std::distance (bands.begin(), hovered);
}

void IsolationFilterOverlay::updateEdgeFlags() noexcept
{
    // Edge i lies between bands i and i+1 and can be dragged only when exactly one of those two
    // bands passes. With bands on, off, on, both edges are enabled; with all three on, neither is.
    for (size_t i = 0; i < edges.size(); ++i)
        edges[i].enabled = bands[i].enabled != bands[i + 1].enabled;
}

void IsolationFilterOverlay::clearPointerState() noexcept
{
    for (auto& edge : edges)
        edge.active = false;
    for (auto& band : bands)
        band.hovered = false;
}

void IsolationFilterOverlay::updateHover (juce::Point<float> position)
{
    const double p = pointerFraction (position);
    const double length = axisLength();
    // The grab zone is plus or minus grabTolerance pixels, turned into a frequency interval. For
    // example, 14 px on a 1000 px axis gives t = 0.014, and an edge counts when it lies in [lo,
    // hi).
    const double t = length > 0.0 ? (double) grabTolerance / length : 0.0;
    const double f = fractionToFrequency (p);
    const double lo = fractionToFrequency (p - t);
    const double hi = std::max (lo, fractionToFrequency (p + t));

    bool anyActive = false;
    for (auto& edge : edges)
    {
        // Every edge inside the zone becomes active, so two close edges can both be grabbed;
        // mouseDrag later keeps only one of them. Each grabbed edge stores its frequency as the
        // start of the drag.
        edge.active = edge.enabled && lo <= edge.frequency && edge.frequency < hi;
        if (edge.active)
            edge.dragStartFrequency = edge.frequency;
        anyActive = anyActive || edge.active;
    }

    for (int j = 0; j < numBands; ++j)
    {
        auto& band = bands[(size_t) j];
        // A band counts as hovered only when no edge is grabbed, so grabbing an edge wins over
        // moving the band next to it.
        band.hovered = ! anyActive && getBandExtent (j).contains (f);
        if (band.hovered)
        {
            // Both edges of the hovered band store their start frequencies, since a band drag
            // moves them together from these values.
            if (j > 0)
                edges[(size_t) j - 1].dragStartFrequency = edges[(size_t) j - 1].frequency;
            if (j < numEdges)
                edges[(size_t) j].dragStartFrequency = edges[(size_t) j].frequency;
        }
    }
    repaint();
}

void IsolationFilterOverlay::takeRegionForThumb() noexcept
{
    clearPointerState();
    // The thumb sits over band 1, so it marks band 1 as hovered and stores both edges' start
    // frequencies; a drag that starts on the thumb then moves that band.
    bands[1].hovered = true;
    for (auto& edge : edges)
        edge.dragStartFrequency = edge.frequency;
}

void IsolationFilterOverlay::moveEdge (int index, double octaves)
{
    const auto i = (size_t) index;
    // The move starts from the stored value, not the current one, so drag events carrying a
    // growing distance do not add up: one octave up from a stored 1000 Hz is 2000 Hz, whatever
    // earlier events did. The neighbour clamps come before the limits, so the limits win when the
    // two conflict.
    double v = (double) edges[i].dragStartFrequency * std::exp2 (octaves);
    if (i > 0)
        v = std::max (v, (double) edges[i - 1].frequency);
    if (i + 1 < edges.size())
        v = std::min (v, (double) edges[i + 1].frequency);
    v = std::max (edgeLowLimit, v);
    v = std::min (edgeHighLimit, v);
    setEdge (index, v);
}

void IsolationFilterOverlay::setEdge (int index, double hz)
{
    // Listeners write what they hear into the filter: a value that is no frequency never leaves.
    if (! std::isfinite ((float) hz))
        return;
    edges[(size_t) index].frequency = (float) hz;
    const float low = edges[0].frequency, high = edges[1].frequency;
    // The checker stops calling listeners if one of them deletes this component.
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this, low, high] (Listener& l) { l.bandsChanged (this, low, high); });
}

//==============================================================================
void IsolationFilterOverlay::mouseMove (const juce::MouseEvent& e)
{
    if (interactive)
        updateHover (e.position);
}

void IsolationFilterOverlay::mouseExit (const juce::MouseEvent&)
{
    clearPointerState();
    repaint();
}

void IsolationFilterOverlay::mouseDown (const juce::MouseEvent& e)
{
    // Alt is read only at the press, so pressing or releasing it during a drag changes nothing.
    altDrag = e.mods.isAltDown();
}

void IsolationFilterOverlay::mouseDrag (const juce::MouseEvent& e)
{
    if (! interactive || ! e.mods.isLeftButtonDown())
        return;

    // a is a shift in octaves along the axis. b, used only with Alt, comes from vertical pointer
    // movement alone, rounded to whole pixels, and spreads the band's edges apart or together. The
    // lower edge moves by a + b and the upper by a - b, so dragging down narrows the band.
    double a = 0.0, b = 0.0;
    if (altDrag)
    {
        const double length = vertical ? getHeight() : getWidth();
        if (length > 0.0)
            b = (double) juce::roundToInt (e.position.y - e.mouseDownPosition.y) / length * axisOctaves;
    }
    else
    {
        a = (pointerFraction (e.position) - pointerFraction (e.mouseDownPosition)) * axisOctaves;
    }

    int activeCount = 0;
    for (const auto& edge : edges)
        activeCount += edge.active ? 1 : 0;

    // keep ends at the first active edge when a < 0 and at the last when a > 0. While a is still
    // 0, both edges stay grabbed.
    if (activeCount > 1 && a != 0.0)
    {
        // Edges within one grab zone: a drag upwards takes the highest, downwards the lowest.
        int keep = -1;
        for (int i = 0; i < numEdges; ++i)
            if (edges[(size_t) i].active && (keep < 0 || a > 0.0))
                keep = i;
        for (int i = 0; i < numEdges; ++i)
            edges[(size_t) i].active = i == keep;
        activeCount = 1;
    }

    if (activeCount == 1)
    {
        for (int i = 0; i < numEdges; ++i)
            if (edges[(size_t) i].active)
                moveEdge (i, a);
    }
    else if (activeCount == 0)
    {
        // With no edge grabbed, the hovered band's edges move instead, provided at least one edge
        // can be dragged.
        const int j = hoveredBandWhileEditable();
        if (j >= 0)
        {
            const int lower = j - 1; // none for band 0
            const int upper = j < numEdges ? j : -1;
            // Each move stops at its neighbour's current frequency: the edge on the side the band
            // moves to goes first, or a move wider than the band would pin the other edge.
            if (a > 0.0 && upper >= 0)
            {
                // For example, with band 1 between 500 Hz and 1000 Hz and a = 2 octaves, the upper
                // edge goes to 4000 Hz first and then the lower edge to 2000 Hz. Moving the lower
                // edge first would stop it at 1000 Hz.
                moveEdge (upper, a - b);
                if (lower >= 0)
                    moveEdge (lower, a + b);
            }
            else
            {
                if (lower >= 0)
                    moveEdge (lower, a + b);
                if (upper >= 0)
                    moveEdge (upper, a - b);
            }
        }
    }
    repaint();
}

void IsolationFilterOverlay::mouseUp (const juce::MouseEvent& e)
{
    if (interactive)
    {
        // A release with no movement since the press counts as a click on the band under the
        // pointer.
        const bool moved = e.mouseWasDraggedSinceMouseDown() || e.position != e.mouseDownPosition;
        if (moved)
        {
            // Hovering again after a drag brings the grab and hover flags into line with where the
            // pointer now is.
            updateHover (e.position);
        }
        else
        {
            const int band = bandAt (fractionToFrequency (pointerFraction (e.position)));
            if (band >= 0)
            {
                // altDrag is cleared before the listener call, and the method returns straight
                // after, so nothing of this object is touched once listeners have run.
                altDrag = false;
                juce::Component::BailOutChecker checker (this);
                listeners.callChecked (checker, [this, band] (Listener& l) { l.bandClicked (this, band); });
                return;
            }
        }
    }
    altDrag = false;
}

void IsolationFilterOverlay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! interactive)
    {
        juce::Component::mouseWheelMove (e, wheel); // to the parent, as if the overlay were not there
        return;
    }
    const int j = hoveredBandWhileEditable();
    if (j < 0)
        return;

    const int lowerEdge = j - 1;
    const int upperEdge = j < numEdges ? j : -1;
    double lower = lowerEdge >= 0 ? (double) edges[(size_t) lowerEdge].frequency : 0.0;
    double upper = upperEdge >= 0 ? (double) edges[(size_t) upperEdge].frequency : topBandEnd;
    upper = std::max (upper, lower);
    // log2 of 0 is undefined, so a band starting at 0 Hz uses 1 Hz as its lower end when splitting
    // the wheel step.
    if (j == 0 || lower == 0.0)
    {
        lower = 1.0;
        upper = std::max (upper, 1.0);
    }

    const double f = juce::jlimit (lower, upper, fractionToFrequency (pointerFraction (e.position)));
    // o is the pointer's position inside the band on the log scale, 0 at the lower edge and 1 at
    // the upper. The lower edge moves by -o*w octaves and the upper by (1-o)*w. For example, with
    // o = 2/3 and deltaY 0.3, the lower edge drops 0.2 octave and the upper rises 0.1, so the band
    // widens around the pointer.
    const double o = upper == lower ? 0.0 : std::log2 (f / lower) / std::log2 (upper / lower);
    const double w = wheel.deltaY;

    // moveEdge works from the stored start frequency, so both edges are stored from their current
    // values before each step.
    for (const int i : { lowerEdge, upperEdge })
        if (i >= 0)
            edges[(size_t) i].dragStartFrequency = edges[(size_t) i].frequency;
    if (lowerEdge >= 0)
        moveEdge (lowerEdge, -(o * w));
    if (upperEdge >= 0)
        moveEdge (upperEdge, (1.0 - o) * w);
    repaint();
}

void IsolationFilterOverlay::resized()
{
    repaint();
}

//==============================================================================
void IsolationFilterOverlay::paint (juce::Graphics& g)
{
    if (! vertical)
    {
        paintOverlay (g, 0, 0, getWidth(), getHeight());
        return;
    }
    // The graphs' rotation for a vertical frequency axis: (x, y) -> (W - y, H + 1 - x), so the
    // axis runs from the bottom to the top of an area H wide and W high.
    const auto w = (float) getWidth(), h = (float) getHeight();
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (getLocalBounds());
    // paintOverlay then draws as if the axis were horizontal, with width and height swapped.
    g.addTransform (juce::AffineTransform (0.0f, -1.0f, w, -1.0f, 0.0f, h + 1.0f));
    paintOverlay (g, 0, 0, getHeight(), getWidth());
}

void IsolationFilterOverlay::paintOverlay (juce::Graphics& g, int x, int y, int w, int h)
{
    // Bands are drawn before edges so the edge lines stay on top of the veil and the outline. An
    // enabled band is drawn only while it is hovered.
    for (int i = 0; i < numBands; ++i)
    {
        const auto& band = bands[(size_t) i];
        if (band.enabled && ! band.hovered)
            continue;
        const auto extent = getBandExtent (i);
        const double pLo = isolationClampFraction (frequencyToFraction (extent.getStart()));
        const double pHi = isolationClampFraction (frequencyToFraction (extent.getEnd()));
        const double top = std::max (pHi, pLo);
        // A band lying wholly below or wholly above the visible axis is skipped.
        if (! (top > 0.0 && pLo < 1.0))
            continue;
        // One pixel is left free at each end of the axis and at the top and bottom.
        const int left = std::max (x + 1, juce::roundToInt (x + w * std::max (0.0, pLo)));
        const int right = std::min (x + w - 1, juce::roundToInt (x + w * std::max (std::min (1.0, top), pLo)));
        const juce::Rectangle<int> span (left, y + 1, right - left, h - 2);
        if (! band.enabled && ! span.isEmpty())
        {
            g.setColour (style.disabledBandVeil);
            g.fillRect (span);
        }
        if (band.hovered)
        {
            g.setColour (style.hoveredBandOutline);
            g.drawRoundedRectangle (span.toFloat().reduced (style.hoveredBandThickness * 0.5f),
                                    style.hoveredBandCorner, style.hoveredBandThickness);
        }
    }

    for (const auto& edge : edges)
    {
        const double p = frequencyToFraction (edge.frequency);
        if (! (p >= 0.0 && p <= 1.0) || ! (edge.enabled || edge.active))
            continue;
        // Rounds half up. An edge exactly at the top of a horizontal axis is pulled in one pixel,
        // because x + w is the first column outside the component.
        int edgeX = (int) (x + w * p + 0.5);
        if (p == 1.0 && ! vertical)
            --edgeX;
        if (edge.active)
        {
            // The glow is kept inside columns 1 to w - 2, like the band spans.
            const int glowLeft = std::max (1, edgeX - style.activeEdgeHalfWidth);
            const int glowRight = std::min (w - 2, edgeX + style.activeEdgeHalfWidth + 1);
            g.setColour (style.activeEdgeGlow);
            g.fillRect (glowLeft, y + 1, glowRight - glowLeft, h - 2);
            g.setColour (style.activeEdgeLine);
            g.fillRect (p == 1.0 && vertical ? edgeX - 2 : edgeX, y, 1, h);
        }
        else
        {
            g.setColour (style.edgeLine);
            g.fillRect (edgeX, y, 1, h);
        }
    }
}

//==============================================================================
IsolationFilterOverlay::WindowRegionDragger::WindowRegionDragger (IsolationFilterOverlay& o, bool isVertical)
    : overlay (o), vertical (isVertical), thumb (std::make_unique<Thumb> (*this))
{
    // The dragger lets clicks pass through to what lies beneath it; only its children, that is the
    // thumb, take the mouse.
    setInterceptsMouseClicks (false, true);
    addChildComponent (*thumb);

    // Entering or pressing the thumb claims band 1 and stores the edges' start frequencies, so the
    // next drag moves the region from there.
    thumb->onMouseEnter = [this] (const juce::MouseEvent&) { overlay.takeRegionForThumb(); };
    thumb->onMouseDown = [this] (const juce::MouseEvent&) { overlay.takeRegionForThumb(); };
    // The thumb's own positions: the drag's distance is what moves the region.
    thumb->onMouseDrag = [this] (const juce::MouseEvent& e) { overlay.mouseDrag (e); };
    thumb->onMouseExit = [this] (const juce::MouseEvent& e) { overlay.mouseExit (e); };
    thumb->onMouseWheel = [this] (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) {
        overlay.takeRegionForThumb();
        // The event is converted to overlay coordinates so that pointerFraction measures along the
        // overlay's axis.
        overlay.mouseWheelMove (e.getEventRelativeTo (&overlay), wheel);
    };
}

IsolationFilterOverlay::WindowRegionDragger::~WindowRegionDragger() = default;

void IsolationFilterOverlay::WindowRegionDragger::resized()
{
    placeThumb();
}

void IsolationFilterOverlay::WindowRegionDragger::placeThumb()
{
    if (! thumbEnabled)
    {
        thumb->setVisible (false);
        return;
    }
    const double lo = overlay.getEdge (0).frequency;
    const double hi = overlay.getEdge (1).frequency;
    const double pLo = isolationClampFraction (overlay.frequencyToFraction (lo));
    const double pHi = isolationClampFraction (overlay.frequencyToFraction (std::max (hi, lo)));
    // o is the fraction of the axis above the band's top.
    const double o = 1.0 - std::max (pHi, pLo);
    const int w = getWidth(), h = getHeight();

    juce::Point<int> centre;
    if (! vertical)
    {
        const int a = juce::roundToInt (pLo * w);
        // For example, with w = 400, pLo = 0.25 and a band top at 0.75: a = 100 and o*w = 100, so
        // span = 300 - 100 = 200 and the thumb is centred at x = 200.
        const int span = std::max (w - a, 0) - juce::roundToInt (o * w);
        centre = { std::max (span, 0) / 2 + a, h / 2 };
    }
    else
    {
        // Vertical positions count down from the top, so the band's low end sits at h minus its
        // fraction of h; a span under one pixel becomes 0, putting the thumb at the band's top.
        const int bottom = h - juce::roundToInt (h * pLo);
        const int top = juce::roundToInt (o * h);
        int span = bottom - top;
        if (span < 1)
            span = 0;
        centre = { w / 2, span / 2 + top };
    }
    // The thumb is a thumbSize square centred on the band's visible span.
    thumb->setBounds (centre.x - thumbSize / 2, centre.y - thumbSize / 2, thumbSize, thumbSize);
    thumb->setVisible (true);
}

//==============================================================================
IsolationFilterOverlay::WindowRegionDragger::Thumb::Thumb (WindowRegionDragger& o)
    : owner (o)
{
    // Requiring the full thumbSize on every side keeps the whole thumb inside its parent while the
    // ComponentDragger moves it.
    constrainer.setMinimumOnscreenAmounts (thumbSize, thumbSize, thumbSize, thumbSize);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void IsolationFilterOverlay::WindowRegionDragger::Thumb::mouseEnter (const juce::MouseEvent& e)
{
    hovered = true;
    repaint();
    if (onMouseEnter)
        onMouseEnter (e);
}

void IsolationFilterOverlay::WindowRegionDragger::Thumb::mouseExit (const juce::MouseEvent& e)
{
    hovered = false;
    repaint();
    if (onMouseExit)
        onMouseExit (e);
}

void IsolationFilterOverlay::WindowRegionDragger::Thumb::mouseDown (const juce::MouseEvent& e)
{
    // The dragger moves the thumb itself with the pointer, while the callback passes the same
    // event to the overlay, which moves the band.
    dragger.startDraggingComponent (this, e);
    if (onMouseDown)
        onMouseDown (e);
}

void IsolationFilterOverlay::WindowRegionDragger::Thumb::mouseDrag (const juce::MouseEvent& e)
{
    dragger.dragComponent (this, e, &constrainer);
    if (onMouseDrag)
        onMouseDrag (e);
}

void IsolationFilterOverlay::WindowRegionDragger::Thumb::mouseWheelMove (const juce::MouseEvent& e,
                                                                         const juce::MouseWheelDetails& wheel)
{
    if (onMouseWheel)
        onMouseWheel (e, wheel);
}

void IsolationFilterOverlay::WindowRegionDragger::Thumb::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (2.0f);
    // Reducing by 2 can leave a negative size on a tiny thumb, and clamping it to 0 keeps the
    // ellipse from being inverted.
    const auto ellipse = area.withSize (std::max (0.0f, area.getWidth()), std::max (0.0f, area.getHeight()));
    if (hovered)
    {
        g.setColour (owner.thumbOutline);
        g.drawEllipse (ellipse, 2.0f);
    }
    g.setColour (owner.thumbFill);
    g.fillEllipse (ellipse);
}

} // namespace zanalysis
