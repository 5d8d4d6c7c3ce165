// Cue buttons: click, moved press and right-click semantics, the "Delete Cue" menu through the
// dialog service, the drawing of lit, unlit and captionless buttons, and a real mouse drag in an
// editor window onto a drop target.

#include "gui/GuiHarness.h"
#include "gui/RepaintSpy.h"

#include "ui/services/LookAndFeels.h"
#include "ui/waveform/CueButton.h"

using namespace korvix::gui;

namespace cue_button_test
{

using korvix::CueButton;

// Records the notices by name. The click entry reads isActive when the notice arrives, so "clicked
// on" shows the state was toggled before listeners are told.
struct RecordingCueListener : CueButton::Listener
{
    std::vector<std::string> calls;
    // The position passed with each cueButtonDropped, in order.
    std::vector<juce::int64> drops;
    void cueButtonClicked (CueButton* b) override { calls.push_back (b->isActive() ? "clicked on" : "clicked off"); }
    void cueButtonDropped (CueButton*, juce::int64 p) override
    {
        calls.push_back ("dropped");
        drops.push_back (p);
    }
    void cueButtonDeleteRequested (CueButton*) override { calls.push_back ("delete"); }
};

// The framework flags a press as dragged once it moved or was held for 300 ms.
juce::MouseEvent cueMouse (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods, bool heldLong = false)
{
    // The press point is always the component's centre; for the 24 x 20 fixture button that is
    // (12, 10). The dragged flag is set when `at` differs from it, or forced by heldLong for a
    // press that did not move.
    const juce::Point<float> down (c.getWidth() / 2.0f, c.getHeight() / 2.0f);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
                             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, 1, at != down || heldLong);
}

struct CueButtonFixture : ::testing::Test
{
    FakeDialogService dialogs; // before the delegate, whose dialog client takes the current service
    RecordingEditorDelegate delegate;
    // Built with the delegate. It is declared after the delegate, so the delegate already exists
    // when the button is constructed.
    CueButton button { &delegate };
    RecordingCueListener listener;
    // Equals cueMouse's press point for the 24 x 20 bounds set below. With this value, press
    // (mods, centre) sends no drag.
    const juce::Point<float> centre { 12.0f, 10.0f };

    CueButtonFixture()
    {
        button.setBounds (0, 0, 24, 20);
        button.setText ("1");
        button.setVisible (true);
        button.addListener (&listener);
    }

    // A press at the centre, moved to `to` before its release.
    void press (juce::ModifierKeys mods, juce::Point<float> to)
    {
        button.mouseDown (cueMouse (button, centre, mods));
        if (to != centre)
            button.mouseDrag (cueMouse (button, to, mods));
        button.mouseUp (cueMouse (button, to, mods));
    }
};

TEST_F (CueButtonFixture, ClicksToggleAndNotifyMovedPressesAndRightClicksDoNot)
{
    const auto left = juce::ModifierKeys::leftButtonModifier;
    press (left, centre);
    EXPECT_TRUE (button.isActive());
    // This event carries the dragged flag, since at differs from down, yet it still toggles. So
    // the button decides a click by distance, not by the flag alone.
    press (left, centre + juce::Point<float> (3.0f, 0.0f)); // within the click's tolerance
    EXPECT_FALSE (button.isActive()) << "two clicks return to the first state";
    EXPECT_EQ (listener.calls, (std::vector<std::string> { "clicked on", "clicked off" }));

    // 30 px away neither toggles nor notifies; the calls stay at two.
    press (left, centre + juce::Point<float> (30.0f, 0.0f));
    EXPECT_FALSE (button.isActive()) << "a press that moved is a drag, not a click";

    button.mouseDown (cueMouse (button, centre, left));
    // heldLong sets the dragged flag with no movement, and the button still toggles and notifies.
    button.mouseUp (cueMouse (button, centre, left, true));
    EXPECT_TRUE (button.isActive()) << "a slow click is still a click";
    // Resets the state quietly and drops that "clicked on" entry, so the count is back to two
    // before the right-click check.
    button.setActive (false);
    listener.calls.pop_back();

    // A right press neither toggles nor notifies: the count stays 2.
    press (juce::ModifierKeys::rightButtonModifier, centre);
    EXPECT_FALSE (button.isActive());
    EXPECT_EQ (listener.calls.size(), 2u);

    // setActive changes the state without telling anyone.
    button.setActive (true);
    EXPECT_TRUE (button.isActive());
    EXPECT_EQ (listener.calls.size(), 2u);
}

