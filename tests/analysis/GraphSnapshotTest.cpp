/*
 * Tests the log-frequency grid and the snapshot records that carry analysis results to the graphs.
 * The grid is checked for its order and for how far its storage grew. The spectrum and loudness
 * records are checked for whole copies, for a clear that keeps allocated storage, and for an
 * invalid loudness source emptying its copy. The whole snapshot is checked for clearing every part
 * while two of its spans keep their values.
 */
#include <gtest/gtest.h>

#include "analysis/SAnalysisGraphSnapshot.h"
#include "analysis/graphs/LogFrequencyGrid.h"

#include <vector>

using namespace zanalysis;

TEST (LogFrequencyGrid, ThirtyFiveFrequenciesPerDecadeInDrawingOrder)
{
    const auto grid = createLogFrequencyGrid();
    // Within each decade the 2 and 5 multiples come before 3, 4, 6, 7, 8 and 9. The first decade
    // starts at 20, so it holds eight values and the next three hold nine each, 35 in all.
    const std::vector<double> expected {
        20, 50, 30, 40, 60, 70, 80, 90,
        100, 200, 500, 300, 400, 600, 700, 800, 900,
        1000, 2000, 5000, 3000, 4000, 6000, 7000, 8000, 9000,
        10000, 20000, 50000, 30000, 40000, 60000, 70000, 80000, 90000
    };
    EXPECT_EQ (std::vector<double> (grid.begin(), grid.end()), expected);
    // The 35 values pass the initial room of 20 once, and one doubling to 40 holds them all.
    EXPECT_EQ (grid.getStorageSize(), 40) << "20 values of room, doubled once";
}

TEST (GraphSnapshot, RecordsCopyWholeAndClearToEmptyKeepingStorage)
{
    SSpectrumResults source;
    // A plotType of 3 is read back as band mode on the copy; after clear the record reports curve
    // mode.
    source.plotType = 3;
    // Two rows of 24 columns, and [1][23] is the very last cell, so the copy must carry the whole
    // size and not only the first row.
    source.bars.setSize (2, 24);
    source.bars[1][23].value = -12.5;
    source.gridLines.add ({ 1, 1000.0, 0.5 });
    source.curve.setSize (1, 150);
    // The middle field is read back as maximum; using the last of 150 columns shows the entire row
    // was copied.
    source.curve[0][149] = { -3.0, -2.0, 20000.0 };

    SSpectrumResults copy;
    copy.copyFrom (source);
    EXPECT_TRUE (copy.isBandMode());
    EXPECT_EQ (copy.getBars().getNumColumns(), 24);
    EXPECT_EQ (copy.getBars()[1][23].value, -12.5);
    EXPECT_EQ (copy.getGridLines().size(), 1);
    EXPECT_EQ (copy.getCurve()[0][149].maximum, -2.0);

    // The capacity is taken before clear so the test can show that clear drops the rows to zero
    // without freeing the columns.
    const int storage = copy.getCurve().getStorageColumns();
    copy.clear();
    EXPECT_TRUE (copy.isCurveMode());
    EXPECT_EQ (copy.getCurve().getNumRows(), 0);
    EXPECT_EQ (copy.getBars().getNumColumns(), 0);
    EXPECT_EQ (copy.getGridLines().size(), 0);
    EXPECT_EQ (copy.getCurve().getStorageColumns(), storage);

    SLoudnessAnalyserResults loudness;
    loudness.values.momentary = { -20.0, true };
    loudness.momentaryHistory.setSize (1, 300);
    loudness.valid = true;
    SLoudnessAnalyserResults loudnessCopy;
    loudnessCopy.copyFrom (loudness);
    EXPECT_EQ (loudnessCopy.values.momentary.value, -20.0);
    EXPECT_EQ (loudnessCopy.momentaryHistory.getNumColumns(), 300);

    // An invalid source clears the destination.
    loudness.valid = false;
    loudnessCopy.copyFrom (loudness);
    EXPECT_FALSE (loudnessCopy.valid);
    EXPECT_FALSE (loudnessCopy.values.momentary.valid);
    // The cleared value is the kNoValue sentinel, not zero.
    EXPECT_EQ (loudnessCopy.values.momentary.value, kNoValue);
    EXPECT_EQ (loudnessCopy.momentaryHistory.getNumColumns(), 0);
}

TEST (GraphSnapshot, ClearEmptiesEveryPartButKeepsTheBipolarSpans)
{
    SAnalysisGraphSnapshot s;
    s.spectrumValid = true;
    s.spectralPanValid = true;
    s.meterValid = true;
    s.spectrumSpan = { 20.0, 20000.0 };
    s.spectralPanSpan = { 30.0, 16000.0 };
    s.spectralCorrelationSpan = { 40.0, 12000.0 };
    s.meterValues.correlation = 0.5;
    s.meterValues.correlationValid = true;
    s.meterHistory.setSize (1, 300);
    s.meterTimeRange = { -10.0, 0.0 };
    s.spectralCorrelationEnvelope.upperCurve.setSize (1, 75);

    // Afterwards spectrumSpan reads zero, while spectralPanSpan and spectralCorrelationSpan keep
    // the values set above.
    s.clear();
    EXPECT_FALSE (s.spectrumValid);
    EXPECT_FALSE (s.spectralPanValid);
    EXPECT_FALSE (s.meterValid);
    EXPECT_EQ (s.spectrumSpan.highest, 0.0);
    EXPECT_EQ (s.spectralPanSpan.highest, 16000.0);
    EXPECT_EQ (s.spectralCorrelationSpan.lowest, 40.0);
    // The meter reading goes to kNoValue with its valid flag cleared, not to 0.
    EXPECT_EQ (s.meterValues.correlation, kNoValue);
    EXPECT_FALSE (s.meterValues.correlationValid);
    EXPECT_EQ (s.meterHistory.getNumColumns(), 0);
    EXPECT_EQ (s.meterTimeRange.start, 0.0);
    EXPECT_EQ (s.spectralCorrelationEnvelope.getUpperCurve().getNumColumns(), 0);
}
