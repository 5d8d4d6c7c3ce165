// The meter strip on the real model: its controls, monitor modes, meter feeding and resets, the
// loudness-match buttons with their menus and blink, and real audio through the model.

#include "gui/GuiHarness.h"

#include "core/ParameterManager.h"
#include "tracks/LoudnessManager.h"
#include "tracks/MeterData.h"
#include "tracks/SampleManager.h"
#include "ui/meters/MeterController.h"

#include <cmath>
#include <optional>

namespace korvix::gui
{

namespace meter_strip_test
{
// A's and B's light and dark tones, compared exactly by the tests.
const juce::Colour stripColourA (0xff78acd8), stripDarkA (0xff557a9a), stripColourB (0xffd18952), stripDarkB (0xff95613a);
// The over-range, read-out and monitor-text colours, compared exactly.
const juce::Colour stripRed (0xffbf4943), stripReadOut (0xffaeb7ca), stripMonitorText (0xffc1cbda);

// Builds an event at the centre of c, with c as both the event and the original component, and the
// current time as both event time and press time.
juce::MouseEvent stripMouse (juce::Component& c, juce::ModifierKeys mods, int clicks = 1)
{
    const juce::Point<float> at (c.getWidth() / 2.0f, c.getHeight() / 2.0f);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now,
                             clicks, false);
}

// A press and release as the mouse gives them; the framework's current modifiers follow the
// button while it is held.
void stripClick (juce::Component& c, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
{
    // currentModifiers is set only around mouseDown, so the component sees the button held while
    // pressing and nothing held at release. The match menus open on the right button here.
    juce::ModifierKeys::currentModifiers = button;
    c.mouseDown (stripMouse (c, button));
    juce::ModifierKeys::currentModifiers = {};
    c.mouseUp (stripMouse (c, {}));
}

// Stereo blocks of a 1 kHz sine at the given peak level (dBFS) through the model's callback.
void feedStripSine (korvix::Korvidan& model, double decibels, int blocks)
{
    // 480 frames per block, so 100 blocks make one second at 48 kHz.
    constexpr int frames = 480;
    // Peak amplitude from dBFS is 10^(dB/20). For example, -6 gives about 0.501, and 0.1 gives
    // about 1.0116, which is over full scale.
    const double amplitude = std::pow (10.0, decibels / 20.0);
    std::vector<float> left (frames), right (frames), outLeft (frames), outRight (frames);
    const float* inputs[] = { left.data(), right.data() };
    float* outputs[] = { outLeft.data(), outRight.data() };
    // The static phase carries on across calls and tests, so every block continues the sine. phase
    // % 48 repeats every 48 samples, one 1 kHz period at 48 kHz.
    static int64_t phase = 0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < frames; ++i, ++phase)
            left[(size_t) i] = right[(size_t) i] = (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) (phase % 48) / 48000.0));
        model.processBlock (outputs, 2, inputs, 2, juce::AudioPlayHead::PositionInfo(), frames);
    }
}

// The top row of either colour in a column of the image (-1 when absent).
int topRowOf (const juce::Image& image, int x, juce::Colour colour, juce::Colour other)
{
    // Matches colours exactly, so a blended edge pixel is not counted.
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y) == colour || image.getPixelAt (x, y) == other)
            return y;
    return -1;
}
} // namespace meter_strip_test

using namespace meter_strip_test;

// Fixture with an editor on the real model. The tests run timers, flushes and the matcher's tick
// by hand.
class MeterStrip : public EditorFixture
{
protected:
    MeterStrip()
    {
        // A match that fails for want of audio would show a notice.
        model().getLoudnessManager().setNoticeDisplay ([] (const juce::String&) {});
        // No message loop: the test runs timers and notices itself.
        editor = std::make_unique<KorvidanAudioProcessorEditor> (processor());
    }

    // The modifiers are cleared because currentModifiers is global to the framework and a failed
    // click may leave them set. The editor is destroyed before the WAV fixtures and the temp
    // folder.
    ~MeterStrip() override
    {
        juce::ModifierKeys::currentModifiers = {};
        editor.reset();
    }

    KorvidanAudioProcessorEditorComponent& root() { return editor->getContent(); }
    korvix::MeterController& strip() { return root().getMeterController(); }
    korvix::LoudnessManager& matcher() { return model().getLoudnessManager(); }
    // Delivers the changes queued by setParameter; the controls update only here.
    void flush() { model().getParameterManager().flushPendingNotifications(); }

    // A loaded track, selected (the strip hears of it at the flush).
    void selectReadyTrack (int track)
    {
        // Loads the tone WAV, pumps until the track is ready, then selects it through Global 4 and
        // flushes.
        model().getSampleManager().loadSample (track, wavs.tone.getFullPathName());
        ASSERT_TRUE (pumpUntil ([&] { return model().getSampleManager().isSampleReady (track); }));
        setParameter ("Global", 4, track);
        flush();
        ASSERT_EQ (strip().getSelectedTrackScope(), korvix::trackScopeName (track));
    }

