/*
 * Checks CValueHistory against a brute-force fold over every value: min/max over arbitrary and
 * summary-aligned intervals, the linear sub-steps between added values, clear, view building and
 * storage growth. bruteForce applies the index rule on its own, and a fixed-seed xorshift gives
 * the same inputs on every run, so any difference points at the summaries or the indexing.
 */
#include <gtest/gtest.h>

#include "analysis/CValueHistory.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace zanalysis;

namespace
{

// The default pair, returned for empty intervals and shown where a view has no data.
const SValueMinMax noValuePair { kNoValue, kNoValue };

struct XorShift
{
    std::uint32_t x = 2463534242u;
    double next()
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Maps the 32-bit state into [0, 1).
        return (double) x / 4294967296.0;
    }
};

// The documented index rule applied to every value, without the summary levels.
SValueMinMax bruteForce (const std::vector<double>& values, double vps, double a, double b, SValueMinMax defaultPair)
{
    // An interval that ends before zero or is empty or inverted yields the default pair.
    if (b < 0.0 || a >= b)
        return defaultPair;
    // Indices run from floor(vps·a) to floor(vps·b) inclusive, clamped to the stored values: at 90
    // per second, a = 0.5 and b = 1.0 take indices 45 to 90.
    const long long first = std::max (0LL, (long long) (vps * a));
    const long long end = std::min ((long long) values.size(), (long long) (vps * b) + 1);
    SValueMinMax r;
    for (long long i = first; i < end; ++i)
    {
        r.minimum = std::min (r.minimum, values[(size_t) i]);
        r.maximum = std::max (r.maximum, values[(size_t) i]);
    }
    return r;
}

} // namespace

TEST (CValueHistory, MinMaxOfAnyIntervalEqualsEveryValueFolded)
{
    // One sub-step, so the stored values are exactly the inputs.
    CValueHistory h (90.0, 1, noValuePair);
    std::vector<double> values;
    XorShift rng;
    for (int i = 0; i < 5000; ++i)
    {
        values.push_back (rng.next() * 100.0 - 50.0);
        h.addValue (values.back());
    }
    // The first value sits at time 0, so 5000 values span 4999 steps.
    EXPECT_DOUBLE_EQ (h.getDuration(), 4999 / 90.0);

    const double length = 5000 / 90.0;
    for (int k = 0; k < 3000; ++k)
    {
        // Starts range from 2 s before zero to 2 s past the end, so clamping is exercised at both
        // edges.
        const double a = rng.next() * (length + 4.0) - 2.0;
        // Every third query is shorter than one second; the rest reach up to the whole length.
        const double b = a + rng.next() * (k % 3 == 0 ? 1.0 : length);
        const auto expected = bruteForce (values, 90.0, a, b, noValuePair);
        const auto got = h.getMinMax (a, b);
        ASSERT_EQ (got.minimum, expected.minimum) << a << ".." << b;
        ASSERT_EQ (got.maximum, expected.maximum) << a << ".." << b;
    }

    // Aligned runs that the summaries cover whole: 64 values from 64, 16 from 16, 4 from 4.
    for (const auto [first, count] : { std::pair { 64, 64 }, std::pair { 128, 16 }, std::pair { 4, 4 }, std::pair { 0, 5000 } })
    {
        // The 0.25-step offset makes vps·a truncate cleanly: first 64 gives indices 64 to 127, 64
        // values.
        const double a = (first + 0.25) / 90.0, b = (first + count - 1 + 0.25) / 90.0;
        const auto expected = bruteForce (values, 90.0, a, b, noValuePair);
        const auto got = h.getMinMax (a, b);
        EXPECT_EQ (got.minimum, expected.minimum);
        EXPECT_EQ (got.maximum, expected.maximum);
    }
}

