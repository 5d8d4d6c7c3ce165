// The bar meter, the clip lamp and the read-out: level arithmetic, pixels and texts.

#include "ui/meters/LevelMeters.h"
#include "analysis/AnalysisTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace level_meters_test
{

// The exact colours the meter paints below and above the threshold. Pixels are compared with
// equality, so a blended edge pixel matches neither.
const juce::Colour peakColour (0xff006400), overColour (0xffff0000);
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

juce::Image renderLevelMeter (juce::Component& c)
{
    // The image starts cleared to transparent, so unpainted pixels have alpha 0; the clip lamp
    // test relies on this.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

// Columns x of row y whose pixel is exactly the colour.
std::vector<int> columnsOf (const juce::Image& image, int y, juce::Colour colour)
{
    std::vector<int> xs;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, y) == colour)
            xs.push_back (x);
    return xs;
}

bool imageHolds (const juce::Image& image, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (! columnsOf (image, y, colour).empty())
            return true;
    return false;
}

double amplitudeOf (double decibels)
{
    // Decibels to linear amplitude: -10 dB gives about 0.316 and -3 dB about 0.708.
    return std::pow (10.0, decibels / 20.0);
}

TEST (LevelMeter, FallsByAFixedStepUntilBelowTheFloorAndRisesAtOnce)
{
    korvix::Meter meter;
    meter.setPeak (0, amplitudeOf (-10.0));
    // setPeak takes a linear amplitude and getPeak reports decibels.
    EXPECT_NEAR (meter.getPeak (0), -10.0f, 1e-4f);

    // Silence: -inf, lower than the shown level.
    for (const float expected : { -10.42f, -10.84f, -11.26f })
    {
        meter.setPeak (0, 0.0);
        EXPECT_NEAR (meter.getPeak (0), expected, 1e-3f);
    }
    for (int i = 0; i < 500; ++i)
        meter.setPeak (0, 0.0);
    const float floor = meter.getPeak (0);
    // After 500 silent updates the fall has stopped within one step below the floor.
    EXPECT_LE (floor, korvix::Meter::fallFloor);
    EXPECT_GT (floor, korvix::Meter::fallFloor - korvix::Meter::fallPerUpdate);

    // A higher value is taken at once; the other channel and the RMS bar were never touched.
    meter.setPeak (0, amplitudeOf (-3.0));
    EXPECT_NEAR (meter.getPeak (0), -3.0f, 1e-4f);
    // -200 is the starting level of every channel and of the RMS bar.
    EXPECT_EQ (meter.getPeak (1), -200.0f);
    EXPECT_EQ (meter.getRms (0), -200.0f);
}

TEST (LevelMeter, TheSameLevelEveryUpdateStaysSteady)
{
    korvix::Meter meter;
    // Rising levels, each fed ten times: every update shows it, none falls a step first.
    for (const double db : { -40.0, -12.0, -6.0 })
    {
        // Computed in single precision from the float amplitude, so the exact equality below can
        // hold.
        const float shown = 20.0f * std::log10 (std::abs ((float) amplitudeOf (db)));
        for (int i = 0; i < 10; ++i)
        {
            SCOPED_TRACE (juce::String (db) + " update " + juce::String (i));
            meter.setPeak (0, amplitudeOf (db));
            meter.setRms (0, amplitudeOf (db));
            EXPECT_EQ (meter.getPeak (0), shown);
            EXPECT_EQ (meter.getRms (0), shown);
        }
    }
}

TEST (LevelMeter, WithoutFallEachUpdateShowsTheLastValue)
{
    korvix::Meter meter;
    // With fall disabled, each update shows its own value, so dropping from -10 to -30 dB happens
    // at once.
    meter.disableFall();
    for (const double db : { -10.0, -30.0, -6.0 })
    {
        meter.setPeak (1, amplitudeOf (db));
        meter.setRms (1, amplitudeOf (db - 3.0));
        EXPECT_NEAR (meter.getPeak (1), (float) db, 1e-4f);
        EXPECT_NEAR (meter.getRms (1), (float) db - 3.0f, 1e-4f);
    }
    meter.setPeak (1, 0.0);
    // An amplitude of zero shows as minus infinity.
    EXPECT_EQ (meter.getPeak (1), -inf);
}

TEST (LevelMeter, LoudnessModeStoresPeaksAsTheyComeButStillConvertsRms)
{
    korvix::Meter meter;
    meter.setLoudnessMode();
    // In loudness mode a peak is taken as already in decibels, while an RMS of 0.1 is still
    // converted to -20 dB.
    meter.setPeak (0, -23.0);
    EXPECT_EQ (meter.getPeak (0), -23.0f);
    meter.setRms (0, 0.1);
    EXPECT_NEAR (meter.getRms (0), -20.0f, 1e-4f);
}