    // The audio thread's side of a match: the start, then enough frames to end it.
    void runMatchStart() { matcher().tick (480); }
    // measuringSeconds at 48 kHz plus one more block, so the measurement runs past its end.
    void runMatchToTheEnd() { matcher().tick ((int) (48000 * korvix::LoudnessManager::measuringSeconds) + 480); }

    FakeDialogService dialogs; // before the editor, whose dialog client takes the current service
    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
    TempFolder temp;
    // Writes its files into temp's folder, so it is declared after temp.
    WavFixtures wavs { temp.folder };
};

//==============================================================================
TEST_F (MeterStrip, EveryControlSitsWhereTheTableSaysWithItsTooltipAndParameter)
{
    auto& s = strip();
    auto& parent = root().getLeftBackground();
    const juce::String clipTip = "Meter clip indicator turns red if the audio level rises above 0dB. Click to reset.";
    const juce::String meterTip = "Volume meter displays Peak (dark) and RMS (light) values simultaneously";
    const juce::String faderATip = "A stream fader (+/- 18dB). Sets the volume of the DAW stream.";
    const juce::String faderBTip = "B stream fader (+/- 18dB). Sets the global volume of all B stream reference tracks.";

    // The parameter a control follows: written through the model with the value given, the
    // control shows it after the flush.
    struct Follows
    {
        korvix::ParameterAddress address;
        double value;
        std::function<bool()> shows;
    };
    // Makes a check from a button that holds while the button is on.
    const auto toggle = [] (korvix::ToggleButton& b) { return [&b] { return b.getToggleState(); }; };
    struct Row
    {
        const char* name;
        juce::Component* control;
        juce::Rectangle<int> bounds;
        juce::String tooltip;
        std::optional<Follows> follows;
    };
    const auto tipOf = [] (juce::Component* c) { return dynamic_cast<juce::TooltipClient*> (c)->getTooltip(); };
    // Rows are listed in the left background's child order. The match click areas share the icon
    // buttons' bounds and carry the tooltips that the icons lack.
    const std::vector<Row> rows = {
        { "clip lamp A", &s.getClipLamp (0), { 52, 109, 58, 8 }, clipTip, {} },
        { "meter A", &s.getMeter (0), { 52, 120, 58, 227 }, meterTip, {} },
        { "clip lamp B", &s.getClipLamp (1), { 179, 109, 58, 8 }, clipTip, {} },
        { "meter B", &s.getMeter (1), { 179, 120, 58, 227 }, meterTip, {} },
        { "scale", &s.getGuide(), { 111, 115, 65, 235 }, "Click to toggle between meter scale sizes.\n0-48dB = default (best for mixing).\n0-18dB = high resolution (best for mastering).", Follows { { "Global", 10 }, 1.0, [&s] { return s.getGuide().isZoomed(); } } },
        { "Peak", &s.getPeakLabel(), { 113, 58, 60, 25 }, {}, {} },
        { "RMS", &s.getRmsLabel(), { 113, 79, 60, 25 }, {}, {} },
        { "peak A left", &s.getPeakValue (0), { 49, 58, 32, 25 }, "Peak meter values. Click to reset", {} },
        { "RMS A left", &s.getRmsValue (0), { 49, 79, 32, 25 }, "RMS meter values. Click to reset", {} },
        { "peak A right", &s.getPeakValue (1), { 79, 58, 32, 25 }, "Peak meter values. Click to reset", {} },
        { "RMS A right", &s.getRmsValue (1), { 79, 79, 32, 25 }, "RMS meter values. Click to reset", {} },
        { "peak B left", &s.getPeakValue (2), { 175, 58, 32, 25 }, "Peak meter values. Click to reset", {} },
        { "RMS B left", &s.getRmsValue (2), { 175, 79, 32, 25 }, "RMS meter values. Click to reset", {} },
        { "peak B right", &s.getPeakValue (3), { 205, 58, 32, 25 }, "Peak meter values. Click to reset", {} },
        { "RMS B right", &s.getRmsValue (3), { 205, 79, 32, 25 }, "RMS meter values. Click to reset", {} },
        { "match", &s.getMatchButton(), { 19, 364, 34, 23 }, {}, {} },
        { "Mono", &s.getMonoButton(), { 55, 364, 54, 23 }, "Output stream monitor mode.\nMono. Off = Stereo mode.", Follows { { "Global", 8 }, 1.0, toggle (s.getMonoButton()) } },
        { "L", &s.getLeftButton(), { 108, 364, 24, 23 }, "Output stream monitor mode.\nLeft channel. Off = Stereo mode.", Follows { { "Global", 8 }, 2.0, toggle (s.getLeftButton()) } },
        { "R", &s.getRightButton(), { 155, 364, 24, 23 }, "Output stream monitor mode.\nRight channel. Off = Stereo mode.", Follows { { "Global", 8 }, 3.0, toggle (s.getRightButton()) } },
        { "Sides", &s.getSidesButton(), { 178, 364, 54, 23 }, "Output stream monitor mode.\nSides (M/S). Off = Stereo mode.", Follows { { "Global", 8 }, 4.0, toggle (s.getSidesButton()) } },
        { "match all", &s.getMatchAllButton(), { 234, 364, 34, 23 }, {}, {} },
        { "match click area", &s.getMatchClickArea(), { 19, 364, 34, 23 }, "Click to match the loudness of the reference track to the A stream. When volumes are similar it enables "
                                                                           "better evaluation between the reference and the DAW mix. To select a different Match Mode, Right-Click "
                                                                           "(Control+Click) to open the Match Menu and select a new mode.",
          {} },
        { "match-all click area", &s.getMatchAllClickArea(), { 234, 364, 34, 23 }, "Click to match the loudness of ALL the reference tracks to the A stream. Approximate loudness compensation is "
                                                                                   "also applied to All other reference tracks. When volumes are similar it enables better evaluation between "
                                                                                   "the reference and the DAW mix. To select a different Match Mode, Right-Click (Control+Click) to open the "
                                                                                   "Match Menu and select a new mode.",
          {} },
        { "S", &s.getSoloInPlaceButton(), { 131, 364, 25, 23 }, "Enables Solo In Place monitor mode", Follows { { "Global", 9 }, 1.0, toggle (s.getSoloInPlaceButton()) } },
        { "fader A", &s.getFader (0), { 30, 120, 15, 195 }, faderATip, Follows { { "Global", 1 }, 18.0, [&s] { return s.getFader (0).getPlainValue() == 18.0; } } },
        { "gain box A", &s.getGainBox (0), { 23, 312, 27, 45 }, faderATip, Follows { { "Global", 1 }, 18.0, [&s] { return s.getGainBox (0).getPlainValue() == 18.0; } } },
        { "fader B", &s.getFader (1), { 245, 120, 15, 195 }, faderBTip, Follows { { "Global", 2 }, 18.0, [&s] { return s.getFader (1).getPlainValue() == 18.0; } } },
        { "gain box B", &s.getGainBox (1), { 238, 312, 27, 45 }, faderBTip, Follows { { "Global", 2 }, 18.0, [&s] { return s.getGainBox (1).getPlainValue() == 18.0; } } },
        { "A/B switch", &s.getABSwitch(), { 50, 405, 186, 186 }, "Toggle to select A stream (DAW)\n or B stream (reference track)", Follows { { "Global", 0 }, 1.0, toggle (s.getABSwitch()) } },
    };

    int lastIndex = -1;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        EXPECT_EQ (r.control->getParentComponent(), &parent);
        EXPECT_TRUE (r.control->isVisible());
        EXPECT_EQ (r.control->getBounds(), r.bounds);
        EXPECT_EQ (tipOf (r.control), r.tooltip);
        // Added bottom to top in the table's order.
        const int index = parent.getIndexOfChildComponent (r.control);
        EXPECT_GT (index, lastIndex);
        lastIndex = index;

        // Each control is checked both to take the value and to drop it. Each row ends with its
        // parameter back at 0, so the next row starts clean.
        if (r.follows)
        {
            const auto& f = *r.follows;
            EXPECT_FALSE (f.shows());
            setParameter (f.address.scope, f.address.index, f.value);
            EXPECT_FALSE (f.shows()) << "only at the flush";
            flush();
            EXPECT_TRUE (f.shows());
            setParameter (f.address.scope, f.address.index, 0.0);
            flush();
            EXPECT_FALSE (f.shows());
        }
    }

    // Colours of the table's details.
    for (int stream = 0; stream < 2; ++stream)
    {
        auto& meter = s.getMeter (stream);
        const auto dark = stream == 0 ? stripDarkA : stripDarkB;
        // Background and peak use the dark tone and RMS the light tone, and every meter starts at
        // the -48 low end.
        EXPECT_EQ (meter.findColour (korvix::Meter::backgroundColourId), dark);
        EXPECT_EQ (meter.findColour (korvix::Meter::peakColourId), dark);
        EXPECT_EQ (meter.findColour (korvix::Meter::rmsColourId), stream == 0 ? stripColourA : stripColourB);
        EXPECT_EQ (meter.findColour (korvix::Meter::overColourId), stripRed);
        EXPECT_EQ (s.getFader (stream).findColour (korvix::StreamFader::faderColourId), stream == 0 ? stripColourA : stripColourB);
        EXPECT_EQ (s.getGainBox (stream).findColour (korvix::NumberBox::textColourId), stream == 0 ? stripColourA : stripColourB);
        EXPECT_EQ (s.getGainBox (stream).findColour (korvix::NumberBox::backgroundColourId), juce::Colour (0x00000000));
        EXPECT_EQ (meter.getRangeLow(), -48.0);
    }
    for (auto* b : { &s.getMonoButton(), &s.getLeftButton(), &s.getRightButton(), &s.getSidesButton() })
        EXPECT_EQ (b->findColour (juce::ToggleButton::textColourId), stripMonitorText);
    // The click area is fully transparent and lies above the match button in the child order.
    EXPECT_EQ (s.getMatchClickArea().getAlpha(), 0.0f);
    EXPECT_TRUE (s.getMatchAllClickArea().getTriggeredOnMouseDown());
    EXPECT_FALSE (s.getMatchButton().getOffIcon().isEmpty());
    EXPECT_FALSE (s.getMatchAllButton().getOnIcon().isEmpty());
    EXPECT_EQ (s.getMatchAllButton().iconBounds, juce::Rectangle<float> (5.5f, 6.0f, 22.5f, 11.0f));
    EXPECT_EQ (s.getPeakLabel().getText(), "Peak");
    EXPECT_EQ (s.getRmsValue (3).getJustificationType(), juce::Justification::centred);
}

