/*
 * Table-driven checks of ParameterSpec and the free value helpers beside it. Each case builds a
 * spec from minimum, maximum, default, a mapping type code, a display code and a name. It then
 * asserts the plain-to-normalised mapping, its inverse, text formatting and parsing, default
 * handling and index clamping. The expected numbers pin down clamping, exact end points and
 * non-finite input, which the mapping code must keep when changed.
 */
#include <gtest/gtest.h>

#include "core/ParameterDefinition.h"

#include <cmath>
#include <limits>

using korvix::ParameterSpec;

namespace
{
// Shared non-finite inputs, used to show that NaN falls back to the default and that infinity
// clamps.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();
}

TEST (ParameterSpec, MapsPlainToNormalisedForEveryType)
{
    struct Case
    {
        ParameterSpec spec;
        double plain;
        double normalised;
        // A tolerance of 0 makes EXPECT_NEAR demand exact equality, which is how the end-point
        // cases assert exactness.
        double tolerance;
    };
    // Worked examples for the linear cases: fader plain 0 gives (0 + 18) / 36 = 0.5, and track
    // plain 3 gives 3 / 15 = 0.2. The NaN case reads the default 3 instead, giving (3 + 18) / 36 =
    // 21/36.
    const Case cases[] = {
        { { -18, 18, 0, 0, 9, "fader" }, 0, 0.5, 0 },
        { { -18, 18, 0, 0, 9, "fader" }, 25, 1, 0 }, // clamped
        { { -18, 18, 0, 0, 9, "fader" }, -40, 0, 0 },
        { { 0, 15, 0, 1, 2, "track" }, 3, 0.2, 1e-15 },
        { { 0, 1, 0, 2, 2, "switch" }, 1, 1, 0 },
        { { 0, 1, 0, 3, 1, "frame" }, 12345678, 1, 0 }, // positions are unbounded: normalised is 1
        { { 10, 22050, 10, 4, 7, "freq" }, 1000, 0.3065, 1e-4 },
        { { 10, 22050, 10, 4, 7, "freq" }, 10, 0, 0 }, // end points are exact
        { { 10, 22050, 10, 4, 7, "freq" }, 22050, 1, 0 },
        { { 5, 15000, 1000, 9, 5, "time" }, 1000, 0.3791, 1e-4 },
        { { 10, 600, 10, 5, 4, "window" }, 600, 1, 0 },
        { { 0, 100, 0, 6, 1, "skew 1" }, 100, 1, 1e-6 }, // single-precision steps
        { { 0, 100, 0, 7, 1, "skew 2" }, 0, 0, 0 },
        { { 0, 100, 0, 8, 1, "skew 3" }, 100, 1, 1e-6 },
        { { 0, 10, 0, 12, 1, "identity" }, 0.3, 0.3, 0 }, // unknown types map as identity
        { { 0, 10, 0, 12, 1, "identity" }, 2, 1, 0 },
        { { -18, 18, 3, 0, 9, "fader" }, notANumber, 21.0 / 36.0, 1e-15 }, // NaN reads as the default
        { { 10, 22050, 10, 4, 7, "freq" }, infinity, 1, 0 },
    };

    // The streamed name and input identify which row failed, since every row shares one assertion.
    for (const auto& c : cases)
        EXPECT_NEAR (c.spec.toNormalised (c.plain), c.normalised, c.tolerance) << c.spec.name << " " << c.plain;
}

