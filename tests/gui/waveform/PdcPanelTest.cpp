// The delay-compensation panel on the real model: opened and closed with the playback pane's
// "PDC" button and "X", the delay box's slow drag and typed entry, the editor closed while a
// value is typed, where keys typed after a click go, and its look at the four scales.

#include "gui/GuiHarness.h"

#include "core/Korvidan.h"
#include "tools/host/X11Input.h"
#include "ui/LoudnessMatchController.h"
#include "ui/WorkspaceController.h"
#include "ui/waveform/PdcController.h"

using namespace korvix::gui;

namespace pdc_panel_test
{
constexpr int pdcValue = 60, listenAPlusB = 15;

juce::MouseEvent pdcMouseAt (juce::Component& c, float y, juce::ModifierKeys mods)
{
    return mouseEventAt (c, mods).withNewPosition (juce::Point<float> (c.getWidth() / 2.0f, y));
}

// The parameters whose values differ, named for a failure message.
juce::String changedBetween (const std::map<std::string, std::vector<double>>& before, const std::map<std::string, std::vector<double>>& after)
{
    juce::StringArray changed;
    for (const auto& [scope, values] : after)
        for (size_t i = 0; i < values.size(); ++i)
            if (before.at (scope).size() <= i || before.at (scope)[i] != values[i])
                changed.add (juce::String (scope) + " " + juce::String ((int) i));
    return changed.joinIntoString (", ");
}

// Components of the tree that would take the keyboard, with where they sit.
void collectKeyTakers (juce::Component& c, const juce::String& path, juce::StringArray& takers)
{
    const auto here = path + "/" + (c.getName().isNotEmpty() ? c.getName() : juce::String (typeid (c).name()));
    if (c.getWantsKeyboardFocus() && dynamic_cast<juce::TextEditor*> (&c) == nullptr)
        takers.add (here);
    for (auto* child : c.getChildren())
        collectKeyTakers (*child, here, takers);
}
} // namespace pdc_panel_test

using namespace pdc_panel_test;

class PdcPanel : public EditorFixture
{
protected:
    PdcPanel()
    {
        setParameter ("Track0", 0, 2.0); // SYNC: the "PDC" button shows
        editor = std::make_unique<KorvidanAudioProcessorEditor> (processor());
    }

    ~PdcPanel() override
    {
        juce::ModifierKeys::currentModifiers = {};
        editor.reset();
    }

    KorvidanAudioProcessorEditorComponent& root() { return editor->getContent(); }
    korvix::WaveformController& playback() { return root().getWorkspaceController().getWaveform(); }
    korvix::PdcController& panel() { return playback().getPdcPanel(); }
    korvix::PdcController::DelayNumberBox& box() { return panel().getDelayBox(); }
    korvix::PdcController::DelayNumberBox::FocusAwareTextEditor& field()
    {
        auto* textField = box().getTextField();
        EXPECT_NE (textField, nullptr) << "the box holds no text field";
        return *textField;
    }
    void flush() { root().timerCallback (0); }

    void pressPdcButton()
    {
        auto& button = playback().getPdcButton();
        button.mouseDown (mouseEventAt (button, juce::ModifierKeys::leftButtonModifier));
        button.mouseUp (mouseEventAt (button, {}));
    }

    // On screen, with the panel open and the field typing, its text selected.
    void startTyping()
    {
        if (! editor->isOnDesktop())
            showOnDesktop (*editor);
        if (! panel().isOpen())
            pressPdcButton();
        box().mouseDoubleClick (mouseEventAt (box(), juce::ModifierKeys::leftButtonModifier));
        pump (20);
        ASSERT_TRUE (field().isVisible());
        ASSERT_TRUE (field().hasKeyboardFocus (false));
    }

    void key (int code)
    {
        field().keyPressed (juce::KeyPress (code));
        pump (20);
    }

    juce::Point<int> centreOf (juce::Component& c) { return c.getScreenBounds().getCentre(); }

    // Keys typed on the X server's keyboard into the editor's window, which the framework gives
    // the X focus at every click into it.
    void typeIntoTheWindow (const std::string& text)
    {
        editor->getPeer()->grabFocus();
        pump (50);
        std::string error;
        ASSERT_TRUE (korvix::host::typeText (text, error)) << error;
        pump (200);
    }

    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
};