TEST_F (MeterStrip, MonitorButtonsSwitchTheStereoModeAndASecondClickReturnsToStereo)
{
    auto& s = strip();
    struct Step
    {
        const char* what;
        std::function<void()> action;
        double mode;
    };
    // Clicking a mode selects it, clicking the lit mode returns to 0 (stereo), and clicking
    // another switches directly. A parameter write shows only after the flush.
    const Step steps[] = {
        { "L from stereo", [&] { stripClick (s.getLeftButton()); }, 2.0 },
        { "L again", [&] { stripClick (s.getLeftButton()); }, 0.0 },
        { "L", [&] { stripClick (s.getLeftButton()); }, 2.0 },
        { "Sides from L", [&] { stripClick (s.getSidesButton()); }, 4.0 },
        { "automation to 1, then the flush", [&] { setParameter ("Global", 8, 1.0); flush(); }, 1.0 },
        { "R from Mono", [&] { stripClick (s.getRightButton()); }, 3.0 },
    };
    korvix::ToggleButton* buttons[] = { &s.getMonoButton(), &s.getLeftButton(), &s.getRightButton(), &s.getSidesButton() };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.action();
        EXPECT_EQ (getParameter ("Global", 8), step.mode);
        // Only the button whose number equals the mode is on (Mono 1, L 2, R 3, Sides 4), and mode
        // 0 lights none.
        for (int m = 1; m <= 4; ++m)
            EXPECT_EQ (buttons[m - 1]->getToggleState(), step.mode == m) << m;
    }
}

