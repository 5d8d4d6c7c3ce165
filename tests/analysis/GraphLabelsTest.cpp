/*
 * Tests the zanalysis axis-label builders and text helpers. Each test fills an SGraphLabelList
 * through one builder and checks the result, mostly via describeLabels, which turns every label
 * into a short code so a whole list compares as one vector of strings. The same list is often
 * passed to several builders in a row, and the expected sizes show that each build replaces the
 * earlier labels and sets twoRows and unit afresh. The last test covers number, duration, rounding
 * and note-name formatting on their own.
 */
#include <gtest/gtest.h>

#include "analysis/graphs/GraphLabels.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace zanalysis;

namespace graph_labels_test
{
// Ordered coarse to fine; the cases show the builder takes the finest step that fits maxLabels,
// and gives text and a major mark to labels on a multiple of a coarser step.
const std::vector<double> decibelSteps { 12, 6, 3, 1, 0.5 };
const std::vector<double> fineSteps { 1, 0.5, 0.1 };

// One label as a short code: the value, then V (shows its value), M (major), m (minor),
// H (highlighted).
std::string describeLabel (const SGraphLabel& l)
{
    // Four fixed decimals, then trailing zeros and the dot are trimmed: -0.5 gives "-0.5000", then
    // "-0.5"; -60 gives "-60.0000", then "-60".
    std::string s = juce::String (l.value, 4).trimCharactersAtEnd ("0").trimCharactersAtEnd (".").toStdString();
    // A zero label reached as a tiny negative sum prints as "-0"; it is normalised so the expected
    // codes can say "0VH".
    if (s == "-0")
        s = "0";
    s += l.showValue ? "V" : "";
    s += l.isMajor ? "M" : "";
    s += l.isMinor ? "m" : "";
    s += l.isHighlighted ? "H" : "";
    return s;
}

std::vector<std::string> describeLabels (const SGraphLabelList& list)
{
    std::vector<std::string> out;
    for (const auto& l : list.labels)
        out.push_back (describeLabel (l));
    return out;
}
} // namespace graph_labels_test

using namespace graph_labels_test;

TEST (GraphLabels, StepLabelsPickTheStepThatFitsAndMarkEveryCoarseStep)
{
    // steps is a reference, so it binds to the namespace-level vectors, which outlive every case.
    struct Case
    {
        const char* name;
        SValueRange range;
        const std::vector<double>& steps;
        int maxLabels;
        bool skipNegative;
        std::vector<std::string> expected;
    };
    // Worked example: -600..0 with 12 gives 50 intervals, too many for 10; doubling gives 24, then
    // 48, then 96, which fits, so every label is on the coarsest step and is major.
    const std::vector<Case> cases {
        { "decibels, finer step of 6 taken", { -60, 0 }, decibelSteps, 10, false, { "-60VM", "-54m", "-48VM", "-42m", "-36VM", "-30m", "-24VM", "-18m", "-12VM", "-6m", "0VH" } },
        { "wide range: 12 doubled to 96, every label major", { -600, 0 }, decibelSteps, 10, false, { "-576VM", "-480VM", "-384VM", "-288VM", "-192VM", "-96VM", "0VH" } },
        { "fine steps down to 0.1, text every 0.5", { -1, 1 }, fineSteps, 21, false, { "-1VM", "-0.9m", "-0.8m", "-0.7m", "-0.6m", "-0.5VM", "-0.4m", "-0.3m", "-0.2m", "-0.1m", "0VH", "0.1m", "0.2m", "0.3m", "0.4m", "0.5VM", "0.6m", "0.7m", "0.8m", "0.9m", "1VM" } },
        { "fine steps stop at 0.5, text at whole numbers", { -1, 1 }, fineSteps, 9, false, { "-1VM", "-0.5m", "0VH", "0.5m", "1VM" } },
        { "skipNegative drops everything below 0", { -1, 1 }, fineSteps, 9, true, { "0VH", "0.5m", "1VM" } },
        { "start between steps", { -59, -1 }, decibelSteps, 10, false, { "-54m", "-48VM", "-42m", "-36VM", "-30m", "-24VM", "-18m", "-12VM", "-6m" } },
    };

    for (const auto& c : cases)
    {
        SGraphLabelList list;
        // The last argument sets timeFormat, checked below; skipNegative drops labels under 0.
        buildStepLabels (list, c.range, c.steps, "dB", c.maxLabels, c.skipNegative, true);
        EXPECT_EQ (describeLabels (list), c.expected) << c.name;
        EXPECT_EQ (list.unit, "dB") << c.name;
        EXPECT_TRUE (list.timeFormat) << c.name;
        EXPECT_FALSE (list.twoRows) << c.name;
        for (const auto& l : list.labels)
        {
            // Position is the value's fraction of the range: -48 in -60..0 gives 12 / 60 = 0.2.
            EXPECT_FLOAT_EQ (l.position, (float) ((l.value - c.range.low) / (c.range.high - c.range.low))) << c.name;
            EXPECT_EQ (l.decimals, 2) << c.name;
        }
    }
}

