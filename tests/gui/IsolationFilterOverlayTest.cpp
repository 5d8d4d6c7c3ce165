/*
 * Exercises the isolation filter overlay and its region dragger by calling their JUCE mouse
 * handlers directly, then checking edge frequencies, listener reports and rendered pixels.
 * OverlayMouse turns hover, press, drag, release and wheel calls into MouseEvents for one
 * component. Between calls it keeps the press position and the moved flag, as a real gesture
 * would. OverlayFixture lays an interactive overlay along a 1000-pixel logarithmic axis and
 * records its listener calls; its at and shifted helpers turn frequencies and octave offsets into
 * pointer positions. The dragger and pixel tests build small component trees, RegionDraggerSheet
 * and PlainPlot, and render them through the harness's snapshot helpers.
 */
#include "gui/GuiHarness.h"

#include "analysis/graphs/IsolationFilterOverlay.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using zanalysis::IsolationFilterOverlay;
using namespace korvix::gui;

namespace isolation_overlay_test
{

using Dragger = IsolationFilterOverlay::WindowRegionDragger;

constexpr int overlayLength = 1000; // along the frequency axis
constexpr int overlayDepth = 200;
// Octaves spanned by the default 20 Hz to 20 kHz axis: log2(1000) ≈ 9.966. Every octave-to-pixel
// conversion below assumes this range.
const double axisOctavesDefault = std::log2 (20000.0 / 20.0);
// About 100.34 pixels per octave, so a one-octave drag moves the pointer roughly 100 pixels.
const double pixelsPerOctave = overlayLength / axisOctavesDefault;
// Fill of the plain plot under the overlay; the pixel tests build their expected veil and glow
// colours from it through over.
const juce::Colour plotColour (0xff404858);

// Keeps every report in arrival order so tests can check both content and count; the optional
// shared vector logs which listener answered, for call-order checks.
struct RecordingOverlayListener : IsolationFilterOverlay::Listener
{
    explicit RecordingOverlayListener (std::vector<int>* callOrder = nullptr, int id = 0) : order (callOrder), name (id) {}

    void bandsChanged (IsolationFilterOverlay*, float low, float high) override
    {
        // Stored as a (low, high) pair so it compares directly with the edges.
        changes.push_back ({ low, high });
        if (order != nullptr)
            order->push_back (name);
    }
    void bandClicked (IsolationFilterOverlay*, int band) override { clicks.push_back (band); }

    std::vector<std::pair<float, float>> changes;
    std::vector<int> clicks;
    // Not owned; when null, this listener records only its own calls.
    std::vector<int>* order;
    int name;
};

// Synthetic mouse input straight into a component's handlers, as JUCE would deliver it.
struct OverlayMouse
{
    juce::Component& target;
    juce::Point<float> downAt;
    juce::ModifierKeys held;
    bool movedSincePress = false;

    // Builds an event whose mouse-down position is downAt and whose timestamps are both now; moved
    // becomes the event's moved-since-press flag, so handlers see the press point and moved state
    // a real gesture would carry.
    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, bool moved = false) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now,
                                 downAt, now, 1, moved);
    }

    void move (juce::Point<float> at)
    {
        // A hover also resets the down position, so events outside a gesture carry the pointer
        // itself as their press point.
        downAt = at;
        target.mouseMove (event (at, {}));
    }
    void press (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        downAt = at;
        // The buttons and modifiers are remembered so later drag events carry them too, such as
        // alt for the narrowing drag.
        held = mods;
        movedSincePress = false;
        target.mouseDown (event (at, mods));
    }
    void dragTo (juce::Point<float> at)
    {
        // Once set, the flag stays set, so dragging back to the start still counts as moved.
        movedSincePress = movedSincePress || at != downAt;
        target.mouseDrag (event (at, held, movedSincePress));
    }
    void release (juce::Point<float> at)
    {
        movedSincePress = movedSincePress || at != downAt;
        // The release keeps the held modifiers but drops the buttons, as a mouse-up does.
        target.mouseUp (event (at, held.withoutMouseButtons(), movedSincePress));
    }
    void wheel (juce::Point<float> at, float deltaY)
    {
        downAt = at;
        // Only the vertical delta is filled; the wheel tests expect a delta of w to widen a band
        // by w octaves.
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        target.mouseWheelMove (event (at, {}), details);
    }
    // Hover, press, one drag event, release.
    void drag (juce::Point<float> from, juce::Point<float> to,
               juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // Hovering first sets the overlay's hover state (active edges, hovered band) before the
        // press, as the step-by-step tests also do.
        move (from);
        press (from, mods);
        // A single drag event makes the whole move in one step, which the far-reaching band cases
        // rely on.
        dragTo (to);
        release (to);
    }
};

// An overlay over the whole axis of a plot, interactive, listened to.
struct OverlayFixture : ::testing::Test
{
    // A horizontal overlay lies along x and a vertical one along y, both 1000 pixels long, so the
    // helpers below work for both.
    explicit OverlayFixture (bool vertical = false) : overlay (vertical)
    {
        if (vertical)
            overlay.setSize (overlayDepth, overlayLength);
        else
            overlay.setSize (overlayLength, overlayDepth);
        // Without setInteractive the overlay ignores the mouse, as
        // NothingAnswersTheMouseBeforeTheOverlayIsInteractive checks.
        overlay.setInteractive (true);
        overlay.addListener (&listener);
    }