TEST (CValueHistory, SubStepsRiseLinearlyAndClearStartsFromTheNextValue)
{
    // Three sub-steps at 30 values per second store 90 values per second.
    CValueHistory h (30.0, 3, noValuePair);
    h.addValue (1.0);
    h.addValue (2.0);
    h.clear();
    EXPECT_EQ (h.getValueCount(), 0);

    h.addValue (5.0); // empty: the first value is repeated
    EXPECT_EQ (h.getValueCount(), 3);
    const auto first = h.getMinMax (0.0, 2.5 / 90.0);
    EXPECT_EQ (first.minimum, 5.0);
    EXPECT_EQ (first.maximum, 5.0);

    h.addValue (8.0); // 6, 7, 8
    // The interval covers indices 3 and 4, the first two rising steps, 6 and 7.
    const auto rise = h.getMinMax (3.1 / 90.0, 4.1 / 90.0);
    EXPECT_DOUBLE_EQ (rise.minimum, 6.0);
    EXPECT_DOUBLE_EQ (rise.maximum, 7.0);
    // From index 5 on, only 8 is stored.
    const auto last = h.getMinMax (5.1 / 90.0, 10.0);
    EXPECT_DOUBLE_EQ (last.minimum, 8.0);
    EXPECT_DOUBLE_EQ (last.maximum, 8.0);
}

TEST (CValueHistory, Views)
{
    CValueHistory h (30.0, 3, noValuePair);
    CArrayGeneric<SValueMinMax> view;

    // Empty: every column is the default pair.
    h.setView (50, -10.0, 0.0);
    h.buildView (view);
    ASSERT_EQ (view.getNumColumns(), 50);
    for (int c = 0; c < 50; ++c)
        EXPECT_EQ (view[0][c].minimum, kNoValue);

    // One second of input in a 10 s fit view: the data fill the last tenth.
    for (int i = 0; i < 30; ++i)
        h.addValue (-20.0 - (i % 5));
    const double now = h.getDuration();
    // A 10 s window ending at the newest value, starting at 0 while less than 10 s is stored.
    h.setView (200, std::min (0.0, now - 10.0), now);
    h.buildView (view);
    ASSERT_EQ (view.getNumColumns(), 200);
    int data = 0;
    for (int c = 0; c < 200; ++c)
    {
        const auto& col = view[0][c];
        if (col.minimum == kNoValue && col.maximum == kNoValue)
        {
            EXPECT_EQ (data, 0) << "default columns come before the data, column " << c;
            continue;
        }
        ++data;
        EXPECT_GE (col.minimum, -24.0);
        EXPECT_LE (col.maximum, -20.0);
        EXPECT_LE (col.minimum, col.maximum);
    }
    // One second of data in a 10 s view fills about 200 / 10 = 20 columns.
    EXPECT_NEAR (data, 20, 1);

    // A view that reaches past the newest value shows the default pair there.
    h.setView (20, 0.0, 2.0);
    h.buildView (view);
    EXPECT_NE (view[0][0].minimum, kNoValue);
    EXPECT_EQ (view[0][19].minimum, kNoValue);
}

TEST (CValueHistory, StorageDoublesWithoutLosingValues)
{
    // 0.01 values per second: two hours of storage are 72 values.
    CValueHistory h (0.01, 1, { 0.0, 0.0 });
    // Two hours are 7200 s, and 7200 × 0.01 = 72 values.
    EXPECT_EQ (h.getValueStorage(), 72);
    std::vector<double> values;
    XorShift rng;
    for (int i = 0; i < 1000; ++i)
    {
        values.push_back (rng.next());
        h.addValue (values.back());
    }
    EXPECT_GE (h.getValueStorage(), 1000);
    for (int first = 0; first < 1000; first += 37)
    {
        // At 0.01 values per second each index is 100 s apart; the +1 s puts a on index first and
        // b on index first + 150.
        const double a = first * 100.0 + 1.0, b = (first + 150) * 100.0 + 1.0;
        const auto expected = bruteForce (values, 0.01, a, b, { 0.0, 0.0 });
        const auto got = h.getMinMax (a, b);
        EXPECT_EQ (got.minimum, expected.minimum);
        EXPECT_EQ (got.maximum, expected.maximum);
    }
}