TEST (ParameterSpec, MapsNormalisedToPlainForEveryType)
{
    struct Case
    {
        ParameterSpec spec;
        double normalised;
        double plain;
        double tolerance;
    };
    // Stepped types truncate rather than round: track 0.5 × 15 = 7.5 gives 7, and tab 0.99 × 5 =
    // 4.95 gives 4. Out-of-range normalised input (1.7, -3) is clamped before mapping.
    const Case cases[] = {
        { { -18, 18, 0, 0, 9, "fader" }, 0.5, 0, 0 },
        { { -18, 18, 0, 0, 9, "fader" }, 1, 18, 0 },
        { { -18, 18, 0, 0, 9, "fader" }, 0.75, 9, 0 },
        { { 0, 15, 0, 1, 2, "track" }, 0.5, 7, 0 }, // 7.5 truncated
        { { 0, 15, 0, 1, 2, "track" }, 1, 15, 0 },
        { { 0, 5, 0, 1, 2, "tab" }, 0.99, 4, 0 },
        { { 0, 1, 0, 2, 2, "switch" }, 0.999, 0, 0 }, // on only at exactly 1
        { { 0, 1, 0, 2, 2, "switch" }, 1, 1, 0 },
        { { 0, 1, 0, 3, 1, "frame" }, 0.7, 0, 0 },
        { { 10, 22050, 10, 4, 7, "freq" }, 0.5, 2637.2, 0.05 },
        { { 10, 22050, 10, 4, 7, "freq" }, 0.25, 716.6, 0.05 },
        { { 10, 22050, 10, 4, 7, "freq" }, 0, 10, 0 },
        { { 10, 22050, 10, 4, 7, "freq" }, 1, 22050, 0 },
        { { 10, 22050, 10, 4, 7, "freq" }, 1.7, 22050, 0 }, // clamped input
        { { 0, 100, 0, 6, 1, "skew 1" }, 1, 100, 1e-4 },
        { { 0, 100, 0, 7, 1, "skew 2" }, 0, 0, 0 },
        { { 0, 100, 0, 8, 1, "skew 3" }, 1, 100, 1e-4 },
        { { 0, 10, 0, 12, 1, "identity" }, 0.25, 0.25, 0 },
        { { 0, 10, 0, 12, 1, "identity" }, -3, 0, 0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.spec.fromNormalised (c.normalised), c.plain, c.tolerance) << c.spec.name << " " << c.normalised;

    // The constructor derives the skew field from the type code: the types used in the "skew 1"
    // and "skew 3" rows give 1 and 3, and the track type gives 4.
    EXPECT_EQ (ParameterSpec (0, 1, 0, 6, 1, "a").skew, 1.0);
    EXPECT_EQ (ParameterSpec (0, 1, 0, 8, 1, "a").skew, 3.0);
    EXPECT_EQ (ParameterSpec (0, 1, 0, 1, 1, "a").skew, 4.0);
}

TEST (ParameterSpec, WritesAndReadsTexts)
{
    // The label lists let stepped values read as labels. The fader has no list and is shown
    // through its display code instead.
    const ParameterSpec ab (0, 1, 0, 2, 2, "AB Switch", 2, { "A", "B" });
    const ParameterSpec fader (-18, 18, 0, 0, 9, "A Stream Fader", 2);
    const ParameterSpec track (0, 15, 0, 1, 2, "Selected Track", 2, { "1", "2", "3" });

    struct Case
    {
        ParameterSpec spec;
        float value;
        const char* text;
    };
    // Display codes choose the unit and precision: "dB" with a sign and one decimal, percent,
    // seconds, milliseconds, Hz, LUFS, two-decimal kHz, or minutes and seconds (90 reads as
    // "1m30s"). Codes without a format round to the nearest integer.
    const Case cases[] = {
        { ab, 1, "B" },
        { ab, 0, "A" },
        { fader, 3, "+3.0 dB" },
        { fader, 0, "0.0 dB" },
        { fader, -18, "-18.0 dB" },
        { { 0, 100, 36, 0, 3, "pan decay" }, 36, "36%" },
        { { 0, 150, 36, 0, 9, "spectrum decay" }, 36, "+36.0 dB" },
        { { 0, 5, 1, 0, 6, "hold" }, 1, "1.0 s" },
        { { 5, 15000, 1000, 9, 5, "average" }, 1000, "1000 ms" },
        { { 10, 22050, 10, 4, 7, "freq" }, 22050, "22050 Hz" },
        { { -30, 0, -14, 1, 10, "target" }, -14, "-14 LUFS" },
        { { 0, 1, 0, 0, 1, "plain" }, 0.5f, "1" }, // ties round upward
        { { 0, 1, 0, 0, 0, "plain" }, 2.4f, "2" },
        { { 0, 10, 0, 0, 8, "k" }, 2.5f, "2.50 kHz" },
        { { 10, 600, 10, 9, 4, "window" }, 10, "10s" },
        { { 10, 600, 10, 9, 4, "window" }, 60, "1m" },
        { { 10, 600, 10, 9, 4, "window" }, 90, "1m30s" },
        { { 10, 600, 10, 9, 4, "window" }, 600, "10m" },
        { { 0, 1, 0, 0, 77, "unknown display" }, 3.6f, "4" },
        // A stepped value outside its labels (from a document) never reads outside the list.
        { track, 9, "3" },
        { track, -4, "1" },
        { track, std::numeric_limits<float>::quiet_NaN(), "1" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.spec.valueToText (c.value), c.text) << c.spec.name << " " << c.value;

    // The normalised value is mapped to plain before formatting: 0.75 × 36 − 18 = 9 gives "+9.0
    // dB".
    EXPECT_EQ (fader.normalisedValueToText (0.75f), "+9.0 dB");
    EXPECT_EQ (ParameterSpec (10, 22050, 10, 4, 7, "freq").normalisedValueToText (0.5f), "2637 Hz");

    // Parsing reads a leading number after optional whitespace and ignores trailing text such as a
    // unit, an exponent suffix remainder or a label.
    EXPECT_FLOAT_EQ (fader.textToValue ("12.5 dB"), 12.5f);
    EXPECT_FLOAT_EQ (ab.textToValue ("B"), 0.0f); // labels are not recognised
    EXPECT_FLOAT_EQ (ab.textToValue ("  -3e1x"), -30.0f);
    EXPECT_FLOAT_EQ (fader.textToNormalisedValue ("9 dB"), 0.75f);
    // Non-finite or out-of-float-range text yields 0 as a plain value, and the normalised result
    // still stays finite.
    for (const char* notANumber : { "nan", "-inf dB", "inf", "1e99" }) // beyond float
    {
        EXPECT_EQ (ab.textToValue (notANumber), 0.0f) << notANumber;
        EXPECT_TRUE (std::isfinite (fader.textToNormalisedValue (notANumber))) << notANumber;
    }
}

TEST (ParameterSpec, DefaultsAndIndicesStayInRange)
{
    // The default 7 lies outside 0..3, and the spec stores it unchanged until a default is
    // restored or set.
    ParameterSpec s (0, 3, 7, 1, 2, "UI Scale", 3);
    EXPECT_EQ (s.getDefaultValue(), 7); // built as given
    EXPECT_EQ (s.factoryDefault, 7);
    // Restoring clamps the factory default into range (7 becomes 3) while factoryDefault itself
    // stays 7.
    s.restoreFactoryDefault();
    EXPECT_EQ (s.getDefaultValue(), 3);
    s.setDefaultValue (-2);
    EXPECT_EQ (s.getDefaultValue(), 0);
    s.setDefaultValue (2);
    s.setDefaultValue (notANumber); // nothing to clamp: kept
    EXPECT_EQ (s.getDefaultValue(), 2);
    EXPECT_EQ (s.factoryDefault, 7);

    // toIndex truncates toward zero and clamps to the range. Non-finite input falls back to the
    // default index rather than to an end.
    EXPECT_EQ (s.toIndex (1.9), 1);
    EXPECT_EQ (s.toIndex (99), 3);
    EXPECT_EQ (s.toIndex (-5), 0);
    EXPECT_EQ (s.toIndex (notANumber), 2); // the default
    EXPECT_EQ (s.toIndex (-infinity), 2);  // non-finite: the default

    // clampIndex takes value, lower bound, upper bound and a fallback. The fallback is used for
    // NaN, and huge finite values clamp to the upper bound.
    EXPECT_EQ (korvix::clampIndex (notANumber, 0, 15, 4), 4);
    EXPECT_EQ (korvix::clampIndex (1e300, 0, 15, 4), 15);
    EXPECT_EQ (korvix::clampIndex (7.9, 0, 15, 4), 7);
}

TEST (ParameterSpec, ValueFunctions)
{
    EXPECT_FLOAT_EQ (korvix::dbToGain (0), 1.0f);
    EXPECT_NEAR (korvix::dbToGain (-6), 0.501, 1e-3);
    // A negative gain is converted by its magnitude: 0.5 gives about −6.02 dB. Zero gain gives an
    // infinite result, not an exception.
    EXPECT_NEAR (korvix::gainToDb (-0.5f), -6.02, 1e-2);
    EXPECT_TRUE (std::isinf (korvix::gainToDb (0)));
    EXPECT_EQ (korvix::clampInteger (-3, 0, 9), 0);
    EXPECT_EQ (korvix::clampInteger (12, 0, 9), 9);
    EXPECT_EQ (korvix::clampFloat (0.5f, 0, 1), 0.5f);
    EXPECT_EQ (korvix::clampFloat (2, 0, 1), 1.0f);
    // At 120 beats per minute a beat lasts 0.5 s, so 4 beats give 2 s.
    EXPECT_DOUBLE_EQ (korvix::beatsToSeconds (4, 120), 2.0);
    // Same mapping and skew as the "freq" rows above, so the spec's exponential type uses this
    // helper's curve.
    EXPECT_NEAR (korvix::exponentialFromNormalised (0.5f, 10, 22050, 4), 2637.2, 0.05);
    // The raw helper does not clamp: 5 lies below the minimum 10 and maps below 0.
    EXPECT_LT (korvix::exponentialToNormalised (5, 10, 22050, 4), 0.0f); // not clamped
}
