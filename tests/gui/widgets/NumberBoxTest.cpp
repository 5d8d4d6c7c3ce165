/*
 * Drives a number box with synthetic mouse events: vertical drags and the wheel move its
 * normalised value, and shift switches between coarse and fine steps. A double click or a
 * ctrl-click resets to the default, and a right click asks for the menu. The fixture binds a
 * linear 0..200 parameter, so each expected normalised value times 200 is the plain value the
 * delegate and listener should see. Later tests cover a private spec that reports a drag without
 * writing, and drawing when disabled, at the maximum, wrapped and over an image.
 */
#include "gui/GuiHarness.h"

#include "ui/services/LookAndFeels.h"
#include "ui/widgets/NumberBox.h"

namespace number_box_test
{

using korvix::gui::RecordingEditorDelegate;

const korvix::ParameterAddress gainAddress { "Global", 3 };
const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys leftWithShift (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys leftWithCtrl (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

// A linear 0..200 dB-free range: plain = normalised x 200, default 100.
korvix::ParameterSpec gainSpec()
{
    return korvix::ParameterSpec (0.0, 200.0, 100.0, korvix::ParameterSpec::linear, 0, "Gain");
}

// Position and press position are both at, so the event carries no drag distance; a drag is
// measured against the y the box saw on mouseDown. clicks gives the count a double click needs.
juce::MouseEvent numberBoxMouse (juce::Component& box, int y, juce::ModifierKeys mods, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> at (10.0f, (float) y);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &box, &box, now, at, now,
                             clicks, false);
}

struct NumberBoxLog : korvix::NumberBox::Listener
{
    std::vector<float> values;
    int menus = 0;
    void numberBoxValueChanged (korvix::NumberBox*, float value) override { values.push_back (value); }
    void numberBoxMenuRequested (korvix::NumberBox*) override { ++menus; }
};

struct BoundNumberBox : ::testing::Test
{
    RecordingEditorDelegate delegate;
    korvix::NumberBox box { &delegate };
    NumberBoxLog log;

    void SetUp() override
    {
        box.setBounds (0, 0, 61, 24);
        delegate.define (gainAddress, gainSpec());
        box.setParameter (gainAddress);
        box.addListener (&log);
    }

    // Writes the plain value and clears the calls, so only the gesture's own writes are checked.
    void startAt (double normalised)
    {
        delegate.setValue (gainAddress, normalised * 200.0, nullptr);
        delegate.calls.clear();
    }

    // Pressed at y 300 and dragged halfway, then fully; a positive count moves up, a negative one
    // down, and the release drops the mouse buttons.
    void drag (int pixelsUp, juce::ModifierKeys mods)
    {
        box.mouseDown (numberBoxMouse (box, 300, mods));
        box.mouseDrag (numberBoxMouse (box, 300 - pixelsUp / 2, mods));
        box.mouseDrag (numberBoxMouse (box, 300 - pixelsUp, mods));
        box.mouseUp (numberBoxMouse (box, 300 - pixelsUp, mods.withoutMouseButtons()));
    }

    std::vector<RecordingEditorDelegate::Call> callsOf (const std::string& operation) const
    {
        std::vector<RecordingEditorDelegate::Call> found;
        for (const auto& c : delegate.calls)
            if (c.operation == operation)
                found.push_back (c);
        return found;
    }
};

TEST_F (BoundNumberBox, DragAndWheelStepsAndTheirLimits)
{
    struct Case
    {
        const char* name;
        bool fineByDefault;
        double start;
        std::function<void()> gesture;
        double expected;
    };
    // Builds a wheel gesture by value, with the mouse at y 5 and no buttons held.
    const auto wheel = [this] (float delta, bool reversed, juce::ModifierKeys mods) {
        return [=] { box.mouseWheelMove (numberBoxMouse (box, 5, mods.withoutMouseButtons()), { 0.0f, delta, reversed, false, false }); };
    };
    // 100 pixels is half the range, 0.25 to 0.75, and shift cuts it twentyfold to 0.025; 300
    // pixels from 0.75 would reach 2.25 and is held at 1. A wheel delta of 0.5 adds 0.05, with
    // shift 0.0025, and reversed subtracts. fineByDefault swaps which step needs shift.
    const Case cases[] = {
        { "100 px up", false, 0.25, [this] { drag (100, left); }, 0.75 },
        { "100 px up, shift", false, 0.25, [this] { drag (100, leftWithShift); }, 0.275 },
        { "100 px down", false, 0.75, [this] { drag (-100, left); }, 0.25 },
        { "held at 1", false, 0.75, [this] { drag (300, left); }, 1.0 },
        { "held at 0", false, 0.25, [this] { drag (-300, left); }, 0.0 },
        { "fine by default", true, 0.25, [this] { drag (100, left); }, 0.275 },
        { "fine by default, shift", true, 0.25, [this] { drag (100, leftWithShift); }, 0.75 },
        { "wheel", false, 0.5, wheel (0.5f, false, left), 0.55 },
        { "wheel, shift", false, 0.5, wheel (0.5f, false, leftWithShift), 0.5025 },
        { "reversed wheel", false, 0.5, wheel (0.5f, true, left), 0.45 },
        { "wheel, fine by default", true, 0.5, wheel (0.5f, false, left), 0.5025 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The fixture is shared across the loop, so each case sets its own mode and start.
        box.fineByDefault = c.fineByDefault;
        startAt (c.start);
        log.values.clear();
        c.gesture();

        EXPECT_NEAR (box.getNormalisedValue(), c.expected, 1.0e-6);
        // The delegate holds the plain value, normalised times 200.
        EXPECT_NEAR (delegate.getValue (gainAddress), c.expected * 200.0, 1.0e-3);
        ASSERT_FALSE (log.values.empty());
        EXPECT_NEAR (log.values.back(), c.expected * 200.0, 1.0e-3);
        // Written with the box as the source, so it is not called back.
        for (const auto& write : callsOf ("setValue"))
            EXPECT_EQ (write.listener, &box);
        EXPECT_EQ (log.menus, 0);
    }
}

TEST_F (BoundNumberBox, ResetsAndMenuRequests)
{
    // Moves off the default to 0.8, plain 160, and clears the log and menu count.
    const auto moved = [this] { startAt (0.8); log.values.clear(); log.menus = 0; };

    moved();
    box.mouseDoubleClick (numberBoxMouse (box, 5, left, 2));
    EXPECT_EQ (callsOf ("resetToDefault").size(), 1u);
    // The default 100 of 0..200 is 0.5 normalised.
    EXPECT_NEAR (box.getNormalisedValue(), 0.5, 1.0e-6);

    // Ctrl-click: the menu on the press, the reset on the release.
    moved();
    box.mouseDown (numberBoxMouse (box, 5, leftWithCtrl));
    EXPECT_EQ (log.menus, 1);
    EXPECT_TRUE (callsOf ("resetToDefault").empty());
    // The release carries ctrl without buttons; the reset lands then, back at plain 100.
    box.mouseUp (numberBoxMouse (box, 5, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)));
    EXPECT_EQ (callsOf ("resetToDefault").size(), 1u);
    EXPECT_NEAR (box.getPlainValue(), 100.0, 1.0e-6);

    // A right-click asks for the menu and leaves the value.
    moved();
    box.mouseDown (numberBoxMouse (box, 5, right));
    box.mouseUp (numberBoxMouse (box, 5, {}));
    EXPECT_EQ (log.menus, 1);
    EXPECT_TRUE (callsOf ("resetToDefault").empty());
    EXPECT_TRUE (callsOf ("setValue").empty());
    EXPECT_NEAR (box.getNormalisedValue(), 0.8, 1.0e-6);

    // Changes arriving from the parameter, resets included, are shown and not reported.
    EXPECT_TRUE (log.values.empty());
    delegate.setValue (gainAddress, 20.0, nullptr);
    // 20 of 200 is 0.1.
    EXPECT_NEAR (box.getNormalisedValue(), 0.1, 1.0e-6);
    EXPECT_TRUE (log.values.empty());
}

TEST_F (BoundNumberBox, APrivateSpecTellsTheListenerAndClampsSetValue)
{
    // Minutes of an offset: 0..59, whole numbers.
    box.setParameterSpec (korvix::ParameterSpec (0.0, 59.0, 0.0, korvix::ParameterSpec::stepped, 0, "Minutes"));
    // Set before the calls and log are cleared, so the drag starts from 10 with nothing recorded.
    box.setValue (10.0f);
    delegate.calls.clear();
    log.values.clear();

    drag (40, left); // +0.2 of the range
    // With its own spec the box reports the drag to the listener but writes nothing to the
    // delegate.
    EXPECT_TRUE (callsOf ("setValue").empty());
    ASSERT_FALSE (log.values.empty());
    // 40 pixels is 0.2 of the range; (10/59 + 0.2) x 59 is 21.8, truncated to 21 whole minutes.
    EXPECT_EQ (log.values.back(), std::trunc ((10.0f / 59.0f + 0.2f) * 59.0f));

    // setValue shows the value limited to the range and writes it, without telling the listener.
    log.values.clear();
    box.setValue (75.0f);
    // 75 is held to the maximum 59, normalised 1.
    EXPECT_EQ (box.getPlainValue(), 59.0);
    EXPECT_EQ (box.getNormalisedValue(), 1.0);
    EXPECT_TRUE (log.values.empty());
    const auto writes = callsOf ("setValue");
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_EQ (writes[0].value, 59.0);
    EXPECT_EQ (writes[0].listener, &box);
}

TEST (KorvidanNumberBox, DrawsDisabledAtMaximumAndLongTexts)
{
    RecordingEditorDelegate delegate;
    delegate.define (gainAddress, gainSpec());
    const juce::Colour grey (0xFF808080), textColour (korvix::Palette::text);

    const auto makeBox = [&] (double value, int width, int height) {
        auto box = std::make_unique<korvix::NumberBox> (&delegate);
        box->setBounds (0, 0, width, height);
        box->setParameter (gainAddress);
        // Sets the shown value through the box's own listener method rather than through the
        // delegate.
        box->parameterChanged (gainAddress, value);
        return box;
    };
    // Looks for the colour across full rows fromRow to toRow at scale 1.
    const auto lit = [] (const juce::Image& image, juce::Colour colour, int fromRow, int toRow) {
        return korvix::gui::areaContains (image, juce::Rectangle<int> (0, fromRow, image.getWidth(), toRow - fromRow).toFloat(),
                                          colour, 1.0f, 24);
    };

    auto enabled = makeBox (150.0, 61, 24);
    auto image = korvix::gui::snapshot (*enabled);
    EXPECT_EQ (enabled->getDisplayText(), "150");
    EXPECT_TRUE (lit (image, textColour, 0, 24));
    EXPECT_EQ (image.getPixelAt (30, 2).getARGB(), 0xFF202125u);

    auto withText = makeBox (150.0, 61, 24);
    withText->setDisabledText ("Off");
    withText->setEnabled (false);
    image = korvix::gui::snapshot (*withText);
    EXPECT_EQ (withText->getDisplayText(), "Off");
    EXPECT_TRUE (lit (image, grey, 0, 24));
    EXPECT_FALSE (lit (image, textColour, 0, 24));

    // Disabled through its parent, without a text: the value in grey.
    juce::Component parent;
    auto withoutText = makeBox (150.0, 61, 24);
    parent.addAndMakeVisible (*withoutText);
    parent.setEnabled (false);
    image = korvix::gui::snapshot (*withoutText);
    EXPECT_EQ (withoutText->getDisplayText(), "150");
    EXPECT_TRUE (lit (image, grey, 0, 24));
    EXPECT_FALSE (lit (image, textColour, 0, 24));
    parent.removeChildComponent (withoutText.get());

    auto atMaximum = makeBox (200.0, 61, 24);
    atMaximum->setAtMaximumText ("Unlimited");
    korvix::gui::snapshot (*atMaximum);
    EXPECT_EQ (atMaximum->getDisplayText(), "Unlimited");
    // Just below the maximum the number comes back.
    atMaximum->parameterChanged (gainAddress, 199.0);
    korvix::gui::snapshot (*atMaximum);
    EXPECT_EQ (atMaximum->getDisplayText(), "199");

    // Too wide for one line: wrapped within the box, the first line above the middle.
    auto narrow = makeBox (200.0, 60, 40);
    narrow->setAtMaximumText ("No limit set");
    image = korvix::gui::snapshot (*narrow);
    EXPECT_EQ (narrow->getDisplayText(), "No limit set");
    // In the 60x40 box the two lines land in rows 8-20 and 23-38, and nothing reaches the bottom
    // two rows.
    EXPECT_TRUE (lit (image, textColour, 8, 20));
    EXPECT_TRUE (lit (image, textColour, 23, 38));
    EXPECT_FALSE (lit (image, textColour, 38, 40));

    // Image mode: the image behind a bevel frame instead of the filled box.
    auto withImage = makeBox (150.0, 61, 24);
    juce::Image red (juce::Image::ARGB, 61, 24, false);
    red.clear (red.getBounds(), juce::Colours::red);
    // The image matches the 61x24 box, so its red shows in the middle.
    withImage->setImage (red, false);
    image = korvix::gui::snapshot (*withImage);
    EXPECT_EQ (image.getPixelAt (30, 4).getARGB(), 0xFFFF0000u);
    EXPECT_LT (image.getPixelAt (0, 12).getBrightness(), 0.5f); // the frame's dark edge
}

} // namespace number_box_test
