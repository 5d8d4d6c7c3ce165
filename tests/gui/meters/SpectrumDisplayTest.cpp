/*
 * Tests the spectrum display and its analyser graph by building analysis snapshots in memory,
 * delivering them to a fixture, painting, and checking pixel colours, axis labels, hover texts and
 * parameter writes. Helper functions fill a peak or average result set either as a log-spaced
 * curve or as ten bands, and spectrumSnapshot joins two such fillers into one snapshot marked
 * valid over 20 .. 20000 Hz. Most tests change display settings such as layout, selected stream,
 * peak and average switches or zoom, then deliver and paint, because the checks read what the
 * latest delivery and paint left behind. The last tests cover the isolation overlay's writes to
 * the filter parameters and the band settings' flags.
 */
#include "gui/meters/AnalysisDisplayFixture.h"

#include "core/AllocationCounter.h"
#include "ui/meters/SpectrumDisplay.h"

#include <cmath>
#include <functional>
#include <memory>

using namespace zanalysis;
using korvix::gui::RecordingEditorDelegate;

namespace spectrum_display_test
{
// Frequency span in Hz given to every snapshot built here; the curve points and grid positions are
// placed on a log scale between these two values.
constexpr double spectrumLowest = 20.0, spectrumHighest = 20000.0;

// A curve of n points evenly spread over 20 .. 20000 Hz with its grid lines.
void fillSpectrumCurve (SSpectrumResults& r, int n, const std::function<double (double)>& level)
{
    // Switches the result set to curve mode and empties the bars, so no band data is left over
    // from an earlier fill.
    r.plotType = 0;
    r.bars.setEmpty();
    r.curve.setSize (1, n);
    for (int i = 0; i < n; ++i)
    {
        // x runs from 0 to 1 across the points, so n must be at least 2. With n = 880, point 0 has
        // x = 0 and point 879 has x = 1.
        const double x = (double) i / (double) (n - 1);
        // Log spacing: hz = 20 * 1000^x, so x = 0.5 gives about 632 Hz, which HoverTexts expects
        // at the middle of an 800 px wide graph.
        const double hz = spectrumLowest * std::pow (spectrumHighest / spectrumLowest, x);
        // The point carries level - 1, level and the frequency, so the two values it stores sit 1
        // dB apart.
        r.curve.getRow (0)[i] = { level (x) - 1.0, level (x), hz };
    }
    r.gridLines.clear();
    for (double hz : { 100.0, 1000.0, 10000.0 })
        r.gridLines.add ({ 1, hz, std::log2 (hz / spectrumLowest) / std::log2 (spectrumHighest / spectrumLowest) });
}

// Ten bands across the plot, the fifth centred on 1000 Hz.
void fillSpectrumBands (SSpectrumResults& r, double level)
{
    // Switches to band mode and empties the curve and grid lines, the reverse of
    // fillSpectrumCurve.
    r.plotType = 1;
    r.curve.setEmpty();
    r.gridLines.clear();
    // Two rows are sized but only row 0 is filled.
    r.bars.setSize (2, 10);
    for (int i = 0; i < 10; ++i)
    {
        auto& bar = r.bars.getRow (0)[i];
        bar.value = level;
        bar.lowerPosition = i / 10.0;
        bar.upperPosition = (i + 1) / 10.0;
        // Centres double per band with i = 4 at 1000 Hz, so band 0 is centred on 62.5 Hz and band
        // 9 on 32000 Hz. Band 4 covers positions 0.4 .. 0.5, which is why a hover at 372 of 800 px
        // snaps to 1000 Hz.
        bar.centre = 1000.0 * std::pow (2.0, i - 4);
    }
}

// Builds a heap snapshot whose peak and average sets are filled by the two callbacks, so any mix
// of curve and band results can be combined.
std::unique_ptr<SAnalysisGraphSnapshot> spectrumSnapshot (const std::function<void (SSpectrumResults&)>& peak,
                                                          const std::function<void (SSpectrumResults&)>& average)
{
    auto s = std::make_unique<SAnalysisGraphSnapshot>();
    peak (s->spectrumPeak);
    average (s->spectrumAverage);
    s->spectrumSpan = { spectrumLowest, spectrumHighest };
    // Marked valid with the 20 .. 20000 Hz span;
    // SnapshotWithoutSpectrumKeepsTheRangesAndDeliveriesStopAllocating clears this flag to test a
    // rejected delivery.
    s->spectrumValid = true;
    return s;
}

// Filler for a flat curve of 880 points at a fixed level, ready to pass to spectrumSnapshot.
auto curveAt (double level)
{
    return [level] (SSpectrumResults& r) { fillSpectrumCurve (r, 880, [level] (double) { return level; }); };
}
// Filler for ten bands all at the given level.
auto bandsAt (double level)
{
    return [level] (SSpectrumResults& r) { fillSpectrumBands (r, level); };
}

// Local copies of the fixture's filter parameter addresses, so the test cases below can name them
// and compare them with recorded writes.
const auto filterModeAddress = AnalysisDisplayFixture<korvix::SpectrumDisplay>::filterModeAddress;
const auto filterLowAddress = AnalysisDisplayFixture<korvix::SpectrumDisplay>::filterLowAddress;
const auto filterHighAddress = AnalysisDisplayFixture<korvix::SpectrumDisplay>::filterHighAddress;

// Adds a level-to-pixel helper for curve mode to the shared fixture.
struct SpectrumDisplayFixture : AnalysisDisplayFixture<korvix::SpectrumDisplay>
{
    // The y of a level on the curve range -120 .. 0 in plot A.
    int curveY (double level) { return plot().getY() + (int) (plot().getHeight() * -level / 120.0); }
};

// Compares red, green and blue only, each within the tolerance, so alpha is ignored.
bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Scans rows y0 .. y1 inclusive in one column and stops at the first match; with y0 equal to y1 it
// checks a single pixel.
bool columnHasColour (const juce::Image& image, int x, int y0, int y1, juce::Colour colour, int tolerance)
{
    for (int y = y0; y <= y1; ++y)
        if (sameColour (image.getPixelAt (x, y), colour, tolerance))
            return true;
    return false;
}

TEST (SpectrumGraph, CurvePassesUseTheirColoursPerMode)
{
    SpectrumDisplayFixture f;
    // Levels and probes off the 6 dB grid lines.
    const auto snapshot = spectrumSnapshot (curveAt (-33.5), curveAt (-63));
    // Stream B's levels, -21 peak and -39 average, so its average line lies above A's average at
    // -63 in the overlaid check.
    const auto other = spectrumSnapshot (curveAt (-21), curveAt (-39));
    SGraphStreamStyle a, b;
    createStreamAStyle (a);
    createStreamBStyle (b);

    // Alone: the peak's dark fill, the average's fill below it and the peak's bright outline.
    f.display.setStreamLayout (0);
    f.deliver (*snapshot, *other);
    auto image = f.paint();
    const int x = f.plot().getCentreX();
    EXPECT_TRUE (sameColour (image.getPixelAt (x, f.curveY (-50)), a.spectrumPeakFill));
    EXPECT_TRUE (sameColour (image.getPixelAt (x, f.curveY (-93)), a.spectrumAverageFill));
    // A wider tolerance of 6 because the outline is sampled on the peak level row itself.
    EXPECT_TRUE (columnHasColour (image, x, f.curveY (-33.5), f.curveY (-33.5), a.spectrumPeakLine, 6));

    // Overlaid with A selected: A behind, filled in its darker shade; B in front, outlines only.
    f.display.setShowPeak (false);
    f.display.setStreamLayout (2);
    f.display.setSelectedStream (0);
    f.deliver (*snapshot, *other);
    image = f.paint();
    EXPECT_TRUE (sameColour (image.getPixelAt (x, f.curveY (-93)), a.spectrumAverageBehind));
    // -52 lies below B's average line at -39; no B fill there shows B is drawn as outlines only.
    EXPECT_FALSE (sameColour (image.getPixelAt (x, f.curveY (-52)), b.spectrumAverageFill, 30)); // B not filled
    EXPECT_TRUE (sameColour (image.getPixelAt (x, f.curveY (-39)), b.spectrumAverageLineFront, 40));
}

TEST (SpectrumGraph, OverlaidBandsShareEachSlotWithTheSelectedStreamOnTheRight)
{
    SpectrumDisplayFixture f;
    f.display.setShowPeak (false);
    f.display.setSelectedStream (0); // A is monitored
    // Equal data in both streams, so any colour difference inside a bar comes only from which
    // stream owns that part of the slot.
    const auto a = spectrumSnapshot (bandsAt (-12), bandsAt (-12));
    const auto b = spectrumSnapshot (bandsAt (-12), bandsAt (-12));
    f.deliver (*a, *b);
    const auto image = f.paint();

    SGraphStreamStyle styleA, styleB;
    createStreamAStyle (styleA);
    createStreamBStyle (styleB);
    // Slot 3 of 10 spans 264 .. 352 px of 880; its bar 265 .. 351, split at 38 %.
    const auto plot = f.plot();
    const int y = plot.getBottom() - 20;
    // Slot 3 spans 3 * 88 = 264 .. 352 px, and its bar runs from 265, 86 px wide. Fractions 0.05
    // and 0.35 fall left of the 38 % split and expect B, while 0.41 and 0.95 fall right of it and
    // expect A, the selected stream.
    const float left = plot.getX() + 265.0f, width = 86.0f;
    EXPECT_TRUE (sameColour (image.getPixelAt ((int) (left + width * 0.05f), y), styleB.spectrumAverageBar));
    EXPECT_TRUE (sameColour (image.getPixelAt ((int) (left + width * 0.35f), y), styleB.spectrumAverageBar));
    EXPECT_TRUE (sameColour (image.getPixelAt ((int) (left + width * 0.41f), y), styleA.spectrumAverageBar));
    EXPECT_TRUE (sameColour (image.getPixelAt ((int) (left + width * 0.95f), y), styleA.spectrumAverageBar));
}

TEST (SpectrumGraph, MessageAndMixedModesLeaveThePlotEmpty)
{
    SpectrumDisplayFixture f;
    const auto curves = spectrumSnapshot (curveAt (-30), curveAt (-60));
    const auto background = juce::Colour (0xff212121u);
    SGraphStreamStyle a;
    createStreamAStyle (a);

    // Both result sets off: the message box and no stream.
    f.display.setStreamLayout (0);
    f.display.setShowPeak (false);
    f.display.setShowAverage (false);
    f.deliver (*curves, *curves);
    auto image = f.paint();
    EXPECT_TRUE (f.graph().isMessageVisible());
    EXPECT_EQ (f.graph().getMessageText(), "Please select Peak or Average to enable visuals!");
    // A 45 px tall box centred on a 400 px height: (400 - 45) / 2 = 177 in integer division, and
    // the probe sits 3 px inside its top edge.
    const int boxTop = (400 - 45) / 2;
    EXPECT_TRUE (sameColour (image.getPixelAt (456, boxTop + 3), juce::Colours::black, 12));
    EXPECT_FALSE (sameColour (image.getPixelAt (f.plot().getCentreX(), f.curveY (-93)), a.spectrumAverageFill, 20));
    f.display.setShowAverage (true);
    // Turning one result set back on hides the message right away, before any new paint.
    EXPECT_FALSE (f.graph().isMessageVisible());
    image = f.paint();
    EXPECT_TRUE (sameColour (image.getPixelAt (f.plot().getCentreX(), f.curveY (-93)), a.spectrumAverageFill));

    // A in bands and B as a curve: layouts 3 and 4 draw nothing at all, 1 and 2 their stream.
    const auto bands = spectrumSnapshot (bandsAt (-12), bandsAt (-12));
    f.deliver (*bands, *curves);
    // A in bands and B as a curve cannot be compared, which decides what the layouts below draw.
    EXPECT_FALSE (f.graph().areStreamsComparable());
    // Choices 2 and 3 map to layouts 4 and 3 (see SettingsZoomLayoutAndSelection); each probe must
    // equal the background exactly, with no tolerance.
    for (int choice : { 2, 3 })
    {
        f.display.setStreamLayout (choice);
        image = f.paint();
        for (int y : { 50, 200, 350 })
            EXPECT_EQ (image.getPixelAt (300, y), background) << choice << " " << y;
    }
    // Choice 0 maps to layout 1 and draws A's average bars; choice 1 maps to layout 2 and draws
    // B's average curve fill.
    f.display.setStreamLayout (0);
    image = f.paint();
    EXPECT_TRUE (sameColour (image.getPixelAt (f.plot().getX() + 300, f.plot().getBottom() - 20), a.spectrumAverageBar));
    f.display.setStreamLayout (1);
    image = f.paint();
    SGraphStreamStyle b;
    createStreamBStyle (b);
    EXPECT_TRUE (sameColour (image.getPixelAt (f.plot().getCentreX(), f.curveY (-93)), b.spectrumAverageFill));
}

TEST (SpectrumGraph, BandModeWithoutPeaksDrawsTheAverageBarsAlone)
{
    SpectrumDisplayFixture f;
    f.display.setStreamLayout (0);
    // Peaks at -6, average at -30 on -60 .. 36.
    const auto a = spectrumSnapshot (bandsAt (-6), bandsAt (-30));
    f.deliver (*a, *a);
    SGraphStreamStyle style;
    createStreamAStyle (style);
    const int x = f.plot().getX() + 300;
    const auto plot = f.plot();
    // Maps a level on the band range -60 .. 36, 96 dB tall, to a row: -12 lands exactly half-way
    // down.
    auto yOf = [&plot] (double level) { return plot.getY() + (int) (plot.getHeight() * (36.0 - level) / 96.0); };

    auto image = f.paint();
    // -15 lies between the peak at -6 and the average at -30, inside the peak bar; the hold line
    // is expected at the peak level.
    EXPECT_TRUE (sameColour (image.getPixelAt (x, yOf (-15)), style.spectrumPeakBar));
    EXPECT_TRUE (sameColour (image.getPixelAt (x, yOf (-6)), style.spectrumHoldLine, 40));

    f.display.setShowPeak (false);
    image = f.paint();
    EXPECT_FALSE (sameColour (image.getPixelAt (x, yOf (-15)), style.spectrumPeakBar, 10));
    EXPECT_FALSE (sameColour (image.getPixelAt (x, yOf (-6)), style.spectrumHoldLine, 60));
    // -45 lies below the average at -30, inside the average bar that remains once peaks are off.
    EXPECT_TRUE (sameColour (image.getPixelAt (x, yOf (-45)), style.spectrumAverageBar));
}

TEST (SpectrumGraph, ValueLabelsFitTwentyTwoOrTenWhenStacked)
{
    SpectrumDisplayFixture f;
    const auto curves = spectrumSnapshot (curveAt (-30), curveAt (-60));
    f.deliver (*curves, *curves);
    SGraphLabelList labels;
    f.graph().getValueAxisLabelsA (labels); // -120 .. 0: every 6 dB
    // 120 dB split into 6 dB steps gives 120 / 6 + 1 = 21 labels including both ends.
    EXPECT_EQ (labels.labels.size(), 21);
    f.display.setStreamLayout (3);
    f.graph().getValueAxisLabelsA (labels); // stacked: every 12 dB
    // With 12 dB steps: 120 / 12 + 1 = 11 labels.
    EXPECT_EQ (labels.labels.size(), 11);
    f.graph().getFrequencyAxisLabelsA (labels);
    EXPECT_EQ (labels.labels.size(), 3); // the grid list
}

// A repaint of part of the plot draws there what a whole paint draws: the curves, the background
// and the hover read-out are laid out in their layer's own area, not in the repainted part.
TEST (SpectrumGraph, APartialRepaintDrawsWhatAWholeOneDraws)
{
    SpectrumDisplayFixture f;
    // Each slope falls 70 dB across the span from its top level, so the curves cross many rows and
    // edges land in each repainted area.
    const auto slope = [] (double top) {
        return [top] (SSpectrumResults& r) { fillSpectrumCurve (r, 880, [top] (double x) { return top - 70.0 * x; }); };
    };
    const auto a = spectrumSnapshot (slope (-10), slope (-30));
    const auto b = spectrumSnapshot (slope (-20), slope (-45));
    for (const int layout : { 0, 1, 2 })
    {
        SCOPED_TRACE ("layout " + std::to_string (layout));
        f.display.setStreamLayout (layout);
        f.deliver (*a, *b);
        f.paint();
        const auto plot = f.plot();
        // A 160 by 120 box at the centre, the bottom 40 rows, and the left 120 columns of the
        // plot; each is repainted alone and compared with a whole paint.
        for (const auto area : { juce::Rectangle<int> (plot.getCentreX() - 80, plot.getCentreY() - 60, 160, 120),
                                 plot.withTrimmedTop (plot.getHeight() - 40), plot.withTrimmedRight (plot.getWidth() - 120) })
            EXPECT_EQ (korvix::gui::pixelsDifferingInPartialPaint (f.display, area), 0) << area.toString();
    }

    // The read-out box and the crosshair around a pointer, repainted alone.
    struct PointedGraph : CSpectrumAnalyserGraph
    {
        // Fixes the pointer at (300, 200) so the read-out and crosshair are drawn in a known place
        // without real mouse input.
        juce::Point<int> getPointerPosition() override { return { 300, 200 }; }
    } graph;
    graph.setSize (912, 400);
    graph.setStreamAData (*a, *b);
    for (int i = 0; i < 7; ++i)
        korvix::gui::snapshot (graph); // past the fade-in
    for (const auto area : { juce::Rectangle<int> (250, 150, 120, 80), juce::Rectangle<int> (200, 100, 300, 40) })
        EXPECT_EQ (korvix::gui::pixelsDifferingInPartialPaint (graph, area), 0) << area.toString();
}

TEST (SpectrumGraph, HoverTexts)
{
    CSpectrumAnalyserGraph graph;
    int crosshairX = 0;
    // No text before a frequency range has arrived.
    EXPECT_EQ (graph.describeHoverPoint ({ 400, 150 }, 800, 301, crosshairX), "");

    // Curve mode on 20 .. 20000 Hz and -120 .. 0 dB.
    const auto curves = spectrumSnapshot (curveAt (-30), curveAt (-60));
    graph.setStreamAData (*curves, *curves);
    // 400 of 800 px gives x = 0.5, about 632 Hz, and row 150 of 301 is about half-way down -120 ..
    // 0, giving -60 dB.
    EXPECT_EQ (graph.describeHoverPoint ({ 400, 150 }, 800, 301, crosshairX), "632 Hz D#5   -60 dB");
    EXPECT_EQ (crosshairX, 400);

    // Band mode on -60 .. 36: half-way down over the band centred on 1000 Hz, snapped to its centre.
    graph.setBandRange (-60.0, 36.0);
    const auto bands = spectrumSnapshot (bandsAt (-12), bandsAt (-12));
    graph.setStreamAData (*bands, *bands);
    EXPECT_EQ (graph.describeHoverPoint ({ 372, 150 }, 800, 301, crosshairX), "1k Hz -12 dB");
    // The hover at 372 / 800 = 0.465 falls in band 4 (0.4 .. 0.5), so the crosshair moves to its
    // centre, 0.45 * 800 = 360.
    EXPECT_EQ (crosshairX, 360);
}

TEST (SpectrumGraph, SnapshotWithoutSpectrumKeepsTheRangesAndDeliveriesStopAllocating)
{
    SpectrumDisplayFixture f;
    f.display.setStreamLayout (0);
    const auto curves = spectrumSnapshot (curveAt (-30), curveAt (-60));
    f.deliver (*curves, *curves);
    // The overlay's frequency range is read back after each delivery below to show a rejected
    // snapshot leaves it untouched.
    auto& overlay = *f.graph().getFirstIsolationOverlay();
    EXPECT_EQ (overlay.getFrequencyRange(), juce::Range<double> (20.0, 20000.0));

    // A snapshot withdrawn by the engine: cleared, spans {0, 0}, flag off.
    SAnalysisGraphSnapshot withdrawn;
    // A default snapshot with an empty span, standing for one with no spectrum.
    withdrawn.spectrumSpan = { 0.0, 0.0 };
    auto shifted = spectrumSnapshot (curveAt (-30), curveAt (-60));
    // A valid-looking span on a snapshot flagged invalid; it must not replace 20 .. 20000 Hz
    // either.
    shifted->spectrumSpan = { 40.0, 16000.0 };
    shifted->spectrumValid = false;
    for (const SAnalysisGraphSnapshot* s : { &withdrawn, shifted.get() })
    {
        f.deliver (*s, *s);
        EXPECT_EQ (overlay.getFrequencyRange(), juce::Range<double> (20.0, 20000.0));
        EXPECT_EQ (f.graph().getFrequencyRange().lowest, 20.0);
        EXPECT_EQ (f.graph().getFrequencyRange().highest, 20000.0);
    }

    if (! korvix::test::AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocations are not counted in this build";
    const auto bands = spectrumSnapshot (bandsAt (-12), bandsAt (-20));
    // Warm-up rounds switching each stream between curve and bands, so buffers reach their final
    // sizes before counting starts.
    for (int i = 0; i < 3; ++i)
    {
        f.deliver (*curves, *bands);
        f.deliver (*bands, *curves);
    }
    korvix::test::AllocationCounter::start();
    for (int i = 0; i < 20; ++i)
    {
        f.deliver (*curves, *bands);
        f.deliver (*bands, *curves);
        f.deliver (withdrawn, withdrawn);
    }
    // After warm-up, switching modes and delivering withdrawn snapshots must not allocate at all.
    EXPECT_EQ (korvix::test::AllocationCounter::stop(), 0);
}

TEST (SpectrumDisplay, SettingsZoomLayoutAndSelection)
{
    SpectrumDisplayFixture f;
    auto& graph = f.graph();
    EXPECT_EQ (graph.getBandRange().low, -60.0);
    EXPECT_EQ (graph.getBandRange().high, 36.0);
    EXPECT_EQ (graph.getCurveRange().low, -120.0);
    EXPECT_EQ (graph.getLayout(), 4);
    EXPECT_FALSE (graph.getRegionDragger()->isThumbEnabled());
    EXPECT_EQ (graph.getFirstIsolationOverlay()->getEdgeLimits(), juce::Range<double> (10.0, 22050.0));

    auto ranges = [&graph] { return std::vector<double> { graph.getCurveRange().low, graph.getCurveRange().high,
                                                          graph.getBandRange().low, graph.getBandRange().high }; };
    f.display.setZoomLow (-50.0);
    f.display.setZoomHigh (0.0);
    // With decibel zoom on, the zoom's low and high become both the curve range and the band
    // range.
    EXPECT_EQ (ranges(), (std::vector<double> { -50, 0, -50, 0 }));
    f.display.setDecibelZoom (false);
    // Turning zoom off sets both ranges to -100 .. 36, and a zoom change made while off leaves
    // them there until zoom is turned on again.
    EXPECT_EQ (ranges(), (std::vector<double> { -100, 36, -100, 36 }));
    f.display.setZoomHigh (10.0);
    EXPECT_EQ (ranges(), (std::vector<double> { -100, 36, -100, 36 }));
    f.display.setDecibelZoom (true);
    EXPECT_EQ (ranges(), (std::vector<double> { -50, 10, -50, 10 }));
    f.display.setZoomLow (40.0);
    // A low of 40 above the high of 10 pushes the high up to 40; the next line checks a high below
    // the low pulling the low down the same way.
    EXPECT_EQ (ranges(), (std::vector<double> { 40, 40, 40, 40 }));
    f.display.setZoomHigh (-70.0);
    EXPECT_EQ (ranges(), (std::vector<double> { -70, -70, -70, -70 }));

    // Choices 0 .. 3 map to layouts 1, 2, 4, 3; another keeps the layout and its areas.
    for (auto [choice, layout] : { std::pair { 0, 1 }, { 1, 2 }, { 2, 4 }, { 3, 3 } })
    {
        f.display.setStreamLayout (choice);
        EXPECT_EQ (graph.getLayout(), layout);
    }
    graph.setSize (800, 300);
    // Set directly on the member, so the layout is 1 while the areas still belong to the previous
    // layout.
    graph.layout = 1; // changed without a relayout
    f.display.setStreamLayout (7);
    EXPECT_EQ (graph.getLayout(), 1);
    // Choice 7 is outside 0 .. 3 and changes nothing, so plot A keeps the split's height: (300 -
    // 10 - 30) / 2 = 130.
    EXPECT_EQ (graph.getAreas().plotA.getHeight(), (300 - 10 - 30) / 2); // still the split's areas

    f.display.setSelectedStream (0);
    // Selecting A swaps the draw order and selecting B restores it.
    EXPECT_TRUE (graph.isDrawOrderSwapped());
    f.display.setSelectedStream (1);
    EXPECT_FALSE (graph.isDrawOrderSwapped());
}

TEST (SpectrumDisplay, OverlayGesturesWriteTheFilter)
{
    SpectrumDisplayFixture f;
    korvix::IsolationBandSettings settings;
    settings.setFilterOn (true);
    settings.setLow (100.0f);
    settings.setHigh (1000.0f);
    f.display.setIsolationBands (settings);

    // A click without movement in the inside band (632 Hz at the overlay's centre).
    auto& overlay = *f.graph().getFirstIsolationOverlay();
    // Down and up at the same point make a click without movement, which toggles the filter mode
    // rather than moving an edge.
    const auto click = korvix::gui::mouseEventAt (overlay, juce::ModifierKeys::leftButtonModifier);
    overlay.mouseDown (click);
    overlay.mouseUp (click);
    auto writes = f.delegate.writes();
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_EQ (writes[0].address, filterModeAddress);
    // One write only, setting the mode to 1, the inside band.
    EXPECT_EQ (writes[0].value, 1.0);

    // The edge that moves away from the other is written first.
    struct Case
    {
        float currentLow, currentHigh, low, high;
        korvix::ParameterAddress first;
    };
    // In these cases low is written first when its new value stays below the current high (200 <
    // 1000, 10 < 8000), and high first otherwise (4000 is not below 60, 1000 is not below 1000).
    const Case cases[] = { { 10, 60, 4000, 8000, filterHighAddress }, { 4000, 8000, 10, 60, filterLowAddress }, { 100, 1000, 200, 2000, filterLowAddress }, { 100, 1000, 1000, 1500, filterHighAddress } };
    for (const auto& c : cases)
    {
        f.delegate.setValue (filterLowAddress, c.currentLow, nullptr);
        f.delegate.setValue (filterHighAddress, c.currentHigh, nullptr);
        // Clears earlier recorded calls so writes() holds only this gesture's two writes.
        f.delegate.calls.clear();
        f.display.isolationRegionChanged (&f.graph(), c.low, c.high);
        writes = f.delegate.writes();
        ASSERT_EQ (writes.size(), 2u);
        EXPECT_EQ (writes[0].address, c.first) << c.low;
        EXPECT_EQ (f.delegate.getValue (filterLowAddress), c.low);
        EXPECT_EQ (f.delegate.getValue (filterHighAddress), c.high);
    }
}

TEST (IsolationBandSettings, FlagsFollowTheSwitchAndMode)
{
    struct Case
    {
        bool on;
        int mode;
        bool low, inside, high;
    };
    // Filter off turns all three bands on; with the filter on, modes 0, 1 and 2 select only the
    // low, inside and high band.
    const Case cases[] = { { false, 0, true, true, true }, { true, 0, true, false, false }, { true, 1, false, true, false }, { true, 2, false, false, true } };
    for (const auto& c : cases)
    {
        korvix::IsolationBandSettings s;
        // The mode is set before the switch, so each case checks flags computed from both settings
        // together.
        s.setMode (c.mode);
        s.setFilterOn (c.on);
        EXPECT_EQ (std::vector<bool> ({ s.isLowBandOn(), s.isInsideBandOn(), s.isHighBandOn() }),
                   std::vector<bool> ({ c.low, c.inside, c.high }))
            << c.on << " " << c.mode;
    }
    korvix::IsolationBandSettings s;
    s.setLow (100.0f);
    s.setHigh (2000.0f);
    // While the filter is off, the edges read back as 1 and 32000 instead of the values just
    // stored.
    EXPECT_EQ (s.getLow(), 1.0f);
    EXPECT_EQ (s.getHigh(), 32000.0f);
    s.setFilterOn (true);
    s.setMode (2);
    // Mode 3 is outside 0 .. 2 and keeps the flags of mode 2.
    s.setMode (3); // keeps the flags
    EXPECT_EQ (std::vector<bool> ({ s.isLowBandOn(), s.isInsideBandOn(), s.isHighBandOn() }), std::vector<bool> ({ false, false, true }));
    // With the filter on, the stored edges read back unchanged.
    EXPECT_EQ (s.getLow(), 100.0f);
    EXPECT_EQ (s.getHigh(), 2000.0f);
}
} // namespace spectrum_display_test