TEST (GraphLabels, StepLabelsOfEmptyOrExtremeRangesStayFewAndEnd)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan ("");
    // Empty, reversed, NaN and infinite ranges must all produce no labels.
    for (const SValueRange range : { SValueRange { 0, 0 }, SValueRange { 0, -60 }, SValueRange { nan, 0 },
                                     SValueRange { -inf, 0 }, SValueRange { 0, inf }, SValueRange { -inf, inf } })
    {
        SGraphLabelList list;
        buildStepLabels (list, range, decibelSteps, "", 10, false, false);
        EXPECT_EQ (list.labels.size(), 0) << range.low << ".." << range.high;
    }

    // An unset auto-range's sentinel: more 12 dB steps than an int holds, doubled down to 30.
    SGraphLabelList list;
    buildStepLabels (list, { -9999999999999.0, 0 }, decibelSteps, "", 30, false, false);
    // The count stays between 11 and maxLabels + 1; only the last label, at 0, is highlighted, and
    // the doubled step makes every earlier label major.
    ASSERT_GT (list.labels.size(), 10);
    EXPECT_LE (list.labels.size(), 31);
    EXPECT_TRUE (list.labels[list.labels.size() - 1].isHighlighted);
    for (int i = 0; i + 1 < list.labels.size(); ++i)
        EXPECT_TRUE (list.labels[i].isMajor) << i;

    // Steps below the precision of values this far from 0: the walk ends.
    buildStepLabels (list, { 1e20, 1e20 + 16384 }, decibelSteps, "", 10, false, false);
    // At 1e20 a 0.5 step does not change the value, yet the builder must stop and stay within
    // maxLabels + 1.
    EXPECT_LE (list.labels.size(), 11);
}

TEST (GraphLabels, BandAndGridListLabels)
{
    CArrayGeneric<SGraphHistogramBarDB> bars;
    // Two rows of three bars; only row 0 supplies positions and centres.
    bars.setSize (2, 3);
    const double edges[] = { 0.0, 0.25, 0.6, 1.0 };
    const double centres[] = { 63.0, 1000.0, 12500.0 };
    for (int i = 0; i < 3; ++i)
    {
        bars[0][i].lowerPosition = edges[i];
        bars[0][i].upperPosition = edges[i + 1];
        bars[0][i].centre = centres[i];
        bars[1][i].centre = 99999.0; // the hold row carries no labels
    }

    SGraphLabelList list;
    list.unit = "Hz";
    // One label per bar at the midpoint of its edges: bar 1 spans 0.25..0.6, so position 0.425 and
    // span 0.35 - 0.005 = 0.345. The build also empties unit and sets twoRows.
    buildBandLabels (list, bars);
    ASSERT_EQ (list.labels.size(), 3);
    EXPECT_TRUE (list.twoRows);
    EXPECT_TRUE (list.unit.isEmpty());
    for (int i = 0; i < 3; ++i)
    {
        const auto& l = list.labels[i];
        EXPECT_FLOAT_EQ (l.position, (float) ((edges[i] + edges[i + 1]) / 2));
        EXPECT_EQ (l.value, centres[i]);
        EXPECT_TRUE (l.showValue && l.isMinor && l.spanBar);
        EXPECT_FALSE (l.isMajor || l.isHighlighted);
        EXPECT_FLOAT_EQ (l.span, (float) (edges[i + 1] - edges[i] - 0.005));
    }

    // Same positions and values as band labels, but with no spanBar and a span of 0.
    buildBandCentreLabels (list, bars);
    ASSERT_EQ (list.labels.size(), 3);
    EXPECT_TRUE (list.twoRows);
    EXPECT_FALSE (list.labels[1].spanBar);
    EXPECT_EQ (list.labels[1].span, 0.0f);
    EXPECT_TRUE (list.labels[1].showValue && list.labels[1].isMinor);

    CArrayGeneric<SGraphHistogramBarBipolar> noBars;
    // An empty bar array leaves the list with no labels.
    buildBandCentreLabels (list, noBars);
    EXPECT_EQ (list.labels.size(), 0);

    // Grid-list labels keep the engine's order, which is not ascending.
    CValueList<SGraphGridLine> grid;
    // The first field picks the flags: 1 gives a major label with text, 2 a minor one, 7 neither,
    // as the expected codes show.
    grid.add ({ 1, 100.0, 0.3 });
    grid.add ({ 2, 150.0, 0.35 });
    grid.add ({ 1, 50.0, 0.2 });
    grid.add ({ 7, 70.0, 0.25 });
    buildGridListLabels (list, grid);
    EXPECT_FALSE (list.twoRows);
    EXPECT_EQ (describeLabels (list), (std::vector<std::string> { "100VM", "150m", "50VM", "70" }));
    EXPECT_EQ (list.labels[0].decimals, 1);
    EXPECT_FLOAT_EQ (list.labels[2].position, 0.2f);
    EXPECT_FLOAT_EQ (list.labels[3].position, 0.25f);
}

