// The stream volume fader: knob geometry, click, drag, wheel, resets and automation.

#include "gui/GuiHarness.h"

#include "ui/waveform/StreamFader.h"

namespace stream_fader_test
{

using korvix::gui::RecordingEditorDelegate;

// The fader's parameter: index 1 in the Global scope.
const korvix::ParameterAddress faderAddress { "Global", 1 };
// faderColour is set on the component. faderDark is the centre line. knobFill is the knob's fill,
// which is used to find the knob in a picture.
const juce::Colour faderColour (0xff78acd8), faderDark (0xff557a9a), knobFill (0xff3c3c3c);

// Builds an event at the given point. The component is both the event component and the origin,
// and the event and the press share one time.
juce::MouseEvent faderMouse (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now,
                             clicks, false);
}

juce::MouseWheelDetails wheelOf (float deltaY, bool reversed = false)
{
    // Every field starts at zero, so only deltaY and the reversed flag have any effect.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = deltaY;
    wheel.isReversed = reversed;
    return wheel;
}

struct StreamFader : ::testing::Test
{
    RecordingEditorDelegate delegate;
    // The fader reads and writes its value through the recording delegate.
    korvix::StreamFader fader { &delegate };

    void SetUp() override
    {
        // The range is -18 to +18 dB, the default is 0, and the scale is linear. The address is
        // defined before the fader is bound to it.
        delegate.define (faderAddress, korvix::ParameterSpec (-18.0, 18.0, 0.0, korvix::ParameterSpec::linear, 9, "A Stream Fader"));
        // A 15×195 area. The knob tests below rely on this height.
        fader.setBounds (0, 0, 15, 195);
        fader.setColour (korvix::StreamFader::faderColourId, faderColour);
        fader.bindParameter (faderAddress);
    }

    double gain() { return delegate.getValue (faderAddress); }

    size_t writeCount() const { return delegate.writes().size(); }
    // Gives the listener of the most recent write, or null when nothing has been written yet.
    korvix::ParameterListener* lastWriteSource() const
    {
        const auto all = delegate.writes();
        return all.empty() ? nullptr : all.back().listener;
    }

    // The middle row of the knob's dark fill in the centre column.
    int drawnKnobCentre()
    {
        // The picture is scanned down column 7 for the first and last rows with the knob's fill.
        // Their midpoint is the knob's centre. If no row matches, the result is (−1 + −1) / 2 =
        // −1.
        const auto image = korvix::gui::snapshot (fader);
        int first = -1, last = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (7, y) == knobFill)
            {
                first = first < 0 ? y : first;
                last = y;
            }
        return (first + last) / 2;
    }
};

TEST_F (StreamFader, KnobSitsAt7And97And188ForTopMiddleAndBottom)
{
    const struct
    {
        double gain;
        int y;
    } cases[] = { { 18.0, 7 }, { 0.0, 97 }, { -18.0, 188 } };
    // The knob's centre moves from y 7 at +18 dB to 188 at −18 dB, which is 181 px of travel. 0 dB
    // lands at 97.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gain);
        delegate.setValue (faderAddress, c.gain, nullptr);
        EXPECT_EQ (fader.knobYFor (fader.getNormalisedValue()), c.y);
        // The drawn knob may be one pixel off the computed position.
        EXPECT_NEAR (drawnKnobCentre(), c.y, 1);
    }

    // At 0 dB only the dark centre line shows above the knob; at +18 the active segment does (the
    // 1.5 px line covers the centre column three quarters, over the dark line).
    delegate.setValue (faderAddress, 0.0, nullptr);
    auto image = korvix::gui::snapshot (fader);
    // Writes a picture at 4× scale. It is not checked.
    korvix::gui::writeSnapshot (korvix::gui::snapshot (fader, 4.0f), "stream-fader-0dB");
    // A 3×1 strip in columns 6 to 8 at y 40. Tolerances of 4 and 20 allow for antialiasing.
    EXPECT_TRUE (korvix::gui::areaContains (image, { 6, 40, 3, 1 }, faderDark, 1.0f, 4));
    EXPECT_FALSE (korvix::gui::areaContains (image, { 6, 40, 3, 1 }, faderColour, 1.0f, 20));
    delegate.setValue (faderAddress, 18.0, nullptr);
    image = korvix::gui::snapshot (fader);
    EXPECT_TRUE (korvix::gui::areaContains (image, { 6, 40, 3, 1 }, faderColour, 1.0f, 20));
    // At +18 dB the coloured segment covers y 40 but not y 150.
    EXPECT_FALSE (korvix::gui::areaContains (image, { 6, 150, 3, 1 }, faderColour, 1.0f, 20));
}