TEST_F (CueButtonFixture, DeleteCueMenuOnlyNotifies)
{
    button.setActive (true);
    press (juce::ModifierKeys::rightButtonModifier, centre);
    // Each right press queues one request with the dialog service. The request is a menu, aimed at
    // this button, with one item.
    ASSERT_EQ (dialogs.entries.size(), 1u);
    const auto& request = dialogs.entries[0].request;
    EXPECT_EQ (request.kind, korvix::DialogRequest::Kind::menu);
    EXPECT_EQ (request.target.getComponent(), &button);
    ASSERT_EQ (request.menu.getNumItems(), 1);
    juce::PopupMenu::MenuItemIterator items (request.menu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, "Delete Cue");
    EXPECT_EQ (items.getItem().itemID, CueButton::deleteCueItem);

    dialogs.answer (0, 0); // dismissed
    EXPECT_TRUE (listener.calls.empty());

    // The second right press is entry 1. Choosing deleteCueItem sends only "delete".
    press (juce::ModifierKeys::rightButtonModifier, centre);
    dialogs.answer (1, CueButton::deleteCueItem);
    EXPECT_EQ (listener.calls, (std::vector<std::string> { "delete" }));
    EXPECT_TRUE (button.isActive()) << "the button keeps its state";

    // A left press opens no menu.
    press (juce::ModifierKeys::leftButtonModifier, centre);
    // The left press toggles the button but queues no dialog, so there are still two entries.
    EXPECT_EQ (dialogs.entries.size(), 2u);
}

TEST_F (CueButtonFixture, SettersRepaintOnlyOnChange)
{
    // The fixture already set the text to "1" and left the connected edges at 0. Setting the same
    // values again must not repaint; each real change adds exactly one.
    auto& spy = RepaintSpy::install (button);
    button.setText ("1");
    button.setConnectedEdges (0);
    EXPECT_EQ (spy.count(), 0);
    button.setText ("2");
    EXPECT_EQ (spy.count(), 1);
    button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    EXPECT_EQ (spy.count(), 2);
}

// Mean row of the pixels near the colour, in the image's own pixels; -1 for none.
float cueCaptionRow (const juce::Image& image, juce::Colour colour)
{
    // Sums the row numbers of matching pixels and divides by their count. For example, matches in
    // rows 9 and 11 give 10.0.
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) <= 24 && std::abs (p.getGreen() - colour.getGreen()) <= 24
                && std::abs (p.getBlue() - colour.getBlue()) <= 24 && p.getAlpha() > 200)
            {
                sum += y;
                ++count;
            }
        }
    return count > 0 ? (float) (sum / count) : -1.0f;
}

TEST_F (CueButtonFixture, LitAndUnlitDrawing)
{
    const juce::Colour amber (0xFFFFB060), unlitText (0xFFAEB7CA), cue (0xFFD18952);

    const auto unlit = snapshot (button);
    EXPECT_TRUE (areaContains (unlit, button.getLocalBounds().toFloat(), unlitText));
    EXPECT_FALSE (areaContains (unlit, button.getLocalBounds().toFloat(), amber, 1.0f, 24));
    button.setActive (true);
    const auto lit = snapshot (button);
    EXPECT_TRUE (areaContains (lit, button.getLocalBounds().toFloat(), amber));
    EXPECT_FALSE (areaContains (lit, button.getLocalBounds().toFloat(), unlitText, 1.0f, 24));
    // The lit caption's average row must be 0.65 to 1.35 px below the unlit one.
    EXPECT_NEAR (cueCaptionRow (lit, amber) - cueCaptionRow (unlit, unlitText), 1.0f, 0.35f) << "lit caption one pixel lower";

    // Without text: filled when on, outlined when off.
    button.setText ({});
    // With no text and the button active, both the centre and the corner (0, 0) are filled with
    // the cue colour.
    const auto filled = snapshot (button);
    EXPECT_EQ (probe (filled, centre), cue);
    EXPECT_EQ (probe (filled, { 0.0f, 0.0f }), cue);
    button.setActive (false);
    const auto outlined = snapshot (button);
    EXPECT_EQ (probe (outlined, centre).getAlpha(), 0);
    // The four edge midpoints of the 24 x 20 button: left x 0, right x 23, top y 0, bottom y 19.
    for (const auto edge : { juce::Point<float> (0.0f, 10.0f), { 23.0f, 10.0f }, { 12.0f, 0.0f }, { 12.0f, 19.0f } })
        EXPECT_EQ (probe (outlined, edge), cue);
    // One pixel in from the left edge is transparent, so the outline is exactly 1 px wide.
    EXPECT_EQ (probe (outlined, { 1.0f, 10.0f }).getAlpha(), 0) << "a 1 px outline";
}

