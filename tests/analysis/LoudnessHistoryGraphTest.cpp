/*
 * Tests how a loudness graph chooses its value range and shows its data. An auto-ranger is tested
 * on its own: computeRange moves a target low/high pair towards the data, onto a 3 dB grid and
 * between span limits, and only once an interval has passed; smooth glides the displayed pair
 * towards that target. A graph subclass fixes the time between frames, so each range call steps
 * its ranger by a chosen amount, and the graph tests feed it stream snapshots. The legend tests
 * check the dynamics class names, the formatting of values and share texts, and the pixel layout
 * of the legend blocks.
 */
#include <gtest/gtest.h>

#include "analysis/graphs/CLoudnessHistoryGraph.h"

#include <functional>
#include <vector>

using namespace zanalysis;

namespace loudness_history_test
{
using History = CArrayGeneric<SValueMinMax>;

// One row of {value, value} points; kNoValue marks silence.
History historyOf (const std::vector<double>& values)
{
    History h (SValueMinMax { kNoValue, kNoValue });
    h.setSize (1, (int) values.size());
    // Each point's minimum and maximum both take the value, so a column stands for one level.
    for (int i = 0; i < (int) values.size(); ++i)
        h[0][i] = { values[(size_t) i], values[(size_t) i] };
    return h;
}

// n values spread evenly from low to high.
std::vector<double> rampOf (int n, double low, double high)
{
    std::vector<double> v ((size_t) n);
    // i / (n - 1) runs from 0 to 1, so the first value is low and the last is high. rampOf (100,
    // -28, -10) steps by 18 / 99, about 0.18 dB. It needs n of 2 or more.
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = low + (high - low) * i / (n - 1);
    return v;
}

// The expected numbers in the cases come from these settings: limits rounded outwards to multiples
// of 3 dB, a span of 9 to 36 dB, a top of at most +6, and a 4 s interval. Elapsed starts at 5, so
// the first computeRange may set the target at once.
void setUpLoudnessRanger (CAutoRanger& r)
{
    r.floor = -60.0;
    r.topLimit = 6.0;
    r.minSpan = 9.0;
    r.maxSpan = 36.0;
    r.quantum = 3.0;
    r.timeConstant = 0.5;
    r.percentile = 0.03;
    r.interval = 4.0;
    r.elapsed = 5.0;
}

struct TargetCase
{
    const char* what;
    double startLow, startHigh;
    std::vector<double> values;
    double low, high;
};

TEST (AutoRanger, TargetFollowsTheDataWithHysteresis)
{
    // 100 momentary values from -30 to -10 whose 3rd percentile (index 3) is -28.
    auto example = rampOf (100, -28.0, -10.0);
    // The lowest three values pull the ramp's minimum below its 3rd percentile, so the target's
    // low comes from the percentile and not from the minimum.
    example[0] = -30.0;
    example[1] = -29.5;
    example[2] = -29.0;

    // In the first case the percentile -28 rounds down to -30 and the top -10 rounds up to -9.
    // Growing is always allowed, and shrinking the low by 4 dB is allowed, but shrinking it by 2
    // dB is not.
    const std::vector<TargetCase> cases {
        { "first range replaces the initial pair", 1e13, -1e13, example, -30, -9 },
        { "growth above the target", -30, -15, example, -30, -9 },
        { "4 dB too wide shrinks", -34, -9, example, -30, -9 },
        { "2 dB too wide stays", -32, -9, example, -32, -9 },
        { "top -3.2 rounds up to 0", 1e13, -1e13, rampOf (100, -20, -3.2), -21, 0 },
        { "+10 is capped at the top limit", 1e13, -1e13, rampOf (100, -20, 10), -21, 6 },
        { "narrow data keep the minimum span", 1e13, -1e13, std::vector<double> (100, -20.0), -27, -18 },
        { "wide data keep the maximum span", 1e13, -1e13, rampOf (100, -59, -1), -36, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CAutoRanger r;
        setUpLoudnessRanger (r);
        // {1e13, -1e13} is an inverted pair. A fresh ranger reads back -1e13 in the sparse test
        // below.
        r.targetLow = c.startLow;
        r.targetHigh = c.startHigh;
        // -70 is the threshold: only columns above it count as data.
        r.computeRange (historyOf (c.values), -70.0);
        EXPECT_DOUBLE_EQ (r.targetLow, c.low);
        EXPECT_DOUBLE_EQ (r.targetHigh, c.high);
        // EXPECT_DOUBLE_EQ counts -0 and 0 as equal, so the sign bit is checked on its own.
        EXPECT_FALSE (r.targetHigh == 0.0 && std::signbit (r.targetHigh)) << "no -0 at the top";
    }
}

TEST (AutoRanger, ChangesAtMostOncePerIntervalAndNeedsATenthOfTheColumns)
{
    CAutoRanger r;
    setUpLoudnessRanger (r);
    r.computeRange (historyOf (rampOf (100, -28, -10)), -70.0);
    ASSERT_DOUBLE_EQ (r.targetHigh, -9.0);

    // Louder data right after a change wait for the interval.
    const auto louder = historyOf (rampOf (100, -28, -3.2));
    // The first change restarted elapsed. After 3.9 s the 4 s interval has not yet passed; after
    // 3.9 + 0.2 = 4.1 s it has, and -3.2 then moves the top to 0.
    r.smooth (3.9, false);
    r.computeRange (louder, -70.0);
    EXPECT_DOUBLE_EQ (r.targetHigh, -9.0);
    r.smooth (0.2, false);
    r.computeRange (louder, -70.0);
    EXPECT_DOUBLE_EQ (r.targetHigh, 0.0);

    // 10 of 100 columns above the threshold keep the range, 11 move it.
    for (const int loud : { 10, 11 })
    {
        CAutoRanger sparse;
        setUpLoudnessRanger (sparse);
        std::vector<double> values (100, kNoValue);
        for (int i = 0; i < loud; ++i)
            values[(size_t) i] = -20.0;
        sparse.computeRange (historyOf (values), -70.0);
        // Ten columns are exactly a tenth and leave the initial -1e13. Eleven columns move the top
        // to -18, which is -20 rounded up.
        EXPECT_EQ (sparse.targetHigh, loud == 10 ? -1e13 : -18.0) << loud;
    }
}

TEST (AutoRanger, SilentFirstSeriesRangesByTheSecondAlone)
{
    CAutoRanger r;
    setUpLoudnessRanger (r);
    // A quiet first pass leaves low values in the scratch storage.
    r.computeRange (historyOf (std::vector<double> (200, -58.0)), -70.0);
    ASSERT_DOUBLE_EQ (r.targetLow, -60.0);

    // Elapsed is set back above the interval, so the timing does not hold the target back.
    r.elapsed = 5.0;
    const auto silent = historyOf (std::vector<double> (100, kNoValue));
    const auto loud = historyOf (rampOf (100, -20, -10));
    // The low values left from the first pass must not leak in: the loud series alone gives -21
    // (from -20) and -9 (from -10).
    r.computeRange (silent, -70.0, &loud);
    EXPECT_DOUBLE_EQ (r.targetLow, -21.0);
    EXPECT_DOUBLE_EQ (r.targetHigh, -9.0);

    // Neither series above the threshold: the range stays.
    r.elapsed = 5.0;
    r.computeRange (silent, -70.0, &silent);
    EXPECT_DOUBLE_EQ (r.targetLow, -21.0);

    // An empty first series (no columns) with a loud second one.
    r.elapsed = 5.0;
    // A default History has no columns. -21 is both the earlier low and the loud series' own low,
    // so the empty first series must not drag the low.
    History empty;
    r.computeRange (empty, -70.0, &loud);
    EXPECT_DOUBLE_EQ (r.targetLow, -21.0);
}

TEST (AutoRanger, SmoothGlidesSnapsAndResets)
{
    CAutoRanger r;
    setUpLoudnessRanger (r);
    r.targetLow = -30.0;
    r.targetHigh = -9.0;
    r.displayLow = -60.0;
    r.displayHigh = 0.0;
    r.elapsed = 0.0;

    // k is the share of the old value kept after one step. Here exp (-2π · 0.1 / 0.5) ≈ 0.285, so
    // the low goes from -60 to about -38.5 and the high from 0 to about -6.4.
    const double k = std::exp (-2.0 * juce::MathConstants<double>::pi * 0.1 / 0.5);
    const auto shown = r.smooth (0.1, false);
    EXPECT_NEAR (shown.low, k * -60.0 + (1 - k) * -30.0, 1e-12);
    EXPECT_NEAR (shown.high, k * 0.0 + (1 - k) * -9.0, 1e-12);
    EXPECT_DOUBLE_EQ (r.elapsed, 0.1);

    // A low 0.009 dB from its target snaps onto it exactly; a high 0.1 dB away still glides.
    r.displayLow = -30.009;
    r.displayHigh = -8.9;
    const auto snapped = r.smooth (0.001, false);
    EXPECT_EQ (snapped.low, -30.0);
    EXPECT_NE (snapped.high, -9.0);

    // A reset jumps straight to the target and sets elapsed to 0, not to 0.3.
    const auto reset = r.smooth (0.3, true);
    EXPECT_EQ (reset.high, -9.0);
    EXPECT_EQ (r.elapsed, 0.0);
}

// The graph with its frame clock in the test's hand.
struct ClockedHistoryGraph : CLoudnessHistoryGraph
{
    ClockedHistoryGraph() { setSize (912, 400); }

    void setFrameStep (double dt)
    {
        // The times are not advanced, so every range call sees the same step dt. 0.02 s makes the
        // range glide, and 0.6 s counts as a pause and makes it jump.
        lastFrameTime = 100.0;
        frameTime = 100.0 + dt;
    }

    // Range calls at the frame step until the view's target changes or calls run out.
    SValueRange rangeAfter (int calls)
    {
        SValueRange r {};
        for (int i = 0; i < calls; ++i)
            r = dynamicsView ? computeDynamicsRange() : computeLoudnessRange();
        return r;
    }

    // The view flag picks which ranger both the range calls and this accessor use.
    CAutoRanger& ranger() { return dynamicsView ? dynamicsRanger : loudnessRanger; }
};

// A snapshot whose loudness histories all hold values, over timeRange seconds.
void fillLoudness (SAnalysisGraphSnapshot& s, const std::vector<double>& values, double seconds)
{
    auto& r = s.loudness;
    for (auto* h : { &r.momentaryHistory, &r.shortTermHistory, &r.integratedHistory, &r.dynamicsHistory })
        h->copyFrom (historyOf (values));
    // The graph counts a stream as having data only once it has a time span.
    r.viewInterval = { 0.0, seconds };
    // The graph's dynamicsThreshold and legend read these three values, for example the 8 checked
    // in the copy test.
    r.dynamicsTarget = 8.0;
    r.psrShareAtTarget = { 85.3, true };
    r.psrMean = { 11.9, true };
    r.valid = true;
}

TEST (LoudnessHistoryGraph, FixedAndDefaultRanges)
{
    ClockedHistoryGraph graph;
    graph.setFrameStep (0.02);
    auto loud = graph.rangeAfter (1);
    // Without auto scale, the fixed loudness range is -64 to 0 and the default dynamics range is 6
    // to 21.
    EXPECT_EQ (loud.low, -64.0);
    EXPECT_EQ (loud.high, 0.0);
    graph.dynamicsView = true;
    auto dyn = graph.rangeAfter (1);
    EXPECT_EQ (dyn.low, 6.0);
    EXPECT_EQ (dyn.high, 21.0);
    // A new fixed range moves the target low to 0. A 0.02 s step leaves the shown low between 6
    // and 0.
    graph.setDynamicsRange ({ 0.0, 21.0 });
    dyn = graph.rangeAfter (1);
    EXPECT_GT (dyn.low, 0.0) << "glides";
    EXPECT_LT (dyn.low, 6.0);
    graph.setFrameStep (0.6);
    dyn = graph.rangeAfter (1);
    EXPECT_EQ (dyn.low, 0.0) << "jumps after a pause";

    // Auto scale without data glides towards the default ranges, and a long pause jumps there.
    graph.setFrameStep (0.02);
    // With no data, auto scale aims at 1 to 49 for dynamics and -57 to -21 for loudness.
    graph.setAutoScale (true);
    dyn = graph.rangeAfter (1);
    EXPECT_GT (dyn.low, 0.0);
    EXPECT_LT (dyn.low, 1.0);
    EXPECT_GT (dyn.high, 21.0);
    EXPECT_LT (dyn.high, 49.0);
    graph.setFrameStep (0.6);
    dyn = graph.rangeAfter (1);
    EXPECT_EQ (dyn.low, 1.0);
    EXPECT_EQ (dyn.high, 49.0);
    graph.dynamicsView = false;
    loud = graph.rangeAfter (1);
    EXPECT_EQ (loud.low, -57.0);
    EXPECT_EQ (loud.high, -21.0);
}

TEST (LoudnessHistoryGraph, MinimumLoudnessSpanFollowsTheMomentaryTrace)
{
    for (const bool momentary : { true, false })
    {
        ClockedHistoryGraph graph;
        graph.setAutoScale (true);
        // The first flag shows the momentary trace and the other two show the remaining loudness
        // traces.
        graph.setTracesShown (momentary, true, true);
        SAnalysisGraphSnapshot a, b;
        fillLoudness (a, std::vector<double> (100, -20.0), 10.0);
        graph.setStreamAData (a, b);
        graph.setFrameStep (0.4);
        graph.rangeAfter (12); // the interval clock passes 4 s
        // A steady -20 gives a top of -18. With the momentary trace shown, the target keeps a 9 dB
        // span down to -27; without it, the target spans 6 dB.
        EXPECT_EQ (graph.ranger().targetHigh, -18.0);
        EXPECT_EQ (graph.ranger().targetLow, momentary ? -27.0 : -24.0) << momentary;
    }
}

TEST (LoudnessHistoryGraph, CopiesTheLoudnessResultsOfEachStream)
{
    ClockedHistoryGraph graph;
    // An empty graph already holds 1000 columns of kNoValue per history.
    EXPECT_FALSE (graph.hasStreamAData()) << "no time span yet";
    EXPECT_EQ (graph.getStreamA().momentary.getNumColumns(), 1000);
    EXPECT_EQ (graph.getStreamA().momentary[0][999].maximum, kNoValue);

    SAnalysisGraphSnapshot a, b;
    fillLoudness (a, rampOf (300, -30, -10), 12.0);
    a.loudness.integratedHistory.copyFrom (historyOf (std::vector<double> (300, -23.0)));
    graph.setStreamAData (a, b);
    EXPECT_TRUE (graph.hasStreamAData());
    EXPECT_EQ (graph.getStreamA().integrated.getNumColumns(), 300);
    EXPECT_EQ (graph.getStreamA().integrated[0][7].minimum, -23.0);
    EXPECT_EQ (graph.getStreamA().dynamicsThreshold, 8.0);
    EXPECT_EQ (graph.getStreamA().dynamicsAverage.value, 11.9);
    EXPECT_EQ (graph.getTimeRange().end, 12.0);
    EXPECT_TRUE (graph.hasStreamBData()) << "B's initial histories over A's time span";
    // Streams only become comparable once B gets a snapshot of its own.
    EXPECT_FALSE (graph.areStreamsComparable());

    graph.setStreamBData (a);
    EXPECT_TRUE (graph.areStreamsComparable());
    graph.clearStreamBData();
    EXPECT_FALSE (graph.hasStreamBData());
    EXPECT_TRUE (graph.hasStreamAData());
    graph.dynamicsView = true;
    graph.clearStreamAData();
    EXPECT_FALSE (graph.hasStreamAData());
}

TEST (LoudnessHistoryGraph, AxisLabels)
{
    ClockedHistoryGraph graph;
    graph.setFrameStep (0.02);
    SGraphLabelList labels;
    graph.getValueAxisLabelsA (labels);
    // The unit is empty.
    EXPECT_LE (labels.labels.size(), 30);
    EXPECT_GT (labels.labels.size(), 0);
    EXPECT_EQ (labels.unit, juce::String());

    // Stacked split plots take half as many.
    graph.setLayout (3);
    // Layout 3 stacks split plots, so each plot shows at most 15 labels.
    graph.setAutoScale (true);
    SAnalysisGraphSnapshot a, b;
    fillLoudness (a, rampOf (100, -59, 5), 12.0);
    graph.setStreamAData (a, b);
    graph.setStreamBData (a);
    // The long step makes the auto range jump to the data before the labels are read.
    graph.setFrameStep (0.6);
    graph.getValueAxisLabelsB (labels);
    EXPECT_LE (labels.labels.size(), 15);
    EXPECT_GT (labels.labels.size(), 5);

    // Time in seconds from the history's span, none below 0.
    a.loudness.viewInterval = { -4.0, 6.0 };
    // The span starts at -4 s, yet no time label may read below 0.
    graph.setStreamAData (a, b);
    graph.getFrequencyAxisLabelsA (labels);
    EXPECT_EQ (labels.unit, " s");
    EXPECT_TRUE (labels.timeFormat);
    ASSERT_GT (labels.labels.size(), 0);
    for (const auto& label : labels.labels)
        EXPECT_GE (label.value, 0.0);
}

TEST (DynamicsLegend, TextsAndValueNames)
{
    CLoudnessHistoryGraph graph;
    juce::StringArray names { "Crushed", "Squashed", "Loud", "Competitive", "Dynamic", "High Dynamic" };
    juce::Array<int> values { 3, 5, 7, 9, 12, 15 };
    // setValueLabels takes the contents of both arrays and leaves them empty.
    graph.setValueLabels (names, values);
    EXPECT_TRUE (names.isEmpty());
    EXPECT_TRUE (values.isEmpty());

    struct ClassCase
    {
        SValueValid average;
        const char* text;
    };
    // A class applies from its value up to the next one: 11.9 lies in [9, 12) and 15 reaches HIGH
    // DYNAMIC. 2.5 is below the lowest value, 3, and an invalid average also gives "-".
    for (const auto& c : { ClassCase { { 11.9, true }, "COMPETITIVE" }, ClassCase { { 2.5, true }, "-" },
                           ClassCase { { 15.0, true }, "HIGH DYNAMIC" }, ClassCase { { 11.9, false }, "-" } })
        EXPECT_EQ (graph.legendClassText (c.average), c.text) << c.average.value;

    // The share is printed to one decimal, followed by the target in dB. An invalid share gives
    // "-".
    EXPECT_EQ (CLoudnessHistoryGraph::legendShareText ({ 85.3, true }, 8.0), "85.3% > 8dB");
    EXPECT_EQ (CLoudnessHistoryGraph::legendShareText ({ 85.3, false }, 8.0), "-");

    struct ValueCase
    {
        double average;
        const char* whole;
        const char* decimals;
    };
    // The value is rounded to one decimal before it is split, so 8.97 becomes 9.0, which gives "9"
    // and ".0".
    for (const auto& c : { ValueCase { 8.97, "9", ".0" }, ValueCase { 12.04, "12", ".0" }, ValueCase { 0.26, "0", ".3" } })
    {
        juce::String whole, decimals;
        CLoudnessHistoryGraph::legendValueTexts (c.average, whole, decimals);
        EXPECT_EQ (whole, c.whole) << c.average;
        EXPECT_EQ (decimals, c.decimals) << c.average;
    }

    // A second call adds; an equal value goes after the one there; missing values read 0.
    juce::StringArray more { "after loud", "first", "none" };
    juce::Array<int> moreValues { 7, 1 };
    graph.setValueLabels (more, moreValues);
    juce::StringArray order;
    // Entries run in ascending value order, with their names upper-cased.
    for (const auto& entry : graph.getValueNames())
        order.add (entry.name + ":" + juce::String (entry.value));
    EXPECT_EQ (order.joinIntoString (" "),
               "NONE:0 FIRST:1 CRUSHED:3 SQUASHED:5 LOUD:7 AFTER LOUD:7 COMPETITIVE:9 DYNAMIC:12 HIGH DYNAMIC:15");
}

TEST (DynamicsLegend, LayoutAndBlockPositions)
{
    juce::Font font (15.0f);
    const SDynamicsLegendLayout withName (110, 110, 4, 10, 2, "HIGH DYNAMIC", font);
    // The 110 px block sits at x 4. A 10 px margin leaves a 90 px inner width: the value area
    // takes 49 px from y 10, and the name area takes 31 px from y 69, ending at 100.
    EXPECT_EQ (withName.block, juce::Rectangle<float> (4, 0, 110, 110));
    EXPECT_EQ (withName.valueArea, juce::Rectangle<int> (14, 10, 90, 49));
    EXPECT_FLOAT_EQ (withName.valueOffset, -8.1f);
    EXPECT_EQ (withName.textArea, juce::Rectangle<int> (14, 69, 90, 31));
    EXPECT_NEAR (withName.valueFont.getAscent(), 1.08 * 49, 0.05);
    EXPECT_NEAR (withName.decimalsFont.getHeight(), withName.valueFont.getHeight() / 2.5f, 1e-3);
    EXPECT_NEAR (withName.textFont.getStringWidthFloat ("HIGH DYNAMIC"), 90.0f, 1.0f);
    EXPECT_NEAR (withName.lineSpacing, 31.0f - withName.textFont.getAscent(), 1e-4);

    const SDynamicsLegendLayout withoutNames (110, 110, 4, 10, 2, {}, font);
    // With no names the text font's height is 50.
    EXPECT_EQ (withoutNames.textFont.getHeight(), 50.0f);

    // Alone centred; overlaid, 20 px apart around the middle.
    EXPECT_EQ (CLoudnessHistoryGraph::legendBlockTop (400, 0), 145);
    // A single block is centred: (400 - 110) / 2 = 145. Block 1 ends at 190 and block 2 starts at
    // 210, 10 px on either side of the middle at 200.
    EXPECT_EQ (CLoudnessHistoryGraph::legendBlockTop (400, 1) + 110, 190);
    EXPECT_EQ (CLoudnessHistoryGraph::legendBlockTop (400, 2), 210);
}

} // namespace loudness_history_test
