// Where the keyboard goes in the editor. It draws no focus outline, so a key handed to a control the
// user did not click into would act unseen (Return clicked "Listen A + B" after a click on the
// delay box): a click hands the keys to no control but a text field the user opens, and the
// rest is left to the host.

#include "gui/GuiHarness.h"

#include "core/Korvidan.h"
#include "tools/host/X11Input.h"
#include "ui/LoudnessMatchController.h"
#include "ui/WorkspaceController.h"
#include "ui/waveform/PdcController.h"
#include "ui/waveform/WaveformController.h"

using namespace korvix::gui;

namespace editor_keys_test
{
constexpr int pdcValue = 60, listenAPlusB = 15;

// Every parameter value of every scope, by scope and index.
std::map<std::string, std::vector<double>> allValues (korvix::Korvidan& model)
{
    std::map<std::string, std::vector<double>> values;
    auto& parameters = model.getParameterManager();
    for (const auto& scope : parameters.getScopeNames())
    {
        const auto count = parameters.getScopeInfo (scope).specs->size();
        for (int i = 0; i < (int) count; ++i)
            values[scope].push_back (parameters.getValue ({ scope, i }));
    }
    return values;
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
} // namespace editor_keys_test

using namespace editor_keys_test;

class EditorKeys : public EditorFixture
{
protected:
    EditorKeys()
    {
        setParameter ("Track0", 0, 2.0); // SYNC: the "PDC" button shows
        editor = std::make_unique<KorvidanAudioProcessorEditor> (processor());
    }

    ~EditorKeys() override { editor.reset(); }

    KorvidanAudioProcessorEditorComponent& root() { return editor->getContent(); }
    korvix::WaveformController& playback() { return root().getWorkspaceController().getWaveform(); }
    korvix::PdcController& panel() { return playback().getPdcPanel(); }
    korvix::PdcController::DelayNumberBox& box() { return panel().getDelayBox(); }

    juce::Point<int> centreOf (juce::Component& c) { return c.getScreenBounds().getCentre(); }

    // Keys typed on the X server's keyboard into the editor's window, which a host gives the X
    // focus (the VST3 wrapper does at every click).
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

TEST_F (EditorKeys, AClickOnAControlThatTakesNoKeysHandsThemToNoOtherControl)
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
        const auto before = allValues (model());

        typeIntoTheWindow ("55\n");
        EXPECT_EQ (changedBetween (before, allValues (model())), "") << "parameters the keys changed";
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
// (and a menu box the arrows) from the host, unseen.
TEST_F (EditorKeys, NoControlButATextFieldTakesTheKeyboard)
{
    juce::StringArray takers;
    collectKeyTakers (*editor, {}, takers);
    EXPECT_EQ (takers.joinIntoString ("\n"), "");
}