TEST_F (MeterStrip, UpdatesLightLampsAboveFullScaleAndShowMaximaInDecibels)
{
    auto& s = strip();
    // Peaks over 1.0 in magnitude, positive or negative, light the lamp, while 1.0 itself does
    // not. Maxima read in dB: 0.5 → -6.0, 1.0 → 0.0, 2.0 → 6.0, and 0 shows "-".
    const struct
    {
        float peak, maximum;
        bool lit;
        const char* text;
    } cases[] = {
        { 1.0f, 0.5f, false, "-6.0" },
        { -1.0f, 0.0f, false, "-" },
        { 1.0001f, 1.0f, true, "0.0" },
        { -1.0001f, 2.0f, true, "6.0" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.peak);
        // A reset first, so each case's lamp starts dark.
        s.resetMeter (0);
        korvix::MeterSnapshot snapshot (2);
        // Channel 1's maxima are set this way, so only its read-outs see them; channel 0 then gets
        // the case's current peak.
        snapshot.setPeak (1, c.maximum);
        snapshot.setRms (1, c.maximum);
        snapshot.clearValues(); // keeps the maxima
        snapshot.setPeak (0, c.peak);
        s.updateMeters (0, snapshot);
        EXPECT_EQ (s.getClipLamp (0).isClipped (0), c.lit);
        EXPECT_FALSE (s.getClipLamp (0).isClipped (1));
        EXPECT_EQ (s.getPeakValue (1).getText(), c.text);
        EXPECT_EQ (s.getRmsValue (1).getText(), c.text);
        EXPECT_EQ (s.getRmsValue (1).findColour (juce::Label::textColourId), stripReadOut);
        // Read-out 2 is B's left channel, and updateMeters(0) touches only stream A.
        EXPECT_EQ (s.getPeakValue (2).getText(), "") << "B untouched";
    }
}