TEST_F (PdcPanel, ThePdcButtonAndXOpenAndCloseItWithListenAPlusB)
{
    ASSERT_FALSE (panel().isVisible());
    pressPdcButton();
    EXPECT_TRUE (panel().isVisible());
    EXPECT_EQ (getParameter ("Global", listenAPlusB), 1.0);
    EXPECT_TRUE (panel().getListenSwitch().getToggleState());

    // Switched off inside the panel: the panel stays.
    panel().getListenSwitch().triggerClick();
    pump();
    EXPECT_EQ (getParameter ("Global", listenAPlusB), 0.0);
    EXPECT_TRUE (panel().isVisible());

    panel().getListenSwitch().triggerClick();
    pump();
    panel().getCloseButton().triggerClick();
    pump();
    EXPECT_FALSE (panel().isVisible());
    EXPECT_EQ (getParameter ("Global", listenAPlusB), 0.0);

    // "Active" writes its own switch.
    pressPdcButton();
    panel().getActiveSwitch().triggerClick();
    pump();
    EXPECT_EQ (getParameter ("Analysis", 59), 0.0);
    EXPECT_TRUE (panel().isVisible());
}

TEST_F (PdcPanel, DragsAreSlowFinerWithoutShiftAndFinestWithAlt)
{
    const struct
    {
        juce::ModifierKeys::Flags mods;
        int drags;
        double added;
    } cases[] = {
        { juce::ModifierKeys::noModifiers, 1, 50.0 },
        { juce::ModifierKeys::shiftModifier, 1, 1000.0 },
        { juce::ModifierKeys::altModifier, 2, 1.0 }, // half a sample each: the box keeps the fraction
        { (juce::ModifierKeys::Flags) (juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier), 2, 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mods);
        setParameter ("Analysis", pdcValue, 2000.0);
        flush();
        const juce::ModifierKeys mods (juce::ModifierKeys::leftButtonModifier | c.mods);
        for (int d = 0; d < c.drags; ++d)
        {
            box().mouseDown (pdcMouseAt (box(), 15.0f, mods));
            box().mouseDrag (pdcMouseAt (box(), 5.0f, mods));
            box().mouseUp (pdcMouseAt (box(), 5.0f, mods));
        }
        EXPECT_EQ (getParameter ("Analysis", pdcValue), 2000.0 + c.added);
    }

    // Down decreases, and the range ends at 0.
    setParameter ("Analysis", pdcValue, 20.0);
    flush();
    box().mouseDown (pdcMouseAt (box(), 0.0f, juce::ModifierKeys::leftButtonModifier));
    box().mouseDrag (pdcMouseAt (box(), 10.0f, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (getParameter ("Analysis", pdcValue), 0.0);
}

TEST_F (PdcPanel, ATypedValueIsStoredOnReturnOnly)
{
    setParameter ("Analysis", pdcValue, 1234.0);
    flush();
    startTyping();
    EXPECT_EQ (field().getText(), "1234");
    EXPECT_EQ (field().getHighlightedText(), "1234");

    const struct
    {
        const char* typed;
        double stored;
    } cases[] = {
        { "480", 480.0 },
        { "1234567", 100000.0 }, // the seventh digit refused, 123456 clamps to the maximum
        { "100000", 100000.0 },
        { "", 0.0 },
        { "12a3", 123.0 }, // digits only
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        startTyping();
        field().insertTextAtCaret (c.typed);
        key (juce::KeyPress::returnKey);
        EXPECT_EQ (getParameter ("Analysis", pdcValue), c.stored);
        EXPECT_FALSE (field().isVisible());
    }
    startTyping();
    field().insertTextAtCaret ("1234567");
    EXPECT_EQ (field().getText(), "123456");

    // Escape, and a press anywhere else, keep the old value.
    setParameter ("Analysis", pdcValue, 700.0);
    flush();
    startTyping();
    field().insertTextAtCaret ("55");
    key (juce::KeyPress::escapeKey);
    EXPECT_FALSE (field().isVisible());
    EXPECT_EQ (getParameter ("Analysis", pdcValue), 700.0);

    RealMouse mouse;
    if (! mouse.isAvailable())
        GTEST_SKIP() << "no XTest";
    startTyping();
    field().insertTextAtCaret ("55");
    mouse.moveTo (panel().getScreenBounds().getTopLeft() + juce::Point<int> (20, 20));
    mouse.press();
    mouse.release();
    EXPECT_TRUE (pumpUntil ([&] { return ! field().isVisible(); }, 1000));
    EXPECT_EQ (getParameter ("Analysis", pdcValue), 700.0);
}

// The field listens to the whole desktop's mouse while it types; an editor closed meanwhile must
// take it off that list, or the next mouse move calls into the deleted field.
TEST_F (PdcPanel, ClosingTheEditorWhileAValueIsTypedLeavesNoListenerBehind)
{
    RealMouse mouse;
    if (! mouse.isAvailable())
        GTEST_SKIP() << "no XTest";
    startTyping();
    field().insertTextAtCaret ("99");
    const auto where = panel().getScreenBounds().getCentre();
    editor.reset();

    // The desktop passes moves and presses on only over a window of ours: another one, there.
    juce::Component window;
    window.setSize (400, 300);
    showOnDesktop (window);
    window.setCentrePosition (where);
    pump (50);
    for (int i = 0; i < 6; ++i)
        mouse.moveTo (where + juce::Point<int> (15 * i, 5 * i));
    pump (250); // the desktop looks for moves every 100 ms
    mouse.press();
    mouse.release();
    EXPECT_EQ (getParameter ("Analysis", pdcValue), 0.0);
}

// The framework's text field polls the pointer and blinks its caret for as long as it exists: the
// box of a hidden editor holds none, and typing ends unapplied as when the field loses the focus.
TEST_F (PdcPanel, HidingTheEditorsWindowEndsTheTypingAndShownAgainItTypes)
{
    setParameter ("Analysis", pdcValue, 700.0);
    flush();
    startTyping();
    field().insertTextAtCaret ("55");
    editor->setVisible (false);
    ASSERT_FALSE (root().isWindowShowing());
    EXPECT_EQ (box().getTextField(), nullptr);
    box().mouseDoubleClick (mouseEventAt (box(), juce::ModifierKeys::leftButtonModifier)); // nothing to type in
    EXPECT_EQ (getParameter ("Analysis", pdcValue), 700.0);

    editor->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return root().isWindowShowing(); }, 1000));
    startTyping();
    EXPECT_EQ (field().getText(), "700");
    field().insertTextAtCaret ("480");
    key (juce::KeyPress::returnKey);
    EXPECT_EQ (getParameter ("Analysis", pdcValue), 480.0);
}

