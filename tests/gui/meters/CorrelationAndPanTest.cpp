/*
 * Tests the correlation and spectral-pan displays through a shared fixture that takes two
 * snapshots, one per stream (A and B), and can paint the display to an image. bipolarSnapshot
 * builds each snapshot, and fillBipolarParts gives both its correlation and its pan results the
 * same data: either a 400-point logarithmic curve or ten bands, together with meter values and a
 * 300-entry history. Each test delivers snapshots and switches layout, stream, range, average or
 * history settings. It then checks painted pixels by hue with bipolarAreaHas, label and readout
 * texts, parameter writes recorded by the delegate, repaint requests and allocation counts. Every
 * test builds its own fixtures, so no state carries from one test to the next.
 */
#include "gui/meters/AnalysisDisplayFixture.h"

#include "analysis/graphs/GraphLabelLayout.h"
#include "core/AllocationCounter.h"
#include "gui/RepaintSpy.h"
#include "ui/meters/CorrelationDisplay.h"
#include "ui/meters/SpectralPan.h"

#include <cmath>
#include <memory>

using namespace zanalysis;
using korvix::gui::RecordingEditorDelegate;

namespace correlation_pan_test
{
// Bipolar results on 20 .. 20000 Hz: every point or band at value with its range low .. high;
// bands are ten across the axis, the fifth centred on 1000 Hz.
struct BipolarFixtureValues
{
    // Chooses between ten bars (true) and a sampled curve (false) for every envelope and average
    // this value fills.
    bool bands = false;
    // Defaults put the value strictly inside its range, so the range fill surrounds the average
    // line.
    double value = 0.5, low = 0.2, high = 0.8;
};

// Fills one envelope and average pair in a single form, bars or curve, and empties the other form
// so only the chosen one carries data.
void fillBipolarParts (SBipolarSpectralResults& envelope, SBipolarSpectralCurve& average, const BipolarFixtureValues& v)
{
    constexpr int points = 400, bandCount = 10;
    // The plot type is 2 for bars and 0 for curves, and the envelope and average always get the
    // same one.
    envelope.plotType = average.plotType = v.bands ? 2 : 0;
    average.gridLines.clear();
    envelope.gridLines.clear();
    if (v.bands)
    {
        // In bar mode the curves are emptied and no grid lines are added.
        average.curve.setEmpty();
        envelope.upperCurve.setEmpty();
        envelope.lowerCurve.setEmpty();
        for (auto* bars : { &average.bars, &envelope.upperBars, &envelope.lowerBars })
            bars->setSize (1, bandCount);
        for (int i = 0; i < bandCount; ++i)
        {
            SGraphHistogramBarBipolar bar;
            // Band i covers i/10 .. (i+1)/10 of the axis; band 4, for example, covers 0.4 .. 0.5.
            bar.lowerPosition = i / (double) bandCount;
            bar.upperPosition = (i + 1) / (double) bandCount;
            // Centres double per band: band 0 is at 62.5 Hz, band 4 at 1000 Hz and band 9 at 32000
            // Hz.
            bar.centre = 1000.0 * std::pow (2.0, i - 4);
            // One bar is reused, and only its value changes before each copy: the value goes to
            // the average, high to the upper envelope and low to the lower one.
            bar.value = v.value;
            average.bars.getRow (0)[i] = bar;
            bar.value = v.high;
            envelope.upperBars.getRow (0)[i] = bar;
            bar.value = v.low;
            envelope.lowerBars.getRow (0)[i] = bar;
        }
        return;
    }
    average.bars.setEmpty();
    envelope.upperBars.setEmpty();
    envelope.lowerBars.setEmpty();
    average.curve.setSize (1, points);
    envelope.upperCurve.setSize (1, points);
    envelope.lowerCurve.setSize (1, points);
    for (int i = 0; i < points; ++i)
    {
        // Log spacing over 400 points: i = 0 gives 20 Hz, i = 399 gives 20 * 1000 = 20000 Hz, and
        // the midpoint gives about 632 Hz.
        const double hz = 20.0 * std::pow (1000.0, i / (double) (points - 1));
        // The first two fields of the average point both carry the value, and the third carries
        // the frequency.
        average.curve.getRow (0)[i] = { v.value, v.value, hz };
        envelope.upperCurve.getRow (0)[i] = { v.high, hz };
        envelope.lowerCurve.getRow (0)[i] = { v.low, hz };
    }
    // Grid lines go on the average only, and only in curve mode.
    for (double hz : { 100.0, 1000.0, 10000.0 })
        average.gridLines.add ({ 1, hz, std::log2 (hz / 20.0) / std::log2 (1000.0) });
}

// Builds a heap snapshot whose correlation and pan parts are identical, both valid over 20 ..
// 20000 Hz, with the meter value, range and history all taken from v.
std::unique_ptr<SAnalysisGraphSnapshot> bipolarSnapshot (const BipolarFixtureValues& v)
{
    auto s = std::make_unique<SAnalysisGraphSnapshot>();
    fillBipolarParts (s->spectralCorrelationEnvelope, s->spectralCorrelationAverage, v);
    fillBipolarParts (s->spectralPanEnvelope, s->spectralPanAverage, v);
    s->spectralCorrelationSpan = s->spectralPanSpan = { 20.0, 20000.0 };
    s->spectralCorrelationValid = true;
    s->spectralPanValid = true;
    auto& m = s->meterValues;
    m.pan = m.correlation = v.value;
    m.panLow = m.correlationLow = v.low;
    m.panHigh = m.correlationHigh = v.high;
    m.panValid = m.panRangeValid = m.correlationValid = m.correlationRangeValid = true;
    s->meterValid = true;
    // 300 history entries, each holding the low .. high pair, so the history view draws a constant
    // band.
    s->meterHistory.setSize (1, 300);
    for (int i = 0; i < 300; ++i)
        s->meterHistory.getRow (0)[i] = { v.low, v.high };
    s->meterTimeRange = { -5.0, 25.0 };
    return s;
}

using CorrelationFixture = AnalysisDisplayFixture<korvix::CorrelationDisplay>;
using PanFixture = AnalysisDisplayFixture<korvix::SpectralPan>;
// Parameter addresses that the tests compare against the writes the delegate records.
const auto panFilterMode = PanFixture::filterModeAddress;
const auto panFilterLow = PanFixture::filterLowAddress;
const auto panFilterHigh = PanFixture::filterHighAddress;

// Renders each label with the list's own time format, so history axes come out in seconds.
std::vector<juce::String> labelTexts (const SGraphLabelList& list)
{
    std::vector<juce::String> texts;
    for (const auto& label : list.labels)
        texts.push_back (graphLabelText (list, label, list.timeFormat));
    return texts;
}

// Whether some pixel of the area is near the colour (its blue or orange hue, any shade).
bool bipolarAreaHas (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                return true;
    return false;
}

// A margin of 20 keeps grey pixels out, such as the background 0xff212121, which passes neither
// test.
bool bluish (juce::Colour c) { return c.getBlue() > c.getRed() + 20; }
bool orangish (juce::Colour c) { return c.getRed() > c.getBlue() + 20; }

// A repaint of part of a plot draws there what a whole paint draws: the curves, ranges, legends
// and backgrounds are laid out in their layer's own area, not in the repainted part.
template <typename Fixture>
void expectPartialRepaintsDrawTheWhole (Fixture& f)
{
    // Runs the same check for stream layouts 0, 1 and 2.
    for (const int layout : { 0, 1, 2 })
    {
        SCOPED_TRACE ("layout " + std::to_string (layout));
        f.display.setStreamLayout (layout);
        // Two different snapshots, so the streams draw at different rows.
        const auto a = bipolarSnapshot ({ false, 0.5, 0.2, 0.8 });
        const auto b = bipolarSnapshot ({ false, -0.3, -0.6, 0.1 });
        f.deliver (*a, *b);
        f.paint();
        const auto plot = f.plot();
        // Checks a 160x120 box at the plot's centre, the plot's right 100 px, its bottom 40 px,
        // and the display strip from 20 px left of the plot's right edge outward.
        for (const auto area : { juce::Rectangle<int> (plot.getCentreX() - 80, plot.getCentreY() - 60, 160, 120),
                                 plot.withTrimmedLeft (plot.getWidth() - 100), plot.withTrimmedTop (plot.getHeight() - 40),
                                 f.display.getLocalBounds().withTrimmedLeft (plot.getRight() - 20) })
            EXPECT_EQ (korvix::gui::pixelsDifferingInPartialPaint (f.display, area), 0) << area.toString();
    }
}

// Runs the shared partial-repaint check on the correlation display.
TEST (CorrelationGraph, APartialRepaintDrawsWhatAWholeOneDraws)
{
    CorrelationFixture f;
    expectPartialRepaintsDrawTheWhole (f);
}

// Runs the shared partial-repaint check on the spectral-pan display.
TEST (SpectralPanGraph, APartialRepaintDrawsWhatAWholeOneDraws)
{
    PanFixture f;
    expectPartialRepaintsDrawTheWhole (f);
}

TEST (CorrelationGraph, HistoryViewHidesOverlaysShowsSecondsAndNoReadout)
{
    CorrelationFixture f;
    const auto s = bipolarSnapshot ({});
    f.deliver (*s, *s);
    f.display.setShowRange (false);
    f.display.setShowAverage (false);
    // With both Range and Average off, the graph shows the hint message instead of visuals.
    EXPECT_TRUE (f.graph().isMessageVisible());
    EXPECT_EQ (f.graph().getMessageText(), "Please select Range or Average to enable visuals!");

    // History mode ignores those switches: the message goes away, both opacities become 1, and the
    // isolation overlay and region dragger are hidden.
    f.display.setHistoryMode (true);
    EXPECT_FALSE (f.graph().isMessageVisible());
    EXPECT_EQ (f.graph().getRangeOpacity(), 1.0f);
    EXPECT_EQ (f.graph().getAverageOpacity(), 1.0f);
    EXPECT_FALSE (f.graph().getFirstIsolationOverlay()->isVisible());
    EXPECT_FALSE (f.graph().getRegionDragger()->isVisible());
    SGraphLabelList labels;
    f.graph().getFrequencyAxisLabelsA (labels);
    // Six time labels, with every second one left without text.
    EXPECT_EQ (labelTexts (labels), (std::vector<juce::String> { "0 s", "", "10 s", "", "20 s", "" }));
    int x = 0;
    // History mode gives no hover readout.
    EXPECT_EQ (f.graph().describeHoverPoint ({ 100, 100 }, 800, 301, x), "");
    // The history at 0.2 .. 0.8 fills the plot between its edges, at full opacity.
    f.display.setStreamLayout (0);
    const auto image = f.paint();
    const auto plot = f.plot();
    // On a -1 .. 1 axis, 0.5 lies a quarter of the height from the top: top + h * (1 - 0.5) / 2.
    const int rowOfHalf = plot.getY() + plot.getHeight() / 4; // value 0.5
    EXPECT_TRUE (bipolarAreaHas (image, { plot.getCentreX(), rowOfHalf, 1, 1 }, bluish));

    // Leaving history mode brings the switch state back: the message returns and the range opacity
    // is 0 again.
    f.display.setHistoryMode (false);
    EXPECT_TRUE (f.graph().isMessageVisible());
    EXPECT_EQ (f.graph().getRangeOpacity(), 0.0f);
    EXPECT_TRUE (f.graph().getFirstIsolationOverlay()->isVisible());
    f.display.setShowAverage (true);
    EXPECT_EQ (f.graph().getAverageOpacity(), 1.0f);
    EXPECT_EQ (f.graph().getRangeOpacity(), 0.0f);
}

TEST (CorrelationGraph, RangeOpacityZeroLeavesTheAverageAndTheLegendsValueLine)
{
    CorrelationFixture f;
    f.display.setStreamLayout (0);
    const auto s = bipolarSnapshot ({ false, 0.5, -0.5, 0.9 });
    f.deliver (*s, *s);
    const auto plot = f.plot(), legend = f.graph().getAreas().legendStripA;
    // Maps a value in -1 .. 1 to a row: 1 is the top, -1 the bottom, and 0.75 is top + h / 8.
    auto rowOf = [&plot] (double v) { return plot.getY() + (int) (plot.getHeight() * (1.0 - v) / 2.0); };
    // Probes off the 0.1 grid rows, where the range's colour gradient is still the stream's.
    const juce::Rectangle<int> rangeProbe (plot.getX() + 200, rowOf (0.75), 1, 1);
    // A one-row strip across legend A, inset by 2 px on each side.
    const juce::Rectangle<int> legendRange (legend.getX() + 2, rowOf (0.75), legend.getWidth() - 4, 1);

    auto image = f.paint();
    EXPECT_TRUE (bipolarAreaHas (image, rangeProbe, bluish));
    EXPECT_TRUE (bipolarAreaHas (image, legendRange, bluish));

    // With Range off, the fill disappears from both plot and legend, while the 0.5 average and the
    // legend's value line stay.
    f.display.setShowRange (false);
    image = f.paint();
    EXPECT_FALSE (bipolarAreaHas (image, rangeProbe, bluish));
    EXPECT_FALSE (bipolarAreaHas (image, legendRange, bluish));
    // A three-row window around the average row allows for line thickness.
    EXPECT_TRUE (bipolarAreaHas (image, { plot.getX() + 200, rowOf (0.5) - 1, 1, 3 }, bluish));                     // the average
    EXPECT_TRUE (bipolarAreaHas (image, { legend.getX() + 2, rowOf (0.5) - 1, legend.getWidth() - 4, 3 }, bluish)); // value line
}

TEST (CorrelationGraph, OverlaidBandsDrawTheRangeOnlyBehind)
{
    CorrelationFixture f;
    // Bands at 0.2 with range -0.6 .. 0.9.
    const auto s = bipolarSnapshot ({ true, 0.2, -0.6, 0.9 });
    f.deliver (*s, *s);
    EXPECT_FALSE (f.graph().isStreamADrawnFirst());
    const auto plot = f.plot();
    // Value 0.75, inside the range and off the grid, where the range's gradient is still the stream's colour.
    const juce::Rectangle<int> probe (plot.getX() + 300, plot.getY() + (int) (plot.getHeight() * 0.125), 1, 1);

    f.display.setSelectedStream (0); // A monitored: A behind with its range, B in front without
    auto image = f.paint();
    EXPECT_TRUE (bipolarAreaHas (image, probe, bluish));
    // Kept so it can be compared with the shade A's range gets when drawn alone.
    const auto behind = image.getPixelAt (probe.getX(), probe.getY());
    // Selecting B swaps the order, so B's orange range shows at the probe instead.
    f.display.setSelectedStream (1);
    image = f.paint();
    EXPECT_TRUE (bipolarAreaHas (image, probe, orangish));

    // Alone, A's range box is the stronger 0xb2 shade of the same colour.
    f.display.setStreamLayout (0);
    image = f.paint();
    const auto alone = image.getPixelAt (probe.getX(), probe.getY());
    EXPECT_TRUE (bluish (alone));
    // Drawn alone, the range is a brighter blue than when it sits behind the other stream.
    EXPECT_GT (alone.getBlue(), behind.getBlue());

    // A in bands and B as a curve: the split and overlaid layouts stay empty.
    const auto curve = bipolarSnapshot ({ false, 0.2, -0.6, 0.9 });
    // A gets bars and B gets a curve, so the two streams disagree on form.
    f.deliver (*s, *curve);
    for (int choice : { 2, 3 })
    {
        f.display.setStreamLayout (choice);
        image = f.paint();
        // Layouts 2 and 3 paint only the background colour at this pixel when the forms differ.
        EXPECT_EQ (image.getPixelAt (300, 200), juce::Colour (0xff212121u)) << choice;
    }
}

TEST (CorrelationGraph, ValueLabelsAndReadouts)
{
    CorrelationFixture f;
    const auto curve = bipolarSnapshot ({});
    f.deliver (*curve, *curve);
    SGraphLabelList labels;
    f.graph().getValueAxisLabelsA (labels);
    // 21 labels: -1 .. 1 in steps of 0.1, since 2 / 0.1 + 1 = 21.
    ASSERT_EQ (labels.labels.size(), 21);
    std::vector<juce::String> shown;
    for (const auto& label : labels.labels)
        if (label.showValue)
            shown.push_back (graphLabelText (labels, label, false) + (label.isHighlighted ? "*" : ""));
    // Only multiples of 0.5 show a value, and 0 is the highlighted one.
    EXPECT_EQ (shown, (std::vector<juce::String> { "-1", "-0.5", "0*", "0.5", "1" }));

    // Layout 3 keeps five labels, with text only at -1, 0 and 1.
    f.display.setStreamLayout (3);
    f.graph().getValueAxisLabelsA (labels);
    shown.clear();
    for (const auto& label : labels.labels)
        shown.push_back (label.showValue ? graphLabelText (labels, label, false) : "-");
    EXPECT_EQ (shown, (std::vector<juce::String> { "-1", "-", "0", "-", "1" }));

    int x = 0;
    // x 400 of 800 is the log midpoint, 20 * sqrt(1000) ≈ 632 Hz, followed by its note and the
    // value.
    EXPECT_EQ (f.graph().describeHoverPoint ({ 400, 75 }, 800, 301, x), "632 Hz D#5   0.5");
    const auto bands = bipolarSnapshot ({ true });
    f.deliver (*bands, *bands);
    // x 372 of 800 is 0.465, inside band 4 (0.4 .. 0.5), so the readout names that band's 1000 Hz
    // centre.
    EXPECT_EQ (f.graph().describeHoverPoint ({ 372, 75 }, 800, 301, x), "1k Hz 0.5");
    // The crosshair snaps to the band's middle: 0.45 * 800 = 360.
    EXPECT_EQ (x, 360);

    // No text before a frequency range has arrived.
    korvix::CorrelationDisplay fresh (&f.delegate);
    EXPECT_EQ (fresh.getGraph().describeHoverPoint ({ 400, 75 }, 800, 301, x), "");
}

TEST (SpectralPanGraph, LabelsReadoutsAndTheRangeAlone)
{
    PanFixture f;
    SGraphLabelList labels;
    f.graph().getValueAxisLabelsA (labels);
    std::vector<std::string> marks;
    for (const auto& label : labels.labels)
        marks.push_back (juce::String (label.position).toStdString() + ":" + graphLabelText (labels, label, false).toStdString()
                         + (label.isHighlighted ? "*" : label.isMajor ? "M"
                                                    : label.isMinor   ? "m"
                                                                      : ""));
    // Quarter marks: LEFT and RIGHT are major at the ends, 0 is highlighted in the centre, and the
    // quarter points are minor with no text.
    EXPECT_EQ (marks, (std::vector<std::string> { "0:LEFTM", "0.25:m", "0.5:0*", "0.75:m", "1:RIGHTM" }));

    // Near-zero pans read C, sides use L or R with a percentage, and 0.999 gives R99 rather than
    // R100.
    for (auto [pan, text] : { std::pair { -0.005, "C" }, { -0.23, "L23" }, { 1.0, "R100" }, { 0.999, "R99" } })
        EXPECT_EQ (CSpectralPanGraph::panText (pan), text) << pan;

    int y = 0;
    EXPECT_EQ (f.graph().describeHoverPoint ({ 100, 150 }, 301, 300, y), ""); // no range yet
    const auto bands = bipolarSnapshot ({ true });
    f.deliver (*bands, *bands);
    // Band 4 (1000 Hz) spans 0.4 .. 0.5 up the axis; the crosshair snaps to int (h x 0.55) + 1.
    EXPECT_EQ (f.graph().describeHoverPoint ({ 75, 160 }, 301, 300, y), "1k Hz L50");
    EXPECT_EQ (y, 166);

    // Only the range switch on: the range alone, no average and no legend value.
    f.display.setStreamLayout (0);
    f.display.setShowAverage (false);
    // The range switch alone is enough to keep the message hidden.
    EXPECT_FALSE (f.graph().isMessageVisible());
    const auto curve = bipolarSnapshot ({ false, 0.6, 0.2, 0.9 });
    f.deliver (*curve, *curve);
    const auto plot = f.plot();
    // Maps a pan in -1 .. 1 to a column: -1 is the left edge, and 0.35 is x + w * 0.675.
    auto columnOf = [&plot] (double v) { return plot.getX() + (int) (plot.getWidth() * (v + 1.0) / 2.0); };
    auto image = f.paint();
    // 0.35 lies inside the range 0.2 .. 0.9.
    EXPECT_TRUE (bipolarAreaHas (image, { columnOf (0.35), plot.getCentreY(), 1, 1 }, bluish));
    // A threshold of 0xe0 on blue separates the average line's bright shade from the range fill.
    EXPECT_FALSE (bipolarAreaHas (image, { columnOf (0.6) - 1, plot.getCentreY(), 3, 1 },
                                  [] (juce::Colour c) { return c.getBlue() > 0xe0; })); // no bright average line
    const auto legend = f.graph().getAreas().legendStripA;
    EXPECT_FALSE (bipolarAreaHas (image, { columnOf (0.6) - 1, legend.getY() + 2, 3, legend.getHeight() - 4 },
                                  [] (juce::Colour c) { return c.getBlue() > 0xe0; }));

    f.display.setShowRange (false);
    EXPECT_TRUE (f.graph().isMessageVisible());
    EXPECT_EQ (f.graph().getMessageText(), "Please select Range or Average to enable visuals!");
    image = f.paint();
    // With both switches off the range fill is gone too, checked down a 60-pixel column.
    EXPECT_FALSE (bipolarAreaHas (image, { columnOf (0.35), plot.getY() + 20, 1, 60 }, bluish));
}

TEST (SpectralPanDisplay, ClickAboveTheUpperEdgeAndLayoutChoices)
{
    PanFixture f;
    korvix::IsolationBandSettings settings;
    settings.setFilterOn (true);
    settings.setLow (100.0f);
    settings.setHigh (1000.0f);
    f.display.setIsolationBands (settings);
    auto& overlay = *f.graph().getFirstIsolationOverlay();
    // A point at the overlay's horizontal centre, 4 px below its top edge.
    const juce::Point<float> top ((float) overlay.getWidth() / 2.0f, 4.0f);
    const juce::MouseEvent nearTop (juce::Desktop::getInstance().getMainMouseSource(), top,
                                    juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &overlay, &overlay,
                                    juce::Time::getCurrentTime(), top, juce::Time::getCurrentTime(), 1, false);
    // A click (down then up) near the top edge makes exactly one write: filter mode 2.
    overlay.mouseDown (nearTop);
    overlay.mouseUp (nearTop);
    const auto writes = f.delegate.writes();
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_EQ (writes[0].address, panFilterMode);
    EXPECT_EQ (writes[0].value, 2.0);

    // A region moved above the old high edge writes the high edge first.
    f.delegate.setValue (panFilterLow, 10.0, nullptr);
    f.delegate.setValue (panFilterHigh, 60.0, nullptr);
    // Clears the recorded calls so only the region change's writes are counted.
    f.delegate.calls.clear();
    // The new region, 4000 .. 8000 Hz, lies wholly above the old edges.
    f.display.isolationRegionChanged (&f.graph(), 4000.0f, 8000.0f);
    ASSERT_EQ (f.delegate.writes().size(), 2u);
    EXPECT_EQ (f.delegate.writes()[0].address, panFilterHigh);

    // Choices map to layouts 0→1, 1→2, 2→4 and 3→3.
    for (auto [choice, layout] : { std::pair { 0, 1 }, { 1, 2 }, { 2, 4 }, { 3, 3 } })
    {
        f.display.setStreamLayout (choice);
        EXPECT_EQ (f.graph().getLayout(), layout);
    }
    // Spies are installed after those calls, so they only see what follows.
    auto& displaySpy = korvix::gui::RepaintSpy::install (f.display);
    auto& graphSpy = korvix::gui::RepaintSpy::install (f.graph());
    CorrelationFixture c;
    auto& correlationSpy = korvix::gui::RepaintSpy::install (c.graph());
    // Choice 5 changes nothing: pan keeps layout 3 from choice 3, correlation keeps its 4, and no
    // repaint is requested.
    f.display.setStreamLayout (5);
    c.display.setStreamLayout (5);
    EXPECT_EQ (f.graph().getLayout(), 3);
    EXPECT_EQ (c.graph().getLayout(), 4);
    EXPECT_EQ (displaySpy.whole + (int) displaySpy.areas.size() + graphSpy.whole + (int) graphSpy.areas.size(), 0);
    EXPECT_EQ (correlationSpy.whole + (int) correlationSpy.areas.size(), 0);
}

TEST (CorrelationAndPanGraphs, RangesOnlyFromResultsAndNoAllocationPerDelivery)
{
    CorrelationFixture c;
    PanFixture p;
    c.display.setStreamLayout (0);
    p.display.setStreamLayout (0);
    const auto curves = bipolarSnapshot ({});
    const auto bands = bipolarSnapshot ({ true });
    auto shifted = bipolarSnapshot ({});
    // Different spans marked invalid: the displays must not take them.
    shifted->spectralCorrelationSpan = shifted->spectralPanSpan = { 40.0, 16000.0 };
    shifted->spectralCorrelationValid = false;
    shifted->spectralPanValid = false;

    auto deliverAll = [&] (const SAnalysisGraphSnapshot& a, const SAnalysisGraphSnapshot& b) {
        c.deliver (a, b);
        p.deliver (a, b);
    };
    deliverAll (*curves, *curves);
    deliverAll (*shifted, *shifted);
    // After the invalid delivery, overlay and graph still span 20 .. 20000 Hz from the last valid
    // results.
    for (CBipolarSpectralGraph* graph : { (CBipolarSpectralGraph*) &c.graph(), (CBipolarSpectralGraph*) &p.graph() })
    {
        EXPECT_EQ (graph->getFirstIsolationOverlay()->getFrequencyRange(), juce::Range<double> (20.0, 20000.0));
        EXPECT_EQ (graph->getFrequencyRange().lowest, 20.0);
    }

    // Skips the allocation check in builds that cannot count allocations.
    if (! korvix::test::AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocations are not counted in this build";
    // Warm-up rounds alternate bars and curves on both streams, so buffers reach full size before
    // counting starts.
    for (int i = 0; i < 3; ++i)
    {
        deliverAll (*curves, *bands);
        deliverAll (*bands, *curves);
    }
    korvix::test::AllocationCounter::start();
    // 20 rounds of three deliveries to two displays: 120 deliveries that must not allocate.
    for (int i = 0; i < 20; ++i)
    {
        deliverAll (*curves, *bands);
        deliverAll (*bands, *curves);
        deliverAll (*shifted, *shifted);
    }
    EXPECT_EQ (korvix::test::AllocationCounter::stop(), 0);
}
} // namespace correlation_pan_test