TEST_F (MeterStrip, ANewSelectedTrackResetsOnlyStreamBsMeterDataAndLamp)
{
    auto& s = strip();
    korvix::Audio loud (1, 480);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (loud.getSamplePointer (ch, 0), 1.5f, 480);
    for (int stream = 0; stream < 2; ++stream)
        model().getMeterData (stream).process (loud, 480);
    root().timerCallback (0);
    for (int stream = 0; stream < 2; ++stream)
    {
        EXPECT_TRUE (s.getClipLamp (stream).isClipped (0));
        EXPECT_EQ (s.getPeakValue (2 * stream).getText(), "3.5");
    }
    const float barB = s.getMeter (1).getPeak (0);

    // Only B's meter data and lamp are reset; A keeps its lamp and its 3.5 read-out.
    setParameter ("Global", 4, 6.0);
    root().timerCallback (0); // the notice, then the transfer
    EXPECT_FALSE (s.getClipLamp (1).isClipped (0));
    EXPECT_EQ (s.getPeakValue (2).getText(), "-");
    EXPECT_EQ (s.getRmsValue (3).getText(), "-");
    // B's bar is not cut to zero; it falls 0.42 from its old height in this one turn.
    EXPECT_NEAR (s.getMeter (1).getPeak (0), barB - 0.42f, 1e-4f) << "B's bar falls from where it was";
    EXPECT_TRUE (s.getClipLamp (0).isClipped (0));
    EXPECT_EQ (s.getPeakValue (0).getText(), "3.5");
    EXPECT_EQ (s.getSelectedTrackScope(), "Track6");
}

TEST_F (MeterStrip, ClickingAMetersWidgetsResetsItsStream)
{
    auto& s = strip();
    struct Case
    {
        const char* what;
        juce::Component* widget;
        int stream;
    };
    const Case cases[] = {
        { "meter A", &s.getMeter (0), 0 },
        { "lamp B", &s.getClipLamp (1), 1 },
        { "peak read-out A right", &s.getPeakValue (1), 0 },
        { "RMS read-out B left", &s.getRmsValue (2), 1 },
    };
    korvix::Audio loud (1, 480);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (loud.getSamplePointer (ch, 0), 1.5f, 480);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Both streams are loaded again for each case, so the other stream's lit lamp and its 1.5
        // maximum show the click reached only its own stream.
        for (int stream = 0; stream < 2; ++stream)
            model().getMeterData (stream).process (loud, 480);
        root().timerCallback (0);
        // Read-outs are indexed 2·stream + channel, so index 1 is A's right channel and index 2 is
        // B's left.
        stripClick (*c.widget);
        EXPECT_FALSE (s.getClipLamp (c.stream).isClipped (0));
        EXPECT_EQ (model().getMeterData (c.stream).getValues().getPeakMaximum (0), 0.0f);
        EXPECT_TRUE (s.getClipLamp (1 - c.stream).isClipped (0));
        EXPECT_EQ (model().getMeterData (1 - c.stream).getValues().getPeakMaximum (0), 1.5f);
    }
}

TEST_F (MeterStrip, TheScaleZoomsBothMetersByClickOrParameter)
{
    auto& s = strip();
    // A click on the scale writes Global 10 as 1, and both meters follow at once without a flush.
    // A write of 0 from outside needs the flush.
    s.getGuide().mouseUp (stripMouse (s.getGuide(), {}));
    EXPECT_EQ (getParameter ("Global", 10), 1.0);
    for (int stream = 0; stream < 2; ++stream)
        EXPECT_EQ (s.getMeter (stream).getRangeLow(), -18.0);
    EXPECT_EQ (s.getGuide().getRangeLow(), -18.0f);

    setParameter ("Global", 10, 0.0);
    flush();
    for (int stream = 0; stream < 2; ++stream)
        EXPECT_EQ (s.getMeter (stream).getRangeLow(), -48.0);
    EXPECT_EQ (s.getGuide().getRangeLow(), -48.0f);
}

TEST_F (MeterStrip, TheABSwitchShowsTheLargeImageAboveFullSize)
{
    auto& ab = strip().getABSwitch();
    const auto shownImage = [&ab] { return dynamic_cast<korvix::Korvidan_TextButton&> (ab.getLookAndFeel()).getImage(); };
    // Global 7 choices 2 and 3 show image 49, and choices 0 and 1 show image 48. The switch keeps
    // its 186 px square bounds at every choice.
    for (const auto& [choice, id] : { std::pair { 2, 49 }, std::pair { 3, 49 }, std::pair { 0, 48 }, std::pair { 1, 48 } })
    {
        SCOPED_TRACE (choice);
        setParameter ("Global", 7, choice);
        flush();
        EXPECT_EQ (shownImage(), root().getImage (id));
        EXPECT_EQ (ab.getBounds(), juce::Rectangle<int> (50, 405, 186, 186));
    }
}