// A window manager that focuses the host's window at every click (Openbox does) takes the X focus
// from the editor's embedded window just before the click reaches it; the click takes it back, and
// the window's regained focus arrives after. Typing must go on in the field the click gave it to:
// one opened by a double-click while another control had the focus, and one clicked into.
TEST_F (PdcPanel, TheFieldKeepsTheFocusAWindowManagerTakesAtEachClick)
{
    struct Focusable : juce::Component
    {
        Focusable() { setWantsKeyboardFocus (true); }
    } other;
    root().addAndMakeVisible (other);
    other.setBounds (0, 0, 10, 10);
    if (! editor->isOnDesktop())
        showOnDesktop (*editor);
    if (! panel().isOpen())
        pressPdcButton();
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    other.grabKeyboardFocus();
    ASSERT_TRUE (other.hasKeyboardFocus (false));

    const struct
    {
        const char* name;
        std::function<void()> click;
    } clicks[] = {
        { "a double-click on the box", [&] { box().mouseDoubleClick (mouseEventAt (box(), juce::ModifierKeys::leftButtonModifier)); } },
        { "a click into the field", [&] { field().grabKeyboardFocus(); } },
    };
    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.name);
        peer->handleFocusLoss();
        c.click();
        peer->handleFocusGain();
        pump (50); // the field hears of its loss by a posted message
        EXPECT_TRUE (field().isVisible());
        EXPECT_TRUE (field().hasKeyboardFocus (false));
        EXPECT_FALSE (other.hasKeyboardFocus (false));
    }
    field().insertTextAtCaret ("480");
    key (juce::KeyPress::returnKey);
    EXPECT_EQ (getParameter ("Analysis", pdcValue), 480.0);
    root().removeChildComponent (&other);
}