// A row of cue buttons as a pane lays them out.
struct CueButtonRow : juce::Component
{
    explicit CueButtonRow (korvix::EditorDelegate& delegate)
    {
        setSize (200, 40);
        for (int i = 0; i < 6; ++i)
        {
            // Six buttons 30 px apart, at x 10, 40, … 160. The first four are captioned "1" to
            // "4", the last two have no caption. Buttons 1 and 5 are active, so the row shows lit
            // and unlit states with and without a caption.
            auto& b = *buttons.add (new CueButton (&delegate));
            b.setBounds (10 + i * 30, 10, 24, 20);
            if (i < 4)
                b.setText (juce::String (i + 1));
            b.setActive (i == 1 || i == 5);
            addAndMakeVisible (b);
        }
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (korvix::Palette::panelGrey)); }
    // Owns the buttons, so they are deleted with the row.
    juce::OwnedArray<CueButton> buttons;
};

TEST (CueButtonRow, RowAtTheFourScales)
{
    RecordingEditorDelegate delegate;
    CueButtonRow row (delegate);
    for (const float s : { 0.75f, 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (s);
        const auto image = snapshot (row, s);
        // The file name carries the scale in percent: 0.75 becomes "cue-buttons-75".
        writeSnapshot (image, "cue-buttons-" + juce::String (juce::roundToInt (s * 100)));
        // At every scale, the lit captioned button (index 1) shows the on colour and the unlit one
        // (index 0) shows the text colour.
        EXPECT_TRUE (areaContains (image, row.buttons[1]->getBounds().toFloat(), juce::Colour (korvix::Palette::onColour), s));
        EXPECT_TRUE (areaContains (image, row.buttons[0]->getBounds().toFloat(), juce::Colour (korvix::Palette::text), s));
    }
}

//==============================================================================
// A waveform-like drop target: takes cue drags and reports a position back through the button.
struct CueDropTarget : juce::Component, juce::DragAndDropTarget
{
    // Hold what the last drop carried; both stay empty when nothing has dropped.
    juce::String description;
    juce::Component* source = nullptr;
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::teal); }
    bool isInterestedInDragSource (const SourceDetails& d) override { return d.description == CueButton::dragDescription; }
    // Reports 456000 back through the button, so the test sees the listener receive the target's
    // position.
    void itemDropped (const SourceDetails& d) override
    {
        description = d.description.toString();
        source = d.sourceComponent.get();
        if (auto* cue = dynamic_cast<CueButton*> (source))
            cue->notifyDropped (456000);
    }
};

using CueButtonWindow = EditorFixture;

TEST_F (CueButtonWindow, ARealDragLandsOnATargetAndADropElsewhereReportsNothing)
{
    RealMouse mouse;
    if (! mouse.isAvailable())
        GTEST_SKIP() << "no XTest on this display";

    auto editor = openEditor();
    auto& root = editor->getContent();
    // The button takes the editor's root as its delegate, like the buttons the root owns.
    CueButton button (&root);
    button.setText ("1");
    RecordingCueListener listener;
    button.addListener (&listener);
    CueDropTarget target;
    button.setBounds (100, 300, 24, 20);
    // The button sits in the left background and the target in the playlist pane. The drag crosses
    // from one parent to the other, inside the root's drag container.
    root.getLeftBackground().addAndMakeVisible (button);
    target.setBounds (100, 20, 200, 60);
    root.getPlaylistPane().addAndMakeVisible (target);
    showOnDesktop (*editor);

    // Onto an empty spot of the playlist pane first: no target there.
    ASSERT_TRUE (dragWithRealMouse (mouse, button, root.getPlaylistPane().localPointToGlobal (juce::Point<int> (600, 50)), root));
    // A release over a spot with no target leaves the target untouched, sends no notice and does
    // not toggle the button.
    EXPECT_TRUE (target.description.isEmpty());
    EXPECT_TRUE (listener.calls.empty()) << "no drop, and a drag is no click";
    EXPECT_FALSE (button.isActive());

    ASSERT_TRUE (dragWithRealMouse (mouse, button, target.localPointToGlobal (target.getLocalBounds().getCentre()), root));
    // The description is CueButton::dragDescription, the same string FileDrop refuses in the
    // playlist row tests.
    EXPECT_EQ (target.description, "Korvidan_CueDrag");
    EXPECT_EQ (target.source, &button);
    EXPECT_EQ (listener.calls, (std::vector<std::string> { "dropped" }));
    EXPECT_EQ (listener.drops, (std::vector<juce::int64> { 456000 }));
    EXPECT_FALSE (button.isActive());

    // Detaches both from the editor's panes before the test ends.
    root.getLeftBackground().removeChildComponent (&button);
    root.getPlaylistPane().removeChildComponent (&target);
}

} // namespace cue_button_test