//==============================================================================
TEST_F (MeterStrip, WithoutAReadyTrackAMatchClickDoesNothing)
{
    auto& s = strip();
    // Stored mode 2 in Preferences 10. Without a ready track the matcher stays at mode 0.
    setParameter ("Preferences", 10, 2.0);
    for (auto* area : { &s.getMatchClickArea(), &s.getMatchAllClickArea() })
    {
        // No measurement starts, the blink timer stays off, Global 13 stays 0 and the stored mode
        // is untouched.
        stripClick (*area);
        runMatchStart();
        EXPECT_FALSE (matcher().isMeasuring());
        EXPECT_EQ (matcher().getMatchMode(), 0) << "no start with the stored mode 2";
        EXPECT_FALSE (s.isTimerRunning());
        EXPECT_EQ (getParameter ("Global", 13), 0.0);
        EXPECT_EQ (getParameter ("Preferences", 10), 2.0);
    }
    EXPECT_FALSE (s.getMatchButton().getToggleState());
}

TEST_F (MeterStrip, AMatchStartsTheStoredModeAndTheIconBlinksUntilTheMeasurementEnds)
{
    selectReadyTrack (2);
    auto& s = strip();
    struct Trigger
    {
        const char* what;
        std::function<void()> start;
        korvix::ToggleButton* icon;
        int parameter;
    };
    // Three ways to start a match: a click, the host parameter switched on and flushed, and the
    // match-all click. They differ in which icon blinks and which Global flag (12 or 13) is
    // written back.
    const Trigger triggers[] = {
        { "a click on the match button", [&] { stripClick (s.getMatchClickArea()); }, &s.getMatchButton(), 12 },
        { "the host switching \"Loudness Match\" on", [&] {
             processor().getTreeState().getParameter ("Loudness Match")->setValueNotifyingHost (1.0f);
             flush();
         },
          &s.getMatchButton(), 12 },
        { "a click on the match-all button", [&] { stripClick (s.getMatchAllClickArea()); }, &s.getMatchAllButton(), 13 },
    };
    for (const auto& t : triggers)
    {
        SCOPED_TRACE (t.what);
        setParameter ("Preferences", 10, 1.0);
        t.start();
        EXPECT_EQ (matcher().getMatchMode(), 1);
        ASSERT_TRUE (s.isTimerRunning());
        // The blink runs on a 250 ms timer.
        EXPECT_EQ (s.getTimerInterval(), 250);

        runMatchStart();
        ASSERT_TRUE (matcher().isMeasuring());
        // Each timer turn during a measurement flips the icon: on, off, on.
        for (const bool lit : { true, false, true })
        {
            s.timerCallback();
            EXPECT_EQ (t.icon->getToggleState(), lit);
        }
        // After the end, one more turn stops the timer, leaves the icon off and writes the
        // trigger's Global flag back to 0.
        runMatchToTheEnd();
        EXPECT_FALSE (matcher().isMeasuring());
        s.timerCallback();
        EXPECT_FALSE (s.isTimerRunning());
        EXPECT_FALSE (t.icon->getToggleState());
        EXPECT_EQ (getParameter ("Global", t.parameter), 0.0);
    }
}

TEST_F (MeterStrip, TheLufsModeSetsTheClampedReferenceAsTargetFirst)
{
    selectReadyTrack (0);
    setParameter ("Preferences", 10, 3.0);
    // A reference of -30 is clamped to -24 when it becomes the target, and LUFS mode 3 stays
    // stored.
    setParameter ("Preferences", 9, -30.0);
    stripClick (strip().getMatchClickArea());
    EXPECT_EQ (matcher().getTarget(), -24.0f);
    EXPECT_EQ (matcher().getMatchMode(), 3);
    EXPECT_EQ (getParameter ("Preferences", 10), 3.0);
}