// The editor draws no focus outline, so a key handed to a control the user did not click into
// acts unseen (Return clicked "Listen A + B" after a click on the delay box): a click hands the
// keys to no control but a text field the user opens.
TEST_F (PdcPanel, AClickOnAControlThatTakesNoKeysHandsThemToNoOtherControl)
{
    RealMouse mouse;
    if (! mouse.isAvailable())
        GTEST_SKIP() << "no XTest";
    showOnDesktop (*editor);
    auto& pdcButton = playback().getPdcButton();
    mouse.moveTo (centreOf (pdcButton));
    mouse.press();
    mouse.release();
    ASSERT_TRUE (panel().isVisible());
    ASSERT_EQ (getParameter ("Global", listenAPlusB), 1.0);

    const struct
    {
        const char* name;
        juce::Component& control;
    } clicks[] = {
        { "the delay box", box() },
        { "the track's gain box", root().getWorkspaceController().getLoudnessMatch().getGainBox() },
        { "the waveform", playback().getDetailView() },
    };
    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.name);
        mouse.moveTo (centreOf (c.control));
        mouse.press();
        mouse.release();
        pump (100);
        const auto before = allValues (model().getParameterManager());

        typeIntoTheWindow ("55\n");
        EXPECT_EQ (changedBetween (before, allValues (model().getParameterManager())), "") << "parameters the keys changed";
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "a menu or dialog opened";
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "a menu opened";
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_TRUE (focused == nullptr || ! editor->isParentOf (focused)) << "the keys went to " << focused->getName();
    }

    // A double-click opens the delay box's field, which takes the digits and Return.
    mouse.moveTo (centreOf (box()));
    for (int i = 0; i < 2; ++i)
    {
        mouse.press();
        mouse.release();
    }
    ASSERT_TRUE (pumpUntil ([&] { return box().getTextField() != nullptr && box().getTextField()->hasKeyboardFocus (false); }, 1000));
    typeIntoTheWindow ("480\n");
    EXPECT_EQ (getParameter ("Analysis", pdcValue), 480.0);
    EXPECT_EQ (getParameter ("Global", listenAPlusB), 1.0);
}

// Buttons, boxes and menus of the editor never hold the keyboard: one clicked would take Return
// (and a menu box the arrows), unseen.
TEST_F (PdcPanel, NoControlOfTheEditorButATextFieldTakesTheKeyboard)
{
    juce::StringArray takers;
    collectKeyTakers (*editor, {}, takers);
    EXPECT_EQ (takers.joinIntoString ("\n"), "");
}

TEST_F (PdcPanel, LooksAtTheFourScales)
{
    setParameter ("Analysis", pdcValue, 480.0);
    flush();
    pressPdcButton();
    const auto inRoot = [&] (juce::Component& c) { return root().getLocalArea (&c, c.getLocalBounds()).toFloat(); };
    for (const auto& s : uiScaleCases)
    {
        SCOPED_TRACE (s.name);
        const auto whole = snapshot (root(), s.factor);
        const auto panelArea = inRoot (panel());
        writeSnapshot (whole.getClippedImage ((panelArea * s.factor).getSmallestIntegerContainer()),
                       juce::String ("pdc-panel-") + s.name);
        // The dark field shows through the box; "samples" sits on it left of the box.
        const auto origin = panelArea.getTopLeft();
        EXPECT_EQ (probe (whole, origin + juce::Point<float> (128.0f, 37.0f), s.factor), juce::Colour (0xFF1D1E21));
        EXPECT_TRUE (areaContains (whole, { origin.x + 8.0f, origin.y + 35.0f, 62.0f, 20.0f }, juce::Colour (0xFF919EAE), s.factor, 30));
        EXPECT_EQ (probe (whole, origin + juce::Point<float> (4.0f, 30.0f), s.factor), juce::Colour (0xFF464952));
    }
}
