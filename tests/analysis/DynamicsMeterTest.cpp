/*
 * Checks CDynamicsMeter, which takes loudness and peak pairs, measures their difference (PSR) and
 * reports a mean, a range over a window, percentiles, the share at or above a target, a
 * distribution and a history view. Measurements that are too quiet or that have no positive PSR,
 * and gaps, add to the history but never yield a value. Changes to the range window take effect on
 * the ring's next use and clear it.
 */
#include <gtest/gtest.h>

#include "analysis/CDynamicsMeter.h"

#include <limits>

using namespace zanalysis;

TEST (CDynamicsMeter, QuietOrPeaklessBlocksAreNoMeasurement)
{
    CDynamicsMeter m;
    m.addMeasurement (-75.0, -10.0); // below -70 LUFS
    m.addMeasurement (-20.0, -20.0); // PSR 0
    m.addMeasurement (-20.0, -25.0); // peak below the loudness
    EXPECT_FALSE (m.getMean().valid);
    EXPECT_FALSE (m.getRange().valid);
    EXPECT_FALSE (m.getPercentiles().valid);
    EXPECT_FALSE (m.getShareAtTarget().valid);
    EXPECT_DOUBLE_EQ (m.getHistoryDuration(), 8 / 90.0); // three no-value inputs of 3 values

    CArrayGeneric<SValueMinMax> view;
    m.setHistoryView (10, { 0.0, 0.1 });
    m.buildHistoryView (view);
    EXPECT_EQ (view[0][0].maximum, kNoValue);
}

TEST (CDynamicsMeter, SteadyRatio)
{
    CDynamicsMeter m;
    // PSR = -12 - (-20) = 8 dB for every measurement.
    for (int i = 0; i < 100; ++i)
        m.addMeasurement (-20.0, -12.0);

    EXPECT_DOUBLE_EQ (m.getMean().value, 8.0);
    const auto range = m.getRange();
    EXPECT_TRUE (range.valid);
    EXPECT_DOUBLE_EQ (range.low, 8.0);
    EXPECT_DOUBLE_EQ (range.high, 8.0);
    const auto p = m.getPercentiles();
    EXPECT_TRUE (p.valid);
    EXPECT_DOUBLE_EQ (p.low, 8.0);
    EXPECT_DOUBLE_EQ (p.high, 8.0);

    EXPECT_TRUE (m.getShareAtTarget().valid);
    // 8 dB lies below the default target of 10.
    EXPECT_DOUBLE_EQ (m.getShareAtTarget().value, 0.0); // target 10 dB
    m.setTarget (8.0);
    EXPECT_DOUBLE_EQ (m.getShareAtTarget().value, 100.0); // the target's own bin counts
    m.setTarget (-3.0);
    EXPECT_DOUBLE_EQ (m.getShareAtTarget().value, 100.0);
    m.setTarget (70.0);
    EXPECT_DOUBLE_EQ (m.getShareAtTarget().value, 0.0);

    CArrayGeneric<double> curve;
    // 65 columns over 0..65 dB give one column per dB, so PSR 8 falls in column 8.
    m.getDistribution (curve, 65, { 0.0, 65.0 });
    ASSERT_EQ (curve.getNumColumns(), 65);
    EXPECT_DOUBLE_EQ (curve[0][8], 1.0); // the peak sits at 8 dB, normalised to 1

    // Clears the measurements but keeps the target last set, 70.
    m.reset();
    EXPECT_FALSE (m.getMean().valid);
    EXPECT_FALSE (m.getShareAtTarget().valid);
    EXPECT_DOUBLE_EQ (m.getTarget(), 70.0);
}

TEST (CDynamicsMeter, GapsNeverCountInMeanOrMinimum)
{
    CDynamicsMeter m;
    for (int i = 0; i < 40; ++i)
        m.addMeasurement (-20.0, -12.0);

    m.addGap (true);
    EXPECT_FALSE (m.getMean().valid);
    EXPECT_FALSE (m.getRange().valid);
    // A loud gap draws 0 in the history, a quiet one no value.
    m.setHistoryView (1, { m.getHistoryDuration() - 0.01, m.getHistoryDuration() + 0.01 });
    CArrayGeneric<SValueMinMax> view;
    m.buildHistoryView (view);
    EXPECT_NEAR (view[0][0].minimum, 0.0, 1e-9); // the sub-steps reach 0 up to rounding

    m.addMeasurement (-20.0, -10.0); // PSR 10
    // The gap is left out: the mean takes 31 of the earlier 8 dB values and the new 10 dB one.
    EXPECT_DOUBLE_EQ (m.getMean().value, (31 * 8.0 + 10.0) / 32.0);
    const auto range = m.getRange();
    EXPECT_DOUBLE_EQ (range.low, 8.0);
    EXPECT_DOUBLE_EQ (range.high, 10.0);

    m.addGap (false);
    m.setHistoryView (1, { m.getHistoryDuration() - 0.01, m.getHistoryDuration() + 0.01 });
    m.buildHistoryView (view);
    EXPECT_NEAR (view[0][0].minimum, kNoValue, 1.0);
}

TEST (CDynamicsMeter, RangeWindow)
{
    CDynamicsMeter m;
    // The default window holds 300 measurements; 5 s gives 150 and 15 s gives 450 below.
    EXPECT_EQ (m.getRangeWindowLength(), 300);
    EXPECT_FALSE (m.setRangeWindow (20.0)); // storage holds 15 s only
    EXPECT_FALSE (m.setRangeWindow (0.01)); // less than one value
    EXPECT_FALSE (m.setRangeWindow (std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE (m.setRangeWindow (1e300));
    EXPECT_EQ (m.getRangeWindowLength(), 300);

    for (int i = 0; i < 300; ++i)
        m.addMeasurement (-20.0, -8.0); // PSR 12
    for (int i = 0; i < 150; ++i)
        m.addMeasurement (-20.0, -12.0); // PSR 8
    // The last 300 measurements are 150 of PSR 12 and 150 of PSR 8.
    EXPECT_DOUBLE_EQ (m.getRange().high, 12.0);

    // The new length reaches the ring at its next use, with the ring cleared.
    EXPECT_TRUE (m.setRangeWindow (5.0));
    EXPECT_EQ (m.getRangeWindowLength(), 300);
    EXPECT_FALSE (m.getRange().valid);
    EXPECT_EQ (m.getRangeWindowLength(), 150);
    for (int i = 0; i < 200; ++i)
        m.addMeasurement (-20.0, i < 100 ? -8.0 : -12.0);
    // The 150-value window holds the last 50 of PSR 12 and the 100 of PSR 8.
    EXPECT_DOUBLE_EQ (m.getRange().low, 8.0);
    EXPECT_DOUBLE_EQ (m.getRange().high, 12.0);
    for (int i = 0; i < 150; ++i)
        m.addMeasurement (-20.0, -12.0);
    // The 150 new PSR 8 values push every 12 out of the window.
    EXPECT_DOUBLE_EQ (m.getRange().high, 8.0);

    EXPECT_TRUE (m.setRangeWindow (15.0));
    m.addMeasurement (-20.0, -12.0);
    // As before, the new length is only applied once the ring is used again, here by the
    // measurement.
    EXPECT_EQ (m.getRangeWindowLength(), 450);
}