TEST_F (MeterStrip, MatchMenusTickTheStoredModeAndActOnTheChosenItem)
{
    selectReadyTrack (1);
    auto& s = strip();

    struct MenuCase
    {
        juce::Component* area;
        std::vector<juce::String> texts;
    };
    // Both menus list four modes, a separator and a reset item, and the LUFS item names the stored
    // reference.
    const MenuCase menus[] = {
        { &s.getMatchClickArea(),
          { "Match B to A", "Match A to B", "Match to Lowest Volume", "Match to LUFS (-14.0 LUFS)", "", "Reset Gains of A and B" } },
        { &s.getMatchAllClickArea(),
          { "Match All to A", "Match All to B", "Match All to Lowest Volume", "Match All to LUFS (-14.0 LUFS)", "",
            "Reset All Gains" } },
    };
    for (const auto& m : menus)
    {
        setParameter ("Preferences", 10, 2.0);
        dialogs.entries.clear();
        // A right-click opens the menu through the fake dialog service and starts no match.
        stripClick (*m.area, juce::ModifierKeys::rightButtonModifier);
        ASSERT_EQ (dialogs.entries.size(), 1u);
        EXPECT_FALSE (s.isTimerRunning()) << "a right-click only opens the menu";
        const auto& request = dialogs.entries[0].request;
        EXPECT_EQ (request.kind, korvix::DialogRequest::Kind::menu);
        EXPECT_EQ (request.target.getComponent(), m.area);

        std::vector<juce::String> texts;
        std::vector<int> ticked;
        // Separators are kept as empty strings so that positions line up with the expected list.
        for (juce::PopupMenu::MenuItemIterator it (request.menu); it.next();)
        {
            const auto& item = it.getItem();
            texts.push_back (item.isSeparator ? juce::String() : item.text);
            if (item.isTicked)
                ticked.push_back (item.itemID);
            EXPECT_TRUE (item.isSeparator || item.isEnabled);
        }
        EXPECT_EQ (texts, m.texts);
        // Item ids are the mode plus 1, so stored mode 2 ticks id 3.
        EXPECT_EQ (ticked, std::vector<int> { 3 }) << "the stored mode 2";
    }

    // Choices: each stores its mode; "Match All to B" from the stored mode 0 ends with mode 1,
    // although the model's own reaction to "Loudness Match All" starts with the stored mode.
    const struct
    {
        bool all;
        int item;
        int mode;
    } choices[] = { { false, 2, 1 }, { false, 3, 2 }, { true, 2, 1 } };
    // Each choice starts from mode 0 with Global 13 at 0. The item id minus 1 becomes both the
    // stored and the running mode, and only the match-all menu sets Global 13.
    for (const auto& c : choices)
    {
        SCOPED_TRACE (juce::String (c.all ? "all " : "") + juce::String (c.item));
        setParameter ("Preferences", 10, 0.0);
        setParameter ("Global", 13, 0.0);
        dialogs.entries.clear();
        stripClick (c.all ? s.getMatchAllClickArea() : s.getMatchClickArea(), juce::ModifierKeys::rightButtonModifier);
        ASSERT_EQ (dialogs.entries.size(), 1u);
        // Answers the first recorded request with that item id.
        dialogs.answer (0, c.item);
        EXPECT_EQ (getParameter ("Preferences", 10), c.mode);
        EXPECT_EQ (matcher().getMatchMode(), c.mode);
        EXPECT_EQ (getParameter ("Global", 13), c.all ? 1.0 : 0.0);
        EXPECT_TRUE (s.isTimerRunning());
    }

    // The LUFS item sets the target it showed; a dismissed menu does nothing.
    setParameter ("Preferences", 9, -9.0);
    dialogs.entries.clear();
    stripClick (s.getMatchClickArea(), juce::ModifierKeys::rightButtonModifier);
    // The reference changes after the menu opened, yet the LUFS item still uses the -9 it showed.
    setParameter ("Preferences", 9, -20.0);
    dialogs.answer (0, 4);
    EXPECT_EQ (matcher().getTarget(), -9.0f);
    EXPECT_EQ (matcher().getMatchMode(), 3);
    setParameter ("Preferences", 10, 1.0);
    dialogs.entries.clear();
    stripClick (s.getMatchClickArea(), juce::ModifierKeys::rightButtonModifier);
    // Id 0 stands for a dismissed menu, so the stored mode stays 1.
    dialogs.answer (0, 0);
    EXPECT_EQ (getParameter ("Preferences", 10), 1.0);
}

TEST_F (MeterStrip, ResetItemsZeroTheirGainsAndLeaveTheBFader)
{
    // Track 5 is selected through Global 4 before the menus open.
    setParameter ("Global", 4, 5.0);
    flush();
    const struct
    {
        bool all;
        std::vector<int> zeroedTracks;
    } cases[] = { { false, { 5 } }, { true, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.all ? "Reset All Gains" : "Reset Gains of A and B");
        // Every track gain goes to 4.5 and the faders to -3 and 6, so each case shows only what it
        // changed.
        for (int t = 0; t < 16; ++t)
            setParameter (korvix::trackScopeName (t), 3, 4.5);
        setParameter ("Global", 1, -3.0);
        setParameter ("Global", 2, 6.0);
        dialogs.entries.clear();
        stripClick (c.all ? strip().getMatchAllClickArea() : strip().getMatchClickArea(), juce::ModifierKeys::rightButtonModifier);
        ASSERT_EQ (dialogs.entries.size(), 1u);
        dialogs.answer (0, korvix::MeterController::resetGainsItem);
        for (int t = 0; t < 16; ++t)
        {
            const bool zeroed = std::find (c.zeroedTracks.begin(), c.zeroedTracks.end(), t) != c.zeroedTracks.end();
            EXPECT_EQ (getParameter (korvix::trackScopeName (t), 3), zeroed ? 0.0 : 4.5) << t;
        }
        EXPECT_EQ (getParameter ("Global", 1), 0.0);
        EXPECT_NEAR (getParameter ("Global", 2), 6.0, 1e-5);
    }
}