TEST (LevelMeter, ALowEndAboveTheHighEndIsMovedToIt)
{
    korvix::Meter meter;
    // The low end is raised to the high end, leaving an empty range at -20.
    meter.setRange (-10.0f, -20.0f);
    EXPECT_EQ (meter.getRangeLow(), -20.0);
    EXPECT_EQ (meter.getRangeHigh(), -20.0);
    meter.setRange (juce::Range<float> (-18.0f, 0.0f));
    EXPECT_EQ (meter.getRangeLow(), -18.0);
    EXPECT_EQ (meter.getRangeHigh(), 0.0);
}

TEST (LevelMeter, TwoChannelsOn58PixelsDrawBars27WideWithA2PixelGap)
{
    korvix::Meter meter;
    meter.setBounds (0, 0, 58, 227);
    meter.setPeak (0, 1.0);
    meter.setPeak (1, 1.0);
    const auto image = renderLevelMeter (meter);

    // Two bars of 27 columns with a 2-column gap: 27 + 2 + 27 = 56, so columns 56 and 57 stay free
    // of the bar colour. Row 100 lies inside both full-scale bars.
    std::vector<int> expected;
    for (int x = 0; x < 27; ++x)
        expected.push_back (x);
    for (int x = 29; x < 56; ++x)
        expected.push_back (x);
    EXPECT_EQ (columnsOf (image, 100, peakColour), expected);
}

TEST (LevelMeter, OverSectionRunsFromTheThresholdLineToTheTopAndMeetsThePeakBarStraight)
{
    korvix::Meter meter;
    meter.setBounds (0, 0, 58, 227);
    meter.setThreshold (-1.0f);
    meter.setPeak (0, 1.0); // 0 dB
    const auto image = renderLevelMeter (meter);

    // The threshold is 222 of 227 pixels up: rows 0..4 over, 5 and below the peak colour.
    const int line = 227 - (int) (47.0 / 48.0 * 227.0);
    ASSERT_EQ (line, 5);
    std::vector<int> bar;
    for (int x = 0; x < 27; ++x)
        bar.push_back (x);
    EXPECT_EQ (columnsOf (image, line, peakColour), bar) << "the border is a straight edge across the bar";
    EXPECT_EQ (columnsOf (image, line - 1, overColour).size(), 27u);
    // Column 13 lies inside the first bar; rows 1 and 200 fall on either side of the threshold
    // row.
    EXPECT_EQ (image.getPixelAt (13, 1), overColour);
    EXPECT_EQ (image.getPixelAt (13, 200), peakColour);
    // The second channel stays below the threshold: no over colour anywhere in its column.
    for (int y = 0; y < 227; ++y)
        EXPECT_NE (image.getPixelAt (42, y), overColour) << y;
}

TEST (LevelMeter, NoValueEmptyRangesAndLevelsFarAboveTheRangeStayWithinTheBar)
{
    // Each level becomes pixels clamped before any conversion to an integer.
    const struct
    {
        const char* what;
        float low, high, level;
        int pixels;
    } cases[] = {
        { "minus infinity", -48.0f, 0.0f, -inf, 0 },
        { "not a number", -48.0f, 0.0f, nan, 0 },
        { "the no-value mark", -48.0f, 0.0f, (float) zanalysis::kNoValue, 0 },
        { "far above the top", -48.0f, 0.0f, 1.0e10f, 100 },
        { "plus infinity", -48.0f, 0.0f, inf, 100 },
        { "halfway", -48.0f, 0.0f, -24.0f, 50 },
        { "an empty range", -20.0f, -20.0f, -10.0f, 0 },
        { "an empty range, at its level", -20.0f, -20.0f, -20.0f, 0 },
        { "a range reaching minus infinity", -inf, 0.0f, -6.0f, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        korvix::Meter meter;
        meter.setBounds (0, 0, 20, 100);
        meter.setRange (c.low, c.high);
        EXPECT_EQ (meter.levelToPixels (c.level), c.pixels);

        // Stored as they are (loudness mode without fall keeps them) and painted: a bar only
        // where the level is really inside or above the range.
        meter.setLoudnessMode();
        meter.disableFall();
        // The threshold equals the level, so a painted bar may show in either colour; the check
        // therefore accepts both.
        meter.setThreshold (c.level);
        meter.setPeak (0, c.level);
        meter.setPeak (1, c.level);
        const auto image = renderLevelMeter (meter);
        EXPECT_EQ (imageHolds (image, peakColour) || imageHolds (image, overColour), c.pixels > 0);
    }
}

TEST (LevelMeter, ClickTellsTheListenersLastAddedFirstAndADeletingListenerStopsTheRest)
{
    auto meter = std::make_unique<korvix::Meter>();
    struct Recorder : korvix::Meter::Listener
    {
        Recorder (std::vector<int>& o, int i) : order (&o), id (i) {}
        std::vector<int>* order;
        int id;
        std::function<void()> action;
        void meterClicked (korvix::Meter*) override
        {
            order->push_back (id);
            if (action)
                action();
        }
    };
    std::vector<int> order;
    Recorder first (order, 1), second (order, 2), closer (order, 3);
    meter->addListener (&first);
    meter->addListener (&second);
    // Adding a listener a second time and adding a null pointer are both ignored, so the click
    // reaches exactly two listeners.
    meter->addListener (&second); // once only
    meter->addListener (nullptr);

    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, meter.get(), meter.get(), juce::Time(), {}, juce::Time(), 1, false);
    meter->mouseDown (click);
    // Listeners are told in reverse order of adding: 2 before 1.
    EXPECT_EQ (order, (std::vector<int> { 2, 1 }));

    // The newest listener deletes the meter while it is being told. The order then shows that no
    // older listener was called afterwards.
    closer.action = [&meter] { meter.reset(); };
    meter->addListener (&closer);
    order.clear();
    // The raw pointer keeps the call target after the owning pointer is reset during the click.
    auto* raw = meter.get();
    raw->mouseDown (click.withNewPosition (juce::Point<float>()));
    EXPECT_EQ (order, (std::vector<int> { 3 }));
    EXPECT_EQ (meter, nullptr);
}