TEST (GraphLabels, ClearingAListKeepsItsStorage)
{
    // After 7 step labels and 120 added ones the storage is 200; clear must empty the list and
    // reset its flags and unit without shrinking that storage.
    SGraphLabelList list (100);
    buildStepLabels (list, { -600, 0 }, decibelSteps, "dB", 10, false, true);
    for (int i = 0; i < 120; ++i)
        list.labels.add ({});
    const int storage = list.labels.getStorageSize();
    EXPECT_EQ (storage, 200);

    list.twoRows = true;
    list.clear();
    EXPECT_EQ (list.labels.size(), 0);
    EXPECT_EQ (list.labels.getStorageSize(), storage);
    EXPECT_FALSE (list.twoRows);
    EXPECT_FALSE (list.timeFormat);
    EXPECT_TRUE (list.unit.isEmpty());
}

TEST (GraphLabels, TextFunctions)
{
    // 999.996 rounds to "1000" and not "1k", so the "k" form is chosen from the value before
    // rounding; 0.004 rounds to "0".
    const std::vector<std::pair<double, const char*>> values {
        { 999.996, "1000" },
        { 1000, "1k" },
        { 1250, "1.25k" },
        { 250, "250" },
        { 20000, "20k" },
        { -3.5, "-3.5" },
        { 0.125, "0.13" },
        { 0.004, "0" },
    };
    for (const auto& [v, text] : values)
        EXPECT_EQ (formatAxisValue (v, 2), text) << v;
    // 1e300 is divided by 1000 once, so 1e297 is printed in full, 298 digits, then "k".
    EXPECT_EQ (formatAxisValue (1e300, 2).length(), 298 + 1) << "1e297 has 298 digits, then \"k\"";
    EXPECT_EQ (formatAxisValue (1234.5678, 1), "1.2k");
    EXPECT_EQ (formatAxisValue (12.5, 0), "13");
    EXPECT_EQ (formatAxisValue (632.45551, 5), "632.45551") << "precision 5 is not rounded first";

    // Parts that are zero are left out; negatives down to -59 print as seconds, and -60 or less
    // appends nothing.
    const std::vector<std::pair<int, const char*>> durations {
        { 0, "0 s" },
        { 59, "59 s" },
        { 90, "1 m 30 s" },
        { 120, "2 m" },
        { 3600, "1 h" },
        { 3605, "1 h 5 s" },
        { 3660, "1 h 1 m" },
        { 7322, "2 h 2 m 2 s" },
        { -30, "-30 s" },
        { -1, "-1 s" },
        { -59, "-59 s" },
        { -60, "" },
        { -90, "" },
        { -3600, "" },
    };
    for (const auto& [s, text] : durations)
    {
        // The text is appended to out, so the prefix "t=" must survive.
        juce::String out ("t=");
        formatDuration (s, out);
        EXPECT_EQ (out, juce::String ("t=") + text) << s;
    }

    // In each case the step is range / 5: for 50 the step is 10, and 632.4555 rounds to 630.
    const std::vector<std::pair<double, double>> nice {
        { 0.05, 632.46 },
        { 0.5, 632.5 },
        { 5, 632 },
        { 50, 630 },
        { 500, 600 },
        { 5000, 1000 },
    };
    for (const auto& [range, expected] : nice)
        EXPECT_DOUBLE_EQ (roundToNiceStep (632.4555, range), expected) << range;

    // Names are padded to four characters; zero, negative, NaN and infinite frequencies give an
    // empty string.
    const std::vector<std::pair<double, const char*>> notes {
        { 440, " A4 " },
        { 261.6, " C4 " },
        { 466.2, "A#4 " },
        { 10, "D#-1" },
        { 16.35, " C0 " },
        { 15.0, " B-1" },
        { 20000, "D#10" },
        { 0.0, "" },
        { -440, "" },
        { std::nan (""), "" },
        { HUGE_VAL, "" },
    };
    for (const auto& [f, text] : notes)
        EXPECT_EQ (noteNameForFrequency (f), text) << f;
}