    // Where a frequency lies on the overlay, halfway across the plot.
    juce::Point<float> at (double hz) const
    {
        // A vertical axis grows upwards, so 632.4555 Hz (fraction 0.5) sits at y = 500 and 20 Hz
        // sits at y = 1000.
        const auto p = (float) overlay.frequencyToFraction (hz);
        if (overlay.isVertical())
            return { overlayDepth / 2.0f, (1.0f - p) * overlayLength };
        return { p * overlayLength, overlayDepth / 2.0f };
    }
    // The same point moved along the axis by that many octaves' worth of pixels.
    juce::Point<float> shifted (juce::Point<float> point, double octaves) const
    {
        // Uses the default axis's scale, so it is exact only while the overlay keeps the 20 Hz to
        // 20 kHz range; upward on a vertical axis means negative y.
        const auto px = (float) (octaves * pixelsPerOctave);
        return overlay.isVertical() ? point.translated (0.0f, -px) : point.translated (px, 0.0f);
    }

    // Frequency of edge 0 (the lower) or edge 1 (the upper).
    float edge (int i) const { return overlay.getEdge (i).frequency; }

    IsolationFilterOverlay overlay;
    RecordingOverlayListener listener;
    OverlayMouse mouse { overlay, {}, {} };
};

//==============================================================================
TEST_F (OverlayFixture, AxisMapsFrequenciesLogarithmically)
{
    // 632.4555 Hz is the geometric mean of 20 and 20000, sqrt(400000), so a log axis puts it
    // exactly halfway.
    EXPECT_NEAR (overlay.frequencyToFraction (632.4555), 0.5, 1e-6);
    EXPECT_NEAR (overlay.frequencyToFraction (20.0), 0.0, 1e-12);
    EXPECT_NEAR (overlay.frequencyToFraction (20000.0), 1.0, 1e-12);
    EXPECT_NEAR (overlay.fractionToFrequency (0.5), 632.4555, 1e-3);

    // After the range changes, the midpoint becomes sqrt(10 × 22050) = 10 × sqrt(2205) ≈ 469.6 Hz.
    overlay.setFrequencyRange ({ 10.0, 22050.0 });
    EXPECT_NEAR (overlay.frequencyToFraction (10.0 * std::sqrt (2205.0)), 0.5, 1e-9);
}

TEST_F (OverlayFixture, EdgesAreDrawnAndGrabbedOnlyBetweenAPassingAndABlockedBand)
{
    struct Case
    {
        bool bands[3];
        bool edgeEnabled[2];
    };
    // An edge is enabled only where a passing band meets a blocked one: the first row enables both
    // edges, while all-pass and all-blocked rows enable none.
    const Case cases[] = {
        { { false, true, false }, { true, true } },
        { { true, false, false }, { true, false } },
        { { false, false, true }, { false, true } },
        { { true, true, true }, { false, false } },
        { { false, false, false }, { false, false } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.bands[0] << c.bands[1] << c.bands[2]);
        overlay.setBands (100.0f, 1000.0f, c.bands[0], c.bands[1], c.bands[2]);
        const auto image = snapshot (overlay);
        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (overlay.getEdge (i).enabled, c.edgeEnabled[i]);
            const double hz = i == 0 ? 100.0 : 1000.0;
            // The rounded pixel column of the edge; the edge line should appear there only when
            // the edge is enabled.
            const int column = (int) (overlay.frequencyToFraction (hz) * overlayLength + 0.5);
            EXPECT_EQ (image.getPixelAt (column, overlayDepth / 2) == juce::Colour (0xff5c5c5c), c.edgeEnabled[i]);

            // Hovering an edge marks it active only if it is enabled, and never marks the other
            // edge.
            mouse.move (at (hz));
            EXPECT_EQ (overlay.getEdge (i).active, c.edgeEnabled[i]);
            EXPECT_FALSE (overlay.getEdge (1 - i).active);
        }
    }
    // setBands never reports to listeners; only gestures do.
    EXPECT_TRUE (listener.changes.empty());
}

TEST_F (OverlayFixture, SetBandsRaisesAnEdgeBelowItsPredecessorAndTellsNoListener)
{
    // An upper edge of 100 Hz below a lower edge of 500 Hz is raised to 500, so setBands never
    // leaves the edges crossed.
    overlay.setBands (500.0f, 100.0f, false, true, false);
    EXPECT_EQ (edge (0), 500.0f);
    EXPECT_EQ (edge (1), 500.0f);
    EXPECT_TRUE (listener.changes.empty());
}

TEST_F (OverlayFixture, DraggingAnEdgeByAnOctaveDoublesIt)
{
    // Per the message, the grab tolerance is zero without a main display, and then no edge can be
    // grabbed.
    ASSERT_GT (overlay.getGrabTolerance(), 0.0f) << "no main display: edges cannot be grabbed";
    overlay.setBands (100.0f, 1000.0f, false, true, false);
    // About 100 pixels to the right takes 1000 Hz to about 2000 Hz, within half a hertz of pixel
    // rounding.
    mouse.drag (at (1000.0), shifted (at (1000.0), 1.0));
    EXPECT_NEAR (edge (1), 2000.0f, 0.5f);
    EXPECT_EQ (edge (0), 100.0f);
    // The single drag event produces exactly one report, and it carries the final edges.
    ASSERT_EQ (listener.changes.size(), 1u);
    EXPECT_EQ (listener.changes[0].first, 100.0f);
    EXPECT_EQ (listener.changes[0].second, edge (1));

    // The same in the other direction, from the lower edge.
    mouse.drag (at (100.0), shifted (at (100.0), -1.0));
    EXPECT_NEAR (edge (0), 50.0f, 0.02f);
}