//==============================================================================
TEST (ClipLamp, LightsAboveFullScaleAndStaysLitUntilReset)
{
    korvix::MeterClip lamp;
    lamp.setChannelCount (2);
    const struct
    {
        float value;
        bool lit;
    } steps[] = { { 1.0f, false }, { -1.0f, false }, { 1.0001f, true }, { 0.1f, true }, { 0.0f, true } };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.value);
        lamp.setPeak (0, s.value);
        EXPECT_EQ (lamp.isClipped (0), s.lit);
        EXPECT_FALSE (lamp.isClipped (1));
    }
    lamp.setPeak (1, -1.5f);
    // The check is on magnitude: -1.5 lights channel 1.
    EXPECT_TRUE (lamp.isClipped (1));

    struct Recorder : korvix::MeterClip::Listener
    {
        bool litWhenTold = true;
        void clipClicked (korvix::MeterClip* l) override { litWhenTold = l->isClipped (0) || l->isClipped (1); }
    } recorder;
    lamp.addListener (&recorder);
    lamp.setBounds (0, 0, 58, 8);
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &lamp, &lamp, juce::Time(), {}, juce::Time(), 1, false);
    lamp.mouseDown (click);
    // The click clears both lamps before telling listeners, so the listener sees them dark.
    EXPECT_FALSE (recorder.litWhenTold) << "reset before the listeners hear of the click";

    // Channels beyond the lamp's four are ignored; a new count clears every lamp.
    lamp.setPeak (7, 2.0f);
    lamp.setPeak (1, 2.0f);
    // Calling setChannelCount clears the lamps even when the count does not change.
    lamp.setChannelCount (2);
    EXPECT_FALSE (lamp.isClipped (1));
}

TEST (ClipLamp, DrawsOneLampPerChannelInItsState)
{
    korvix::MeterClip lamp;
    lamp.setBounds (0, 0, 58, 8);
    lamp.setChannelCount (2);
    lamp.setPeak (1, 1.5f);
    const auto image = renderLevelMeter (lamp);
    // At mid-height, x = 13 lies in the first lamp (dark), x = 28 in the transparent gap, and x =
    // 42 in the second, lit lamp.
    EXPECT_EQ (image.getPixelAt (13, 4), juce::Colour (korvix::MeterClip::offColour));
    EXPECT_EQ (image.getPixelAt (28, 4).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (42, 4), juce::Colour (korvix::MeterClip::onColour));
}

//==============================================================================
TEST (MeterReadOut, ShowsOneDecimalOrADashForNoValue)
{
    const struct
    {
        float value;
        const char* text;
    } cases[] = { { -180.0f, "-180.0" }, { -180.01f, "-" }, { -inf, "-" }, { inf, "-" }, { nan, "-" }, { -6.0206f, "-6.0" }, { 3.52f, "3.5" }, { (float) zanalysis::kNoValue, "-" } };
    korvix::MeterValue value;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        value.setValue (c.value);
        EXPECT_EQ (value.getText(), c.text);
    }
}

TEST (MeterReadOut, TakesTheOverColourAtOrAboveTheThreshold)
{
    korvix::MeterValue value;
    const auto text = [&] { return value.findColour (juce::Label::textColourId); };
    value.setNormalColour (juce::Colour (0xffaeb7ca));
    value.setValue (-1.0f);
    // Without a threshold the normal colour holds even at -1.
    EXPECT_EQ (text(), juce::Colour (0xffaeb7ca)) << "no threshold yet";

    value.setOverColour (juce::Colour (0xffbf4943));
    value.setThreshold (-14.0f);
    // The comparison is inclusive: -14.0 already takes the over colour, while -14.1 does not.
    for (const auto& [level, over] : { std::pair { -14.1f, false }, std::pair { -14.0f, true }, std::pair { -3.0f, true } })
    {
        value.setValue (level);
        EXPECT_EQ (text(), over ? juce::Colour (0xffbf4943) : juce::Colour (0xffaeb7ca)) << level;
    }
    EXPECT_EQ (value.getJustificationType(), juce::Justification::centred);
}

} // namespace level_meters_test