TEST_F (StreamFader, AClickOffTheKnobJumpsThereAndOnTheKnobChangesNothing)
{
    // Each click from 0 dB, where the knob's box is x 0..11, y 91..102.
    const struct
    {
        // Off the knob, a click maps y to gain over 183 px from y 6, and anything outside is held
        // at the ends. For example, y 103 gives 18 − 36·97/183 ≈ −1.08 dB, and y 97 gives about
        // +0.10 dB.
        float x, y;
        double gain;
    } clicks[] = {
        { 7, 6, 18.0 },
        { 7, 0, 18.0 },
        { 7, 189, -18.0 },
        { 7, 300, -18.0 },                      // beyond the travel
        { 6, 103, 18.0 - 36.0 * 97.0 / 183.0 }, // just below the box
        { 12, 97, 18.0 - 36.0 * 91.0 / 183.0 }, // right of the box
        { 0, 91, 0.0 },                         // on the knob
        { 11, 102, 0.0 },
        { 6, 97, 0.0 },
    };
    for (const auto& c : clicks)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        // Each click starts from 0 dB, so the knob's box is the same for every case.
        delegate.setValue (faderAddress, 0.0, nullptr);
        const auto before = writeCount();
        fader.mouseDown (faderMouse (fader, { c.x, c.y }));
        EXPECT_NEAR (gain(), c.gain, 1e-4);
        // A click on the knob writes nothing at all. Every other click must record the fader
        // itself as the writer.
        if (c.gain == 0.0)
            EXPECT_EQ (writeCount(), before);
        else
            EXPECT_EQ (lastWriteSource(), &fader);
    }
}

TEST_F (StreamFader, DragWheelAndTheirFineModifier)
{
    const struct
    {
        const char* what;
        std::function<void()> gesture;
        double change;
    } cases[] = {
        { "drag up 61 px", [this] {
             fader.mouseDown (faderMouse (fader, { 6, 97 }));
             fader.mouseDrag (faderMouse (fader, { 6, 67 }));
             fader.mouseDrag (faderMouse (fader, { 6, 36 }));
         },
          12.0 },
        { "shift-drag up 61 px", [this] {
             fader.mouseDown (faderMouse (fader, { 6, 97 }));
             fader.mouseDrag (faderMouse (fader, { 6, 36 }, juce::ModifierKeys::shiftModifier));
         },
          0.6 },
        { "drag down 61 px", [this] {
             fader.mouseDown (faderMouse (fader, { 6, 97 }));
             fader.mouseDrag (faderMouse (fader, { 6, 158 }));
         },
          -12.0 },
        { "wheel 0.25", [this] { fader.mouseWheelMove (faderMouse (fader, { 6, 40 }), wheelOf (0.25f)); }, 0.9 },
        { "shift-wheel 0.25", [this] {
             fader.mouseWheelMove (faderMouse (fader, { 6, 40 }, juce::ModifierKeys::shiftModifier), wheelOf (0.25f));
         },
          0.045 },
        { "reversed wheel 0.25", [this] { fader.mouseWheelMove (faderMouse (fader, { 6, 40 }), wheelOf (0.25f, true)); }, -0.9 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        delegate.setValue (faderAddress, 0.0, nullptr);
        c.gesture();
        EXPECT_NEAR (gain(), c.change, 1e-4);
        EXPECT_EQ (lastWriteSource(), &fader);
    }

    // Held at the ends.
    delegate.setValue (faderAddress, 17.0, nullptr);
    // 17 + 3.6 = 20.6, which is held at 18, so the normalised value is exactly 1.
    fader.mouseWheelMove (faderMouse (fader, { 6, 40 }), wheelOf (1.0f));
    EXPECT_EQ (gain(), 18.0);
    EXPECT_EQ (fader.getNormalisedValue(), 1.0);
}

TEST_F (StreamFader, DoubleClickAndAControlReleaseResetToZeroDecibels)
{
    const struct
    {
        const char* what;
        std::function<void()> gesture;
    } cases[] = {
        { "double-click", [this] { fader.mouseDoubleClick (faderMouse (fader, { 6, 40 }, {}, 2)); } },
        { "ctrl-click", [this] {
             // The ctrl reset happens on the release, as the plain release below shows.
             fader.mouseDown (faderMouse (fader, { 6, 40 }, juce::ModifierKeys::ctrlModifier));
             fader.mouseUp (faderMouse (fader, { 6, 40 }, juce::ModifierKeys::ctrlModifier));
         } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        delegate.setValue (faderAddress, -7.5, nullptr);
        c.gesture();
        EXPECT_EQ (gain(), 0.0);
        // The fader's own value and the knob's position both follow the reset. The knob goes back
        // to 97.
        EXPECT_EQ (fader.getPlainValue(), 0.0) << "the fader follows the reset";
        EXPECT_EQ (fader.knobYFor (fader.getNormalisedValue()), 97);
    }

    // A plain release resets nothing.
    delegate.setValue (faderAddress, -7.5, nullptr);
    fader.mouseUp (faderMouse (fader, { 6, 40 }));
    EXPECT_EQ (gain(), -7.5);
}

TEST_F (StreamFader, AutomationMovesTheKnobWithoutAWriteBack)
{
    const auto before = writeCount();
    // A null listener stands for a change from outside the fader.
    delegate.setValue (faderAddress, 18.0, nullptr); // as the host's change arrives
    // Only the change itself is recorded. The fader does not write the value back.
    EXPECT_EQ (writeCount(), before + 1) << "only the change itself";
    EXPECT_EQ (fader.getPlainValue(), 18.0);
    EXPECT_EQ (fader.knobYFor (fader.getNormalisedValue()), 7);
    // The redrawn knob is at the top, with the same one-pixel tolerance as above.
    EXPECT_NEAR (drawnKnobCentre(), 7, 1);
}

} // namespace stream_fader_test
