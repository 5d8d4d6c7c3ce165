// The dB scale beside the meters: its ticks and labels, the zoom click and outside changes.

#include "gui/GuiHarness.h"

#include "analysis/AnalysisTypes.h"
#include "ui/meters/LevelMeters.h"

#include <limits>

namespace meter_guide_test
{

using korvix::gui::RecordingEditorDelegate;

const korvix::ParameterAddress zoomAddress { "Global", 10 };
const juce::Colour guideColourA (0xff78acd8), guideColourB (0xffd18952);

// Rows of column x holding any drawn pixel.
std::vector<int> markedRows (const juce::Image& image, int x)
{
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getAlpha() > 0)
            rows.push_back (y);
    return rows;
}

// Colour channels within a few steps: thin lines are drawn translucent, and a translucent pixel
// keeps its colour only roughly.
bool nearColour (juce::Colour a, juce::Colour b)
{
    const auto near = [] (int x, int y) { return std::abs (x - y) <= 6; };
    return near (a.getRed(), b.getRed()) && near (a.getGreen(), b.getGreen()) && near (a.getBlue(), b.getBlue());
}

bool isBlankImage (const juce::Image& image)
{
    for (int x = 0; x < image.getWidth(); ++x)
        if (! markedRows (image, x).empty())
            return false;
    return true;
}

struct GuideListener : korvix::KorvixMeterGuide::Listener
{
    int clicks = 0;
    void guideClicked (korvix::KorvixMeterGuide*) override { ++clicks; }
};

struct MeterGuide : ::testing::Test
{
    RecordingEditorDelegate delegate;
    korvix::KorvixMeterGuide guide { &delegate };
    GuideListener listener;

    void SetUp() override
    {
        delegate.define (zoomAddress, korvix::ParameterSpec (0.0, 1.0, 0.0, korvix::ParameterSpec::toggle, 0, "Meter Zoom"));
        guide.setBounds (0, 0, 65, 235);
        guide.setTickColours (guideColourA, guideColourB);
        guide.setParameter (zoomAddress);
        guide.addListener (&listener);
    }

    // Ticks on both edges (column 3 and its mirror) and long, labelled ticks (column 11, inside
    // the long ticks only).
    void expectTicks (size_t ticks, size_t labelled, const char* name)
    {
        const auto image = korvix::gui::snapshot (guide);
        korvix::gui::writeSnapshot (image, name);
        EXPECT_EQ (markedRows (image, 3).size(), ticks);
        EXPECT_EQ (markedRows (image, 61).size(), ticks);
        EXPECT_EQ (markedRows (image, 11).size(), labelled);
        EXPECT_EQ (markedRows (image, 53).size(), labelled);
        // The top tick 5.5 px below the top edge, the bottom one 4.5 px above the bottom edge.
        ASSERT_FALSE (markedRows (image, 3).empty());
        EXPECT_EQ (markedRows (image, 3).front(), 5);
        EXPECT_EQ (markedRows (image, 3).back(), 235 - 5);
        // Each edge in its stream's colour; the labels in the scale grey.
        const auto left = image.getPixelAt (3, 5), right = image.getPixelAt (61, 5);
        EXPECT_TRUE (nearColour (left, guideColourA)) << left.toDisplayString (true);
        EXPECT_TRUE (nearColour (right, guideColourB)) << right.toDisplayString (true);
        EXPECT_TRUE (korvix::gui::areaContains (image, { 20, 0, 25, 14 }, juce::Colour (0xff5c636f), 1.0f, 40));
    }
};

TEST_F (MeterGuide, FullScaleHas49TicksWithALabelEverySixDecibels)
{
    EXPECT_EQ (guide.getRangeLow(), -48.0f);
    EXPECT_EQ (guide.getRangeHigh(), 0.0f);
    expectTicks (49, 9, "meter-guide-full");
}

TEST_F (MeterGuide, AClickZoomsWritesOneAndTellsTheListenersAnOutsideChangeSwitchesBackSilently)
{
    guide.mouseUp (korvix::gui::mouseEventAt (guide, {}));
    EXPECT_TRUE (guide.isZoomed());
    EXPECT_EQ (guide.getRangeLow(), -18.0f);
    ASSERT_EQ (delegate.writes().size(), 1u);
    EXPECT_EQ (delegate.writes()[0].value, 1.0);
    EXPECT_EQ (delegate.writes()[0].listener, &guide) << "the guide writes as the source and is not called back";
    EXPECT_EQ (listener.clicks, 1);
    expectTicks (19, 4, "meter-guide-zoomed");

    delegate.setValue (zoomAddress, 0.0, nullptr);
    EXPECT_FALSE (guide.isZoomed());
    EXPECT_EQ (guide.getRangeLow(), -48.0f);
    EXPECT_EQ (listener.clicks, 1);

    // The same state again changes nothing; a click from there writes 1 again.
    guide.setZoom (false);
    EXPECT_EQ (guide.getRangeLow(), -48.0f);
    guide.mouseUp (korvix::gui::mouseEventAt (guide, {}));
    EXPECT_EQ (delegate.writes().back().value, 1.0);
}

TEST_F (MeterGuide, BindingShowsTheStoredZoomAndTheDestructorUnregisters)
{
    delegate.setValue (zoomAddress, 1.0, nullptr);
    {
        korvix::KorvixMeterGuide other (&delegate);
        other.setParameter (zoomAddress);
        EXPECT_TRUE (other.isZoomed());
        EXPECT_EQ (other.getRangeLow(), -18.0f);
    }
    delegate.setValue (zoomAddress, 0.0, nullptr); // would reach a deleted guide (ASan)
    EXPECT_FALSE (guide.isZoomed());
}

TEST_F (MeterGuide, NoValueAndEmptyRangesDrawNoTicksAndNoValueThresholdsStillDraw)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* what;
        float low, high;
    } ranges[] = {
        { "minus infinity", -inf, 0.0f },
        { "not a number", nan, 0.0f },
        { "the no-value mark", (float) zanalysis::kNoValue, 0.0f }, // a billion steps unmended
        { "equal ends", -20.0f, -20.0f },
        { "low above high", -10.0f, -20.0f },
    };
    for (const auto& r : ranges)
    {
        SCOPED_TRACE (r.what);
        guide.setRange (r.low, r.high);
        EXPECT_TRUE (isBlankImage (korvix::gui::snapshot (guide)));
    }

    guide.setRange (-48.0f, 0.0f);
    guide.setOverColour (juce::Colour (0xffbf4943));
    for (const float threshold : { -inf, nan, (float) zanalysis::kNoValue })
    {
        SCOPED_TRACE (threshold);
        guide.setThreshold (threshold);
        EXPECT_EQ (markedRows (korvix::gui::snapshot (guide), 3).size(), 49u);
    }

    // An ordinary threshold lengthens and reddens the ticks at and above it.
    guide.setThreshold (-1.0f);
    const auto image = korvix::gui::snapshot (guide);
    EXPECT_TRUE (nearColour (image.getPixelAt (3, 5), juce::Colour (0xffbf4943)));
    EXPECT_EQ (markedRows (image, 17).size(), 1u) << "the labelled 0 tick is 4 px longer";
    EXPECT_EQ (markedRows (image, 10).size(), 10u) << "the nine labelled ticks and the -1 tick, 4 px longer";
}

} // namespace meter_guide_test