TEST_F (OverlayFixture, AnEdgeStopsAtItsNeighbourAndAtTheLimits)
{
    struct Case
    {
        const char* what;
        int edge;
        double octaves;
        juce::Range<double> limits;
        float expected;
    };
    // Edges start at 300 and 1000 Hz. Five octaves down would take the upper edge to 31.25 Hz, but
    // it stops at 300; five octaves up would take the lower edge to 9600 Hz, but it stops at 1000.
    // Eight octaves overshoot either limit (300/256 ≈ 1.2 Hz, or 256000 Hz) and stop there.
    const Case cases[] = {
        { "upper edge down past the lower", 1, -5.0, { 20.0, 22050.0 }, 300.0f },
        { "lower edge up past the upper", 0, 5.0, { 20.0, 22050.0 }, 1000.0f },
        { "lower edge to the bottom limit", 0, -8.0, { 20.0, 22050.0 }, 20.0f },
        { "upper edge to the top limit", 1, 8.0, { 20.0, 22050.0 }, 22050.0f },
        { "lower edge to a set limit", 0, -8.0, { 150.0, 5000.0 }, 150.0f },
        { "upper edge to a set limit", 1, 8.0, { 150.0, 5000.0 }, 5000.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Limits are set before setBands on every pass, so each case starts from the same 300 to
        // 1000 Hz band.
        overlay.setEdgeLimits (c.limits.getStart(), c.limits.getEnd());
        overlay.setBands (300.0f, 1000.0f, false, true, false);
        const auto from = at (c.edge == 0 ? 300.0 : 1000.0);
        mouse.drag (from, shifted (from, c.octaves));
        EXPECT_FLOAT_EQ (edge (c.edge), c.expected);
        // The other edge keeps its value even when the dragged edge runs into it.
        EXPECT_EQ (edge (1 - c.edge), c.edge == 0 ? 1000.0f : 300.0f);
    }
}

TEST_F (OverlayFixture, TwoEdgesInTheGrabZoneResolveByTheDragsDirection)
{
    const float tolerance = overlay.getGrabTolerance();
    ASSERT_GT (tolerance, 2.0f) << "no main display: edges cannot be grabbed";
    // Two edges a third of the grab zone apart, the pointer between them.
    const double lowHz = 1000.0;
    // Shifts 1000 Hz up by a third of the grab tolerance in pixels, turned into a fraction and
    // back into a frequency.
    const double highHz = overlay.fractionToFrequency (overlay.frequencyToFraction (lowHz) + tolerance / 3.0 / overlayLength);
    const auto between = (at (lowHz) + at (highHz)) / 2.0f;

    for (const double octaves : { 1.0, -1.0 })
    {
        SCOPED_TRACE (octaves);
        // Bands 0 and 2 pass and band 1 is blocked, so both edges are enabled and grabbable.
        overlay.setBands ((float) lowHz, (float) highHz, true, false, true);
        mouse.move (between);
        // Both edges are active at once, so only the drag's direction can choose between them.
        ASSERT_TRUE (overlay.getEdge (0).active && overlay.getEdge (1).active);
        mouse.press (between);
        mouse.dragTo (shifted (between, octaves));
        mouse.release (shifted (between, octaves));
        // An upward drag moves the upper edge an octave and a downward drag moves the lower edge;
        // the other edge stays exact.
        if (octaves > 0)
        {
            EXPECT_EQ (edge (0), (float) lowHz);
            EXPECT_NEAR (edge (1), highHz * 2.0, 1.0);
        }
        else
        {
            EXPECT_NEAR (edge (0), lowHz / 2.0, 0.5);
            EXPECT_EQ (edge (1), (float) highHz);
        }
    }
}

TEST_F (OverlayFixture, APlainBandDragShiftsBothEdgesByTheSameOctaves)
{
    struct Case
    {
        const char* what;
        float low, high;
        double octaves;
        float expectedLow, expectedHigh;
    };
    // 2^8.64 ≈ 399, the factor used by the two far-reaching cases.
    const float up864 = (float) std::exp2 (8.64);
    // 10 × 399 ≈ 3990 Hz for the lower edge, while 60 × 399 ≈ 23900 would pass the 22050 Hz top,
    // so only the upper edge stops. Likewise 4000 / 399 ≈ 10 Hz is held at 20 Hz, while the upper
    // edge reaches 22050 / 399 ≈ 55 Hz.
    const Case cases[] = {
        { "up an octave", 100.0f, 400.0f, 1.0, 200.0f, 800.0f },
        { "down an octave", 100.0f, 400.0f, -1.0, 50.0f, 200.0f },
        { "a narrow band up by more than its width", 1000.0f, 1300.0f, 2.0, 4000.0f, 5200.0f },
        { "a narrow band down by more than its width", 1000.0f, 1300.0f, -2.0, 250.0f, 325.0f },
        // One event far beyond the band's width: the upper edge stops at its limit, the lower
        // edge does not stop at the old upper edge.
        { "10-60 Hz up 8.64 octaves", 10.0f, 60.0f, 8.64, 10.0f * up864, 22050.0f },
        { "4000-22050 Hz down 8.64 octaves", 4000.0f, 22050.0f, -8.64, 20.0f, 22050.0f / up864 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        overlay.setBands (c.low, c.high, false, true, false);
        // Inside band 1, clear of both edges' grab zones.
        const auto lowX = std::max (0.0, overlay.frequencyToFraction (c.low));
        const auto highX = std::min (1.0, overlay.frequencyToFraction (c.high));
        const auto from = at (overlay.fractionToFrequency ((lowX + highX) / 2.0));
        mouse.move (from);
        // A pointer inside an edge's grab zone would drag that edge instead, which would void the
        // case.
        ASSERT_FALSE (overlay.getEdge (0).active || overlay.getEdge (1).active) << "band narrower than the grab zone";
        mouse.drag (from, shifted (from, c.octaves));
        EXPECT_NEAR (edge (0), c.expectedLow, c.expectedLow * 1e-3f);
        EXPECT_NEAR (edge (1), c.expectedHigh, c.expectedHigh * 1e-3f);
    }

    // A narrow band dragged quickly upwards: every event moves it further than its width.
    overlay.setBands (1000.0f, 1300.0f, false, true, false);
    // The band's geometric centre, sqrt(1000 × 1300) ≈ 1140 Hz.
    const auto from = at (1140.0);
    mouse.move (from);
    ASSERT_TRUE (overlay.getBand (1).hovered);
    mouse.press (from);
    // Each offset is measured from the press point. Both edges should sit at their start times
    // 2^octaves, even though every step is wider than the band's 0.38 octaves.
    for (const double octaves : { 1.0, 2.0, 3.0, 4.0 })
    {
        SCOPED_TRACE (octaves);
        mouse.dragTo (shifted (from, octaves));
        EXPECT_NEAR (edge (0), 1000.0 * std::exp2 (octaves), 1.0);
        EXPECT_NEAR (edge (1), 1300.0 * std::exp2 (octaves), 1.0);
    }
    mouse.release (shifted (from, 4.0));
}

TEST_F (OverlayFixture, AnAltDragNarrowsDownwardsAndWidensUpwardsAboutTheBandsCentre)
{
    for (const int dy : { 50, -50 })
    {
        SCOPED_TRACE (dy);
        // A two-octave band from 200 to 800 Hz, centred on 400 Hz.
        overlay.setBands (200.0f, 800.0f, false, true, false);
        const auto from = at (400.0);
        // Sideways movement plays no part in an alt drag.
        mouse.drag (from, from.translated (30.0f, (float) dy),
                    juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
        // Vertical pixels become octaves at the axis scale: 50 px ≈ 0.498 octaves. The expected
        // width 2 − 2b means each edge moves b towards the centre, so dy = 50 leaves about 1.003
        // octaves.
        const double b = dy / (double) overlayLength * axisOctavesDefault;
        EXPECT_NEAR (std::log2 (edge (1) / edge (0)), 2.0 - 2.0 * b, 1e-5);
        // The product of the edges stays 160000, so the geometric centre stays at 400 Hz.
        EXPECT_NEAR (std::log2 ((double) edge (0) * edge (1)), std::log2 (200.0 * 800.0), 1e-5);
    }
}

TEST_F (OverlayFixture, ADragEndingWhereItBeganLeavesTheEdgesAsTheyWere)
{
    // The comparisons below are exact, so the edges must return to these values with no rounding
    // left over from the moves.
    overlay.setBands (123.4f, 987.6f, false, true, false);
    for (const double hz : { 987.6, 400.0 }) // an edge, then the band
    {
        SCOPED_TRACE (hz);
        const auto from = at (hz);
        mouse.move (from);
        mouse.press (from);
        // Offsets are relative to the press, so after +0.7 and then −0.3 octaves, returning to the
        // press point must restore the original edges.
        mouse.dragTo (shifted (from, 0.7));
        mouse.dragTo (shifted (from, -0.3));
        mouse.dragTo (from);
        mouse.release (from);
        EXPECT_EQ (edge (0), 123.4f);
        EXPECT_EQ (edge (1), 987.6f);
        // The last report carries the restored edges.
        EXPECT_EQ (listener.changes.back(), std::make_pair (123.4f, 987.6f));
    }
}

TEST_F (OverlayFixture, AClickReportsItsBandAndAMovedPressOnlyUpdatesTheHover)
{
    // With every band passing, neither edge is enabled, so a press can only be a click.
    overlay.setBands (100.0f, 1000.0f, true, true, true); // all pass: nothing to drag
    // One frequency in each band: below 100 Hz, between the edges, and above 1000 Hz.
    const std::pair<double, int> clicks[] = { { 50.0, 0 }, { 300.0, 1 }, { 5000.0, 2 } };
    for (const auto& [hz, band] : clicks)
    {
        mouse.move (at (hz));
        mouse.press (at (hz));
        mouse.release (at (hz));
        ASSERT_FALSE (listener.clicks.empty());
        EXPECT_EQ (listener.clicks.back(), band);
    }
    EXPECT_EQ (listener.clicks.size(), 3u);

    mouse.move (at (300.0));
    mouse.press (at (300.0));
    // A press that moves reports no click and no change; it only moves the hover to the band under
    // the pointer.
    mouse.dragTo (at (5000.0));
    mouse.release (at (5000.0));
    EXPECT_EQ (listener.clicks.size(), 3u);
    EXPECT_TRUE (listener.changes.empty());
    EXPECT_FALSE (overlay.getBand (1).hovered);
    EXPECT_TRUE (overlay.getBand (2).hovered);
}

TEST_F (OverlayFixture, TheWheelWidensTheHoveredBandAroundThePointer)
{
    struct Case
    {
        const char* what;
        double pointerHz;
        double lower, upper;      // the band's ends the step is measured against
        int lowerEdge, upperEdge; // -1: none
    };
    // Band 0 is measured from 1 Hz to edge 0 and band 2 from edge 1 to 24000 Hz, so an outer band
    // moves only its inner edge.
    const Case cases[] = {
        { "band 0: from 1 Hz, edge 0 only", 50.0, 1.0, 100.0, -1, 0 },
        { "band 1: both edges", 300.0, 100.0, 1000.0, 0, 1 },
        { "band 2: up to 24000 Hz, edge 1 only", 4000.0, 1000.0, 24000.0, 1, -1 },
    };
    const double w = 0.5;
    const double start[2] = { 100.0, 1000.0 };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        overlay.setBands (100.0f, 1000.0f, false, true, false);
        mouse.move (at (c.pointerHz));
        mouse.wheel (at (c.pointerHz), (float) w);
        // The pointer keeps its place o within the band, which grows by w octaves.
        const double f = overlay.fractionToFrequency (overlay.frequencyToFraction (c.pointerHz));
        // The pointer's log position in the band: for 300 Hz in 100 to 1000 Hz this is
        // log2(3)/log2(10) ≈ 0.477, so w = 0.5 moves edge 0 down 0.239 octaves and edge 1 up
        // 0.261.
        const double o = std::log2 (f / c.lower) / std::log2 (c.upper / c.lower);
        double expected[2] = { start[0], start[1] };
        if (c.lowerEdge >= 0)
            expected[c.lowerEdge] *= std::exp2 (-o * w);
        if (c.upperEdge >= 0)
            expected[c.upperEdge] *= std::exp2 ((1.0 - o) * w);
        EXPECT_NEAR (edge (0), expected[0], expected[0] * 1e-6);
        EXPECT_NEAR (edge (1), expected[1], expected[1] * 1e-6);
    }

    // Steps add up: two steps widen band 1 by their sum.
    overlay.setBands (100.0f, 1000.0f, false, true, false);
    mouse.move (at (300.0));
    mouse.wheel (at (300.0), 0.25f);
    mouse.wheel (at (300.0), 0.25f);
    // Two 0.25 steps widen the 10:1 band, log2(10) ≈ 3.32 octaves, to about 3.82.
    EXPECT_NEAR (std::log2 (edge (1) / edge (0)), std::log2 (10.0) + 0.5, 1e-5);
}

TEST_F (OverlayFixture, NothingAnswersTheMouseBeforeTheOverlayIsInteractive)
{
    // A separate overlay, never made interactive, with the same size and default axis, so the
    // fixture's at helper still maps onto it.
    IsolationFilterOverlay idle (false);
    idle.setSize (overlayLength, overlayDepth);
    idle.addListener (&listener);
    idle.setBands (100.0f, 1000.0f, false, true, false);
    OverlayMouse idleMouse { idle, {}, {} };

    const auto edgePoint = at (1000.0), bandPoint = at (300.0);
    idleMouse.drag (edgePoint, shifted (edgePoint, 1.0));
    idleMouse.drag (bandPoint, shifted (bandPoint, 1.0));
    idleMouse.move (bandPoint);
    idleMouse.press (bandPoint);
    idleMouse.release (bandPoint);
    idleMouse.wheel (bandPoint, 1.0f);

    EXPECT_TRUE (listener.changes.empty());
    EXPECT_TRUE (listener.clicks.empty());
    EXPECT_EQ (idle.getEdge (0).frequency, 100.0f);
    EXPECT_EQ (idle.getEdge (1).frequency, 1000.0f);
    // Hover state stays cleared as well.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (idle.getBand (i).hovered);
}

TEST_F (OverlayFixture, ListenersAreCalledLastAddedFirstOnceEach)
{
    std::vector<int> order;
    RecordingOverlayListener first (&order, 1), second (&order, 2);
    overlay.removeListener (&listener);
    overlay.addListener (&first);
    overlay.addListener (&second);
    // Adding first again, and adding null, must not create extra or null entries.
    overlay.addListener (&first);
    overlay.addListener (nullptr);

    overlay.setBands (100.0f, 1000.0f, false, true, false);
    mouse.move (at (300.0));
    mouse.wheel (at (300.0), 0.5f); // moves both edges: two reports
    // Two reports, each going to second and then to first, once apiece: the last added is called
    // first and the duplicate is ignored.
    EXPECT_EQ (order, (std::vector<int> { 2, 1, 2, 1 }));
}

TEST_F (OverlayFixture, ADegenerateFrequencyRangeIsIgnored)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Empty, zero-width, negative-start, NaN and infinite ranges; each must leave the default 20
    // Hz to 20 kHz axis in place.
    const juce::Range<double> ranges[] = { { 0.0, 0.0 }, { 100.0, 100.0 }, { -20.0, 20000.0 }, { nan, 20000.0 }, { 20.0, nan }, { 20.0, inf } };

    // What the gestures report on an overlay that never saw a bad range.
    const auto gestures = [this] (IsolationFilterOverlay& o) {
        OverlayMouse m { o, {}, {} };
        o.setBands (100.0f, 1000.0f, false, true, false);
        m.drag (at (300.0), shifted (at (300.0), 1.0));
        m.move (at (500.0));
        m.wheel (at (500.0), 0.5f);
    };
    gestures (overlay);
    const auto expected = listener.changes;
    ASSERT_FALSE (expected.empty());

    for (const auto& range : ranges)
    {
        SCOPED_TRACE (testing::Message() << range.getStart() << ".." << range.getEnd());
        IsolationFilterOverlay other (false);
        other.setSize (overlayLength, overlayDepth);
        other.setInteractive (true);
        RecordingOverlayListener reports;
        other.addListener (&reports);
        other.setFrequencyRange (range);
        // Both overloads are tried with the same range.
        other.setFrequencyRange (range.getStart(), range.getEnd());
        // 632.4555 Hz still maps to 0.5, so the default axis survived.
        EXPECT_NEAR (other.frequencyToFraction (632.4555), 0.5, 1e-6);
        gestures (other);
        // Reports identical to those of the unaltered overlay show the bad range changed nothing.
        EXPECT_EQ (reports.changes, expected);
    }

    // Nor does an edge given as no number reach a listener.
    overlay.setBands (100.0f, 1000.0f, false, true, false);
    // A NaN lower edge is ignored, so edge 0 keeps 100 Hz.
    overlay.setBands (std::numeric_limits<float>::quiet_NaN(), 1000.0f, false, true, false);
    EXPECT_EQ (edge (0), 100.0f);
    mouse.drag (at (300.0), shifted (at (300.0), 0.5));
    // Every report gathered in this test must hold finite edges.
    for (const auto& [low, high] : listener.changes)
        EXPECT_TRUE (std::isfinite (low) && std::isfinite (high));
}

//==============================================================================
// The region dragger: a strip under (or beside) the overlay with the thumb.

struct RegionDraggerSheet : juce::Component
{
    // Members are declared overlay first, so the overlay exists when the dragger is built around
    // it.
    explicit RegionDraggerSheet (bool vertical) : overlay (vertical), dragger (overlay, vertical)
    {
        if (vertical)
        {
            // The strip sits 5 pixels past the overlay and is 30 pixels deep, so the thumb's
            // centre across the strip is 15.
            setSize (overlayDepth + 40, overlayLength);
            overlay.setBounds (0, 0, overlayDepth, overlayLength);
            dragger.setBounds (overlayDepth + 5, 0, 30, overlayLength);
        }
        else
        {
            setSize (overlayLength, overlayDepth + 40);
            overlay.setBounds (0, 0, overlayLength, overlayDepth);
            dragger.setBounds (0, overlayDepth + 5, overlayLength, 30);
        }
        addAndMakeVisible (overlay);
        addAndMakeVisible (dragger);
        overlay.setInteractive (true);
        overlay.addListener (&listener);
    }

    void paint (juce::Graphics& g) override
    {
        // The style's background surrounds a plotColour rectangle under the overlay.
        g.fillAll (overlay.getStyle().background);
        g.setColour (plotColour);
        g.fillRect (overlay.getBounds());
    }

    // allPass makes bands 0 and 2 pass along with band 1, which leaves no enabled edge, so the
    // thumb is disabled too.
    void setRegion (float low, float high, bool allPass = false)
    {
        overlay.setBands (low, high, allPass, true, allPass);
        dragger.setThumbEnabled (! allPass);
        // Placing the thumb is an explicit step after the bands change.
        dragger.placeThumb();
    }

    IsolationFilterOverlay overlay;
    Dragger dragger;
    RecordingOverlayListener listener;
};

TEST (IsolationRegionDragger, TheThumbSitsAtTheRegionsCentreAndHidesWhileDisabled)
{
    struct Case
    {
        bool vertical;
        float low, high;
        juce::Point<int> centre; // in the dragger
    };
    // The thumb is a 20-pixel square on the region's geometric centre. 200 to 2000 Hz centres on
    // 632.4555 Hz, fraction 0.5, x = 500. 20 to 632.4555 Hz centres near 112.5 Hz, fraction 0.25,
    // x = 250 (y = 750 vertically). A zero-width band at 1000 Hz gives log2(50)/9.966 ≈ 0.566, x =
    // 566.
    const Case cases[] = {
        { false, 200.0f, 2000.0f, { 500, 15 } },
        { false, 20.0f, 632.4555f, { 250, 15 } },
        { false, 1000.0f, 1000.0f, { 566, 15 } },
        { true, 200.0f, 2000.0f, { 15, 500 } },
        { true, 20.0f, 632.4555f, { 15, 750 } },
        { true, 632.4555f, 20000.0f, { 15, 250 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.vertical << " " << c.low << ".." << c.high);
        RegionDraggerSheet sheet (c.vertical);
        auto& thumb = sheet.dragger.getThumb();
        sheet.overlay.setBands (c.low, c.high, false, true, false);
        sheet.dragger.placeThumb();
        // Setting bands and placing the thumb do not show it; only setThumbEnabled does.
        EXPECT_FALSE (thumb.isVisible()) << "disabled at construction";

        sheet.setRegion (c.low, c.high);
        EXPECT_TRUE (thumb.isVisible());
        EXPECT_EQ (thumb.getBounds(), juce::Rectangle<int> (c.centre.x - 10, c.centre.y - 10, 20, 20));

        sheet.setRegion (c.low, c.high, true);
        EXPECT_FALSE (thumb.isVisible());
    }
}

TEST (IsolationRegionDragger, DraggingTheThumbMovesTheRegionAndItsWheelResizesIt)
{
    for (const bool vertical : { false, true })
    {
        SCOPED_TRACE (vertical);
        RegionDraggerSheet sheet (vertical);
        sheet.setRegion (200.0f, 2000.0f);
        auto& thumb = sheet.dragger.getThumb();
        OverlayMouse mouse { thumb, {}, {} };

        const juce::Point<float> grip (10.0f, 10.0f);
        const auto octave = (float) pixelsPerOctave;
        mouse.move (grip);
        // OverlayMouse has no enter call, so the thumb's mouseEnter is called directly; hovering
        // the thumb also hovers band 1.
        thumb.mouseEnter (mouse.event (grip, {}));
        EXPECT_TRUE (thumb.isHovered());
        EXPECT_TRUE (sheet.overlay.getBand (1).hovered);
        mouse.press (grip);
        // One octave towards higher frequencies, right or up. The thumb moves the whole region, so
        // 200 to 2000 Hz becomes 400 to 4000 Hz, with one report per edge.
        mouse.dragTo (vertical ? grip.translated (0.0f, -octave) : grip.translated (octave, 0.0f));
        EXPECT_NEAR (sheet.overlay.getEdge (0).frequency, 400.0f, 0.05f);
        EXPECT_NEAR (sheet.overlay.getEdge (1).frequency, 4000.0f, 0.5f);
        ASSERT_EQ (sheet.listener.changes.size(), 2u);
        mouse.release (grip);

        // The wheel over the thumb at the region's centre: both edges move half the step.
        sheet.setRegion (200.0f, 2000.0f);
        // The region was reset from the 400 to 4000 Hz the drag left behind, and the reports are
        // cleared so only the wheel's reports are counted.
        sheet.listener.changes.clear();
        mouse.wheel (grip, 0.5f);
        const auto& edges = sheet.overlay;
        // The geometric centre stays at 632.4555 Hz while the width grows by the full 0.5 octaves,
        // a quarter octave per edge.
        EXPECT_NEAR (std::log2 ((double) edges.getEdge (0).frequency * edges.getEdge (1).frequency) / 2.0,
                     std::log2 (632.4555), 0.01);
        EXPECT_NEAR (std::log2 (sheet.overlay.getEdge (1).frequency / sheet.overlay.getEdge (0).frequency),
                     std::log2 (10.0) + 0.5, 1e-4);
        EXPECT_EQ (sheet.listener.changes.size(), 2u);

        // Leaving the thumb clears both its own hover and band 1's.
        thumb.mouseExit (mouse.event (grip, {}));
        EXPECT_FALSE (thumb.isHovered());
        EXPECT_FALSE (sheet.overlay.getBand (1).hovered);
    }
}

//==============================================================================
// Pixels

// The colour a translucent colour leaves over the plain plot.
juce::Colour over (juce::Colour translucent)
{
    // Composites the translucent colour over the opaque plot colour, giving the expected pixel
    // under a veil or glow.
    return plotColour.overlaidWith (translucent);
}

// Compares red, green and blue only, each within tolerance, so small blending differences pass;
// alpha is ignored.
bool nearColour (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// An overlay on a plain plot of one colour.
struct PlainPlot : juce::Component
{
    explicit PlainPlot (bool vertical) : overlay (vertical)
    {
        if (vertical)
            setSize (overlayDepth, overlayLength);
        else
            setSize (overlayLength, overlayDepth);
        // The overlay covers the whole plot, so every pixel shows the plot colour or the overlay's
        // drawing over it.
        overlay.setBounds (getLocalBounds());
        overlay.setInteractive (true);
        addAndMakeVisible (overlay);
    }
    void paint (juce::Graphics& g) override { g.fillAll (plotColour); }
    IsolationFilterOverlay overlay;
};

TEST (IsolationOverlayPixels, VeilEdgesAndHoverHorizontallyAndVertically)
{
    for (const bool vertical : { false, true })
    {
        SCOPED_TRACE (vertical);
        PlainPlot plot (vertical);
        auto& overlay = plot.overlay;
        overlay.setBands (100.0f, 1000.0f, false, true, false);
        OverlayMouse mouse { overlay, {}, {} };

        // Positions along the axis (a column, or a row counted from the top) and across it.
        const auto along = [&] (double hz) {
            // The rounded column of a frequency; on a vertical plot it becomes a row counted from
            // the top, so high frequencies get small row numbers.
            const int x = (int) (overlay.frequencyToFraction (hz) * overlayLength + 0.5);
            return vertical ? overlayLength - x : x;
        };
        // Reads the pixel at position a along the axis and across pixels across it, for either
        // orientation.
        const auto pixel = [vertical] (const juce::Image& image, int a, int across) { return vertical ? image.getPixelAt (across, a) : image.getPixelAt (a, across); };
        const auto pointAt = [vertical] (int a) { return vertical ? juce::Point<float> (100.0f, (float) a) : juce::Point<float> ((float) a, 100.0f); };

        auto image = snapshot (plot);
        const int blocked = along (40.0), passing = along (300.0), upperEdge = along (1000.0);
        // The colour expected over a blocked band.
        const auto veiled = over (juce::Colour (0x8c000000));
        // The veil spares the first and last pixel across the plot: positions 0 and 199 keep the
        // plot colour, while 1 and 198 are veiled.
        EXPECT_EQ (pixel (image, blocked, 0), plotColour);
        EXPECT_TRUE (nearColour (pixel (image, blocked, 1), veiled));
        EXPECT_TRUE (nearColour (pixel (image, blocked, overlayDepth - 2), veiled));
        EXPECT_EQ (pixel (image, blocked, overlayDepth - 1), plotColour);
        EXPECT_EQ (pixel (image, passing, 100), plotColour);
        // An inactive edge is a one-pixel line, so the pixels on either side of it differ from it.
        EXPECT_EQ (pixel (image, upperEdge, 0), juce::Colour (0xff5c5c5c));
        EXPECT_EQ (pixel (image, upperEdge, 100), juce::Colour (0xff5c5c5c));
        EXPECT_NE (pixel (image, upperEdge + 1, 100), juce::Colour (0xff5c5c5c));
        EXPECT_NE (pixel (image, upperEdge - 1, 100), juce::Colour (0xff5c5c5c));

        // The pointer on the edge: a bright line in a glow 4 px either side.
        mouse.move (pointAt (upperEdge));
        ASSERT_TRUE (overlay.getEdge (1).active);
        image = snapshot (plot);
        EXPECT_EQ (pixel (image, upperEdge, 0), juce::Colour (0xff999999));
        EXPECT_EQ (pixel (image, upperEdge, 100), juce::Colour (0xff999999));
        // On a vertical plot rows count from the top, so the higher-frequency side is −1 there.
        const int side = vertical ? -1 : 1; // towards higher frequencies
        const auto glowPassing = over (juce::Colour (0x47999999));
        const auto glowBlocked = veiled.overlaidWith (juce::Colour (0x47999999));
        // Four pixels out, the glow shows on both sides: over the plain passing band below the
        // edge and over the veil above it. Five pixels out, only plot or veil remains.
        EXPECT_TRUE (nearColour (pixel (image, upperEdge - 4 * side, 100), glowPassing));
        EXPECT_TRUE (nearColour (pixel (image, upperEdge + 4 * side, 100), glowBlocked));
        EXPECT_TRUE (nearColour (pixel (image, upperEdge + 5 * side, 100), veiled));
        EXPECT_TRUE (nearColour (pixel (image, upperEdge - 5 * side, 100), plotColour));

        // The pointer inside band 1: its rounded outline, inside the veil-free band.
        mouse.move (pointAt (passing));
        ASSERT_TRUE (overlay.getBand (1).hovered);
        image = snapshot (plot);
        // Three pixels in from the plot's border, the hovered band's outline matches the glow
        // colour within a looser tolerance of 6.
        EXPECT_TRUE (nearColour (pixel (image, passing, 3), glowPassing, 6));
        EXPECT_EQ (pixel (image, passing, 100), plotColour);
        // Hovering a band leaves the edge in its inactive colour.
        EXPECT_EQ (pixel (image, upperEdge, 100), juce::Colour (0xff5c5c5c));
    }
}

TEST (IsolationOverlayPixels, SnapshotsAtTheFourScales)
{
    for (const bool vertical : { false, true })
    {
        RegionDraggerSheet sheet (vertical);
        sheet.setRegion (120.0f, 2500.0f);
        OverlayMouse mouse { sheet.overlay, {}, {} };
        // Pixel position of the upper edge along the axis, where the pointer is placed.
        const auto p = (float) sheet.overlay.frequencyToFraction (2500.0) * overlayLength;
        auto& thumb = sheet.dragger.getThumb();
        // The thumb is hovered as well, so each snapshot shows the hovered thumb together with the
        // active edge.
        thumb.mouseEnter (OverlayMouse { thumb, {}, {} }.event ({ 10.0f, 10.0f }, {}));
        mouse.move (vertical ? juce::Point<float> (100.0f, overlayLength - p) : juce::Point<float> (p, 100.0f));
        ASSERT_TRUE (sheet.overlay.getEdge (1).active);

        for (const float s : { 0.75f, 1.0f, 1.25f, 1.5f })
        {
            SCOPED_TRACE (s);
            // Rendered at scale s; probe and areaContains below take the same scale to map layout
            // points onto device pixels.
            const auto image = snapshot (sheet, s);
            // Each image's name is built from the orientation and the scale in percent, such as
            // isolation-overlay-horizontal-125.
            writeSnapshot (image, juce::String ("isolation-overlay-") + (vertical ? "vertical-" : "horizontal-")
                                      + juce::String (juce::roundToInt (s * 100)));
            // 60 Hz lies in blocked band 0, below the 120 Hz edge, so the veil should show there
            // at every scale.
            const auto inBand0 = (float) sheet.overlay.frequencyToFraction (60.0) * overlayLength;
            const auto veilPoint = vertical ? juce::Point<float> (100.0f, overlayLength - inBand0) : juce::Point<float> (inBand0, 100.0f);
            EXPECT_TRUE (nearColour (probe (image, veilPoint, s), over (juce::Colour (0x8c000000))));
            // The thumb's fill at its centre and the bright active edge (blended with its glow where
            // a 1-px line falls between device pixels, yet apart from the glow alone).
            const auto thumbCentre = sheet.dragger.getBounds().getPosition() + thumb.getBounds().getCentre();
            // A 3-pixel square at the thumb's centre, in sheet coordinates because the thumb's
            // position is offset by the dragger's.
            EXPECT_TRUE (areaContains (image, juce::Rectangle<float> (3.0f, 3.0f).withCentre (thumbCentre.toFloat()),
                                       juce::Colour (0xffb6b6b6).interpolatedWith (sheet.overlay.getStyle().background, 0.6f), s, 20));
            // A 3-pixel strip across the full depth around the edge: exact colour at scale 1, a
            // tolerance of up to 45 at the other scales.
            EXPECT_TRUE (areaContains (image, vertical ? juce::Rectangle<float> (0.0f, overlayLength - p - 1.0f, 200.0f, 3.0f) : juce::Rectangle<float> (p - 1.0f, 0.0f, 3.0f, 200.0f),
                                       juce::Colour (0xff999999), s, s == 1.0f ? 0 : 45));
        }
    }
}

} // namespace isolation_overlay_test