//==============================================================================
TEST_F (MeterStrip, ASineThroughTheModelShowsItsLevelAndOnlyAPeakAboveFullScaleLightsTheLamp)
{
    auto& s = strip();
    feedStripSine (model(), -6.0, 100); // one second at 48 kHz
    root().timerCallback (0);

    // A shows the sine's -6.0 peak on both channels, B stays "-", and no lamp is lit at -6 dB.
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (s.getPeakValue (ch).getText(), "-6.0") << ch;
        EXPECT_EQ (s.getPeakValue (2 + ch).getText(), "-") << ch;
        EXPECT_EQ (s.getRmsValue (2 + ch).getText(), "-") << ch;
        EXPECT_FALSE (s.getClipLamp (0).isClipped (ch));
        EXPECT_FALSE (s.getClipLamp (1).isClipped (ch));
    }
    EXPECT_NE (s.getRmsValue (0).getText(), "-");

    // The peak bar's top on the scale's -6 dB tick (the second labelled one from the top). The
    // RMS bar (the sine's RMS reads as its peak) lies over it up to the same row.
    const auto image = snapshot (root().getLeftBackground());
    writeSnapshot (image, "meter-strip-sine");
    // A column 13 px inside meter A, which starts at x 52.
    const int barTop = topRowOf (image, 52 + 13, stripDarkA, stripColourA);
    int tick = -1, labelled = 0;
    // Walks down x 111 + 11 from y 115, the scale's top. It counts rows brighter than the row
    // above by more than 0.05, and the second such row is the -6 dB tick.
    for (int y = 115; y < 350 && tick < 0; ++y)
    {
        // Long ticks reach column 11 of the scale; the panel behind is darker than the tick.
        const auto p = image.getPixelAt (111 + 11, y);
        if (p.getBrightness() > image.getPixelAt (111 + 11, y - 1).getBrightness() + 0.05f && ++labelled == 2)
            tick = y;
    }
    ASSERT_GT (barTop, 0);
    ASSERT_GT (tick, 0);
    EXPECT_NEAR (barTop, tick, 1);
    EXPECT_EQ (topRowOf (image, 179 + 13, stripDarkB, stripColourB), -1) << "B shows silence";

    // One block at +0.1 dBFS peaks over 1.0 on both channels and lights A's lamps, while B's stay
    // dark.
    feedStripSine (model(), 0.1, 1);
    root().timerCallback (0);
    EXPECT_TRUE (s.getClipLamp (0).isClipped (0));
    EXPECT_TRUE (s.getClipLamp (0).isClipped (1));
    EXPECT_FALSE (s.getClipLamp (1).isClipped (0));
}

TEST_F (MeterStrip, EditorPicturesAtEveryScaleFullAndMini)
{
    // The fixture's editor is dropped, so each pass opens its own with Global 7, 11 and 2 already
    // set.
    editor.reset();
    const auto& scales = korvix::gui::uiScaleCases;
    for (const auto& c : scales)
    {
        for (const bool mini : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (mini ? " mini" : " full"));
            setParameter ("Global", 7, c.choice);
            setParameter ("Global", 11, mini ? 1.0 : 0.0);
            setParameter ("Global", 2, -9.0);
            auto shown = openEditor();
            auto& rootComponent = shown->getContent();
            // A loud second with one block over full scale, then 1.6 s at -12 dB: the bars have
            // fallen to -12 dB, the read-outs keep the maxima and the lamp stays lit.
            feedStripSine (model(), -3.0, 100);
            // One block at +0.5 dBFS sets the peak maximum read-out to 0.5 and lights the lamp.
            feedStripSine (model(), 0.5, 1);
            rootComponent.timerCallback (0);
            // 40 turns of four blocks make 160 blocks, 1.6 s at -12 dB.
            for (int cycle = 0; cycle < 40; ++cycle)
            {
                feedStripSine (model(), -12.0, 4);
                rootComponent.timerCallback (0);
            }

            const auto image = snapshot (*shown);
            writeSnapshot (image, juce::String ("meter-strip-") + c.name + (mini ? "-mini" : "-full"));
            EXPECT_EQ (rootComponent.getMeterController().getPeakValue (0).getText(), "0.5");
            // The checks are in logical coordinates at the case's factor: red at the lamp, A's
            // light tone around y 200, and none of it at y 130 to 160.
            EXPECT_TRUE (areaContains (image, { 60, 110, 10, 6 }, stripRed, c.factor));
            EXPECT_TRUE (areaContains (image, { 55, 200, 20, 10 }, stripColourA, c.factor, 4));
            EXPECT_FALSE (areaContains (image, { 55, 130, 20, 30 }, stripColourA, c.factor, 4));
            // B's fader knob at -9 dB, a quarter of the way up.
            EXPECT_TRUE (areaContains (image, { 245, 255, 15, 12 }, juce::Colour (0xff3c3c3c), c.factor, 4));
            shown.reset();
            pump();
        }
    }
}

} // namespace korvix::gui
