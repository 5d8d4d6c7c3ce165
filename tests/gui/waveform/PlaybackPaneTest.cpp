// The playback pane in a real editor on a real model: its layout, what each playback mode shows,
// the rebinding when another track is selected, the cue and loop commands, seeking, the
// delay-compensation button and the restart banner, real playback, and the page's pictures.

#include "gui/GuiHarness.h"
#include "gui/RepaintSpy.h"

#include "core/CallbackParameters.h"
#include "core/Constants.h"
#include "core/Korvidan.h"
#include "tracks/SampleManager.h"
#include "tracks/SampleSlot.h"
#include "tracks/SampleSlotTable.h"
#include "tracks/TransportRestartTrigger.h"
#include "ui/WorkspaceController.h"
#include "ui/services/ParameterAddresses.h"
#include "ui/waveform/PlaylistController.h"

#include <cmath>

namespace korvix::gui
{

namespace playback_pane_test
{
using CP = korvix::CallbackParameters;
// A track parameter index that the tests write next to CP::cue1Loop when they give a cue a loop;
// adding a cue's number addresses that cue's entry, as cueLoopSetIndex + 1 does for the second
// cue.
constexpr int cueLoopSetIndex = 20;

// Fixture that opens a real editor on the fixture's model. WAV files are written into a temporary
// folder, and helpers write parameters through the editor, load files, run audio blocks and click
// buttons. Tests that need a parameter in place at opening set it with setParameter before calling
// open().
class PlaybackPane : public EditorFixture
{
protected:
    // wavs is built from temp.folder, which relies on temp being declared before wavs, so that
    // temp is constructed first.
    PlaybackPane() : wavs (temp.folder) {}

    // Closes the editor at the start of destruction, before the temporary folder, the fixture
    // files and the base fixture are torn down.
    ~PlaybackPane() override { editor.reset(); }

    // Every accessor below that reaches the editor dereferences editor, so it is valid only
    // between open() and the next editor.reset().
    void open()
    {
        editor = openEditor();
        // Puts the workspace on page 0, the page the tests then inspect through pane().
        root().getWorkspaceController().setPage (0);
    }

    KorvidanAudioProcessorEditorComponent& root() { return editor->getContent(); }
    korvix::WaveformController& pane() { return root().getWorkspaceController().getWaveform(); }
    korvix::SampleManager& samples() { return model().getSampleManager(); }
    // Dereferences the slot table's pointer without a check, so the track must have a slot.
    korvix::SampleSlot& slot (int track) { return *model().getSlotTable().getSlot (track); }

    // Through the editor's delegate: every user-interface listener hears of it at once.
    void write (const std::string& scope, int index, double value) { root().setValue ({ scope, index }, value, nullptr); }
    // Writes the value under the track's own scope name, from korvix::trackScopeName.
    void writeTrack (int track, int index, double value) { write (korvix::trackScopeName (track), index, value); }
    // Reads the value back through the fixture's getParameter, so a test sees what a write or a
    // command left in the parameter.
    double trackValue (int track, int index) { return getParameter (korvix::trackScopeName (track), index); }
    void selectTrack (int track) { write ("Global", CP::selectedTrack, track); }
    // The mode is the track's trackSync value. As these tests use it, 0 is LATCH, 1 is Cue, 2 is
    // SYNC and 3 is the mode that shows the Play button; the mode selector shows mode + 1 as its
    // item id.
    void setMode (int track, int mode) { writeTrack (track, CP::trackSync, mode); }

    // cue counts from 0, so cue 4 is the fifth cue. The default loopEnd of 0.0 leaves the cue
    // without a loop end.
    void setCue (int track, int cue, double frame, double loopEnd = 0.0)
    {
        writeTrack (track, CP::cue1Frame + cue, frame);
        writeTrack (track, CP::cue1LoopFrame + cue, loopEnd);
        // Active is written last, so by the time a listener hears the cue become active, its frame
        // and loop end are already in place.
        writeTrack (track, CP::cue1Active + cue, 1.0);
    }

    // Until the file's first block is in memory (disk worker A) and its waveform is drawn (worker
    // B): on a loaded machine either may finish first.
    void loadAndWait (int track, const juce::File& file)
    {
        samples().addSample (track, file.getFullPathName());
        // ASSERT_TRUE in a void helper returns only from the helper on failure. The calling test
        // then goes on and its later checks fail in turn.
        ASSERT_TRUE (pumpUntil ([&] {
            const auto info = samples().getWaveformInfo (track);
            return samples().isSampleReady (track) && info != nullptr && info->getState() == korvix::WaveformInfo::stateReady;
        }));
        pump (20); // the posted events reach the pane
    }

    // A 48 kHz stereo file of the given length, a quiet tone.
    juce::File longFile (const juce::String& name, int frames)
    {
        // The file goes into the fixture's temporary folder, so it is removed along with the
        // folder.
        const auto file = temp.folder.getChildFile (name);
        // Two channels at 48000 Hz, 16-bit. The generator ignores the channel argument, so both
        // channels carry the same sine.
        EXPECT_TRUE (WavFixtures::write (file, 2, 48000.0, frames, 16, [] (int, int i) {
            return 0.5f * (float) std::sin (i * 0.05);
        }));
        // EXPECT_TRUE rather than ASSERT_TRUE, so the file is returned even if writing it failed.
        return file;
    }

    // One block of the model's callback with the host's transport as given.
    void runBlock (bool hostPlaying, int frames = 480, juce::int64 hostPosition = 0)
    {
        // Both inputs share one silent buffer, and the outputs are thrown away. Only the model's
        // side effects matter to the tests.
        std::vector<float> in (frames), outL (frames), outR (frames);
        const float* inputs[] = { in.data(), in.data() };
        float* outputs[] = { outL.data(), outR.data() };
        // Only "playing" and the time in samples are set. A 480-frame block is 10 ms at 48 kHz, so
        // two playing blocks move a running track on by 960 frames.
        juce::AudioPlayHead::PositionInfo position;
        position.setIsPlaying (hostPlaying);
        position.setTimeInSamples (hostPosition);
        model().processBlock (outputs, 2, inputs, 2, position, frames);
    }

    static void click (juce::Button& button)
    {
        // triggerClick only posts the click as a message, so pump(10) is what delivers it to the
        // button's listeners before the test checks the result.
        button.triggerClick();
        pump (10);
    }

    TempFolder temp;
    WavFixtures wavs;
    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
};

// A synthetic left-button event on c, with c as both the event component and the originator. The
// current position and the mouse-down position are both at, the down time is now, the click count
// is 1 and it is marked as not dragged, so a mouseDown/mouseUp pair with it reads as a plain
// click.
juce::MouseEvent playbackMouse (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
                             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now, 1, false);
}

// MenuItemIterator is built without recursion, so only separators in the box's root menu are
// counted, not those in submenus.
int separatorsIn (juce::ComboBox& box)
{
    int count = 0;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        count += it.getItem().isSeparator ? 1 : 0;
    return count;
}
} // namespace playback_pane_test

using namespace playback_pane_test;

TEST_F (PlaybackPane, ControlsSitWhereTheLayoutPutsThem)
{
    open();
    auto& p = pane();
    const juce::String loopHelp = "Move the loop %s while retaining the same size, ideal for when you have set a seamless "
                                  "loop and want to move to the next section of a track.";
    const juce::String cueHelp = "Click to set a cue point at the current playback position, alternatively drag and drop "
                                 "onto the waveform. To delete - right-click and select the option from the menu.";
    const struct
    {
        juce::Component* control;
        juce::Rectangle<int> bounds;
        juce::String text;
        juce::String tooltip;
        // Connected-edge flags as juce::Button uses them (1 left, 2 right, 3 both). For example,
        // "1/2" is joined on its right to "2x", which is joined on its left.
        int edges;
    } controls[] = {
        { &p.getModeCaption(), { 190, 515, 390, 24 }, "PLAYBACK MODE", {}, 0 },
        { &p.getOverview(), { 0, 97, 912, 90 }, {}, "Displays Cue points and highlights zoomed area. Drag to scroll left/right or use the horizontal scroll wheel on "
                                                    "the mouse.",
          0 },
        { &p.getDetailView(), { 0, 206, 912, 270 }, {}, "Drag and drop to load audio files, zoom into the waveform using the scroll wheel, drag and drop cue points, set "
                                                        "loop region. Scroll left/right using the scroll bar or horizontal mouse scroll.",
          0 },
        { &p.getSeparator(), { 0, 193, 912, 1 }, {}, {}, 0 },
        { &p.getSyncArea(), { 327, 501, 250, 105 }, {}, {}, 0 },
        { &p.getPdcButton(), { 248, 576, 60, 24 }, "PDC", "Click to open Plugin Delay Compensation (PDC) controller.", 0 },
        { &p.getPdcPanel(), { 325, 541, 237, 65 }, {}, {}, 0 },
        { &p.getRestartBanner(), { 320, 536, 247, 75 }, {}, {}, 0 },
        { &p.getCueEditor(), { 0, 0, 912, 270 }, {}, {}, 0 },
        { &p.getCueStrip(), { 0, 0, 912, 90 }, {}, {}, 0 },
        { &p.getRewindButton(), { 176, 547, 61, 24 }, "Rewind", "Rewind the reference track to start and begin playback.", 0 },
        { &p.getPlayButton(), { 176, 575, 61, 24 }, "Play", "Play/Pause the reference track.", 0 },
        { &p.getCueButton (0), { 325, 547, 61, 24 }, "1", cueHelp, 2 },
        { &p.getCueButton (1), { 385, 547, 61, 24 }, "2", cueHelp, 3 },
        { &p.getCueButton (2), { 445, 547, 61, 24 }, "3", cueHelp, 3 },
        { &p.getCueButton (3), { 505, 547, 61, 24 }, "4", cueHelp, 3 },
        { &p.getCueButton (4), {}, {}, cueHelp, 0 },
        { &p.getLoopButton(), { 248, 575, 61, 24 }, "Loop", "Click to toggle loop on/off. Drag the loop marker to edit the length. To delete - right click on the marker. To "
                                                            "reset to full track length - right click on waveform and select 'Reset Loop Region'.",
          0 },
        { &p.getDoubleButton(), { 508, 575, 58, 24 }, "2x", "Resize the loop by doubling the current length.", 1 },
        { &p.getHalveButton(), { 450, 575, 58, 24 }, "1/2", "Resize the loop by halving the current length.", 2 },
        { &p.getForwardButton(), { 383, 575, 58, 24 }, ">", loopHelp.replace ("%s", "forwards"), 1 },
        { &p.getBackwardButton(), { 325, 575, 58, 24 }, "<", loopHelp.replace ("%s", "backwards"), 2 },
    };
    for (const auto& c : controls)
    {
        // The trace names the control by its text and expected bounds, because controls without
        // text would otherwise be indistinguishable in a failure.
        SCOPED_TRACE (c.text + " " + juce::String (c.bounds.toString()));
        EXPECT_EQ (c.control->getBounds(), c.bounds);
        // Only buttons have their text and edge flags compared. Other controls in the table carry
        // empty text and edge 0 that nothing reads.
        if (auto* button = dynamic_cast<juce::Button*> (c.control))
        {
            EXPECT_EQ (button->getButtonText(), c.text);
            EXPECT_EQ (button->getConnectedEdgeFlags(), c.edges);
        }
        if (auto* cue = dynamic_cast<korvix::CueButton*> (c.control))
        {
            EXPECT_EQ (cue->getText(), c.text);
            EXPECT_EQ (cue->getConnectedEdges(), c.edges);
        }
        // Any control that is a tooltip client must match its tooltip exactly, so an empty tooltip
        // entry asserts that the control shows none.
        if (auto* tip = dynamic_cast<juce::TooltipClient*> (c.control))
            EXPECT_EQ (tip->getTooltip(), c.tooltip);
    }
    EXPECT_EQ (p.getModeCaption().getText(), "PLAYBACK MODE");
    EXPECT_EQ (p.getModeCaption().getJustificationType().getFlags(), 36);
    EXPECT_EQ (p.getForwardButton().getCaptionHeight(), 14.0f);
    EXPECT_EQ (p.getBackwardButton().getCaptionHeight(), 14.0f);
    EXPECT_EQ (p.getDoubleButton().getCaptionHeight(), 11.0f);
    EXPECT_EQ (p.getModeSelector().getPosition(), juce::Point<int> (248, 547));
    EXPECT_FALSE (p.getModeSelector().getBounds().isEmpty());
    EXPECT_TRUE (p.getModeSelector().getTooltip().startsWith ("Select one of the four playback modes:\n\nLATCH"));
    // The cue editor and cue strip are children of the detail view and the overview. Their (0, 0)
    // bounds are therefore relative to those parents and match the parents' sizes of 912 by 270
    // and 912 by 90.
    EXPECT_EQ (p.getCueEditor().getParentComponent(), &p.getDetailView());
    EXPECT_EQ (p.getCueStrip().getParentComponent(), &p.getOverview());
    EXPECT_FALSE (p.getCueButton (4).isShowing());
}

TEST_F (PlaybackPane, EachModeShowsItsControls)
{
    open();
    auto& p = pane();
    const struct
    {
        int mode;
        bool transport, play, sync;
    } modes[] = { { 0, true, false, false }, { 1, true, false, false }, { 2, false, false, true }, { 3, true, true, false } };
    for (const auto& m : modes)
    {
        SCOPED_TRACE (m.mode);
        // The panel and the banner left open in SYNC close on entering any other mode.
        setMode (0, 2);
        // mouseDown alone opens the panel here. In the round for mode 2, the later setMode writes
        // SYNC again, so the panel and banner are expected to stay up.
        p.getPdcButton().mouseDown (playbackMouse (p.getPdcButton(), {}));
        p.getRestartBanner().setVisible (true);
        setMode (0, m.mode);

        EXPECT_EQ (p.getCueStrip().isVisible(), m.transport);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (p.getCueButton (i).isVisible(), m.transport);
        for (juce::Component* c : std::initializer_list<juce::Component*> { &p.getLoopButton(), &p.getBackwardButton(),
                                                                            &p.getForwardButton(), &p.getHalveButton(),
                                                                            &p.getDoubleButton(), &p.getRewindButton() })
            EXPECT_EQ (c->isVisible(), m.transport);
        EXPECT_EQ (p.getPlayButton().isVisible(), m.play);
        EXPECT_EQ (p.getSyncArea().isVisible(), m.sync);
        EXPECT_EQ (p.getPdcButton().isVisible(), m.sync);
        EXPECT_EQ (p.getPdcPanel().isVisible(), m.sync);
        EXPECT_EQ (p.getRestartBanner().isVisible(), m.sync);
        for (juce::Component* c : std::initializer_list<juce::Component*> { &p.getModeCaption(), &p.getOverview(),
                                                                            &p.getDetailView(), &p.getSeparator(),
                                                                            &p.getCueEditor() })
            EXPECT_TRUE (c->isVisible());
        // In no mode is the fifth cue given a visible button.
        EXPECT_FALSE (p.getCueButton (4).isVisible());
        // Close the panel again for the next round.
        if (p.getPdcPanel().isVisible())
            p.getPdcButton().mouseDown (playbackMouse (p.getPdcButton(), {}));
    }
}

TEST_F (PlaybackPane, SelectingAnotherTrackRebindsEverythingAndDrawsTheNewDataOnce)
{
    loadAndWait (0, wavs.stereo);
    loadAndWait (1, longFile ("two.wav", 96000));
    // Set before open() so that the editor finds them on opening. Track 1 gets an active second
    // cue at 24000, that cue selected, transport on and mode 3.
    setParameter ("Track1", CP::cue1Active + 1, 1.0);
    setParameter ("Track1", CP::cue1Frame + 1, 24000.0);
    setParameter ("Track1", CP::selectedCue, 1.0);
    setParameter ("Track1", CP::trackTransport, 1.0);
    setParameter ("Track1", CP::trackSync, 3.0);
    open();
    auto& p = pane();
    auto& overviewSpy = RepaintSpy::install (p.getOverview());
    auto& detailSpy = RepaintSpy::install (p.getDetailView());

    // Selecting 1, then 0, then 1 again checks both a switch away and a switch back.
    for (const int track : { 1, 0, 1 })
    {
        SCOPED_TRACE (track);
        // The spies are cleared before each selection, so each selection must cause exactly one
        // whole repaint of each view, not none and not several.
        overviewSpy.reset();
        detailSpy.reset();
        selectTrack (track);
        const auto scope = korvix::trackScopeName (track);

        EXPECT_EQ (p.getTrack(), track);
        EXPECT_EQ (overviewSpy.whole, 1);
        EXPECT_EQ (detailSpy.whole, 1);
        EXPECT_EQ (p.getOverview().getWaveformInfo(), samples().getWaveformInfo (track));
        EXPECT_EQ (p.getCueStrip().getWaveformInfo(), samples().getWaveformInfo (track));
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (p.getCueStrip().getFrameBinding (i).getAddress(), (korvix::ParameterAddress { scope, CP::cue1Frame + i }));
            EXPECT_EQ (p.getCueStrip().getActiveBinding (i).getAddress(), (korvix::ParameterAddress { scope, CP::cue1Active + i }));
        }
        // Track 1's selected cue was set to 1. Track 0 has none set and binds cue 0.
        const int cue = track == 1 ? 1 : 0;
        EXPECT_EQ (p.getCueEditor().getFrameBinding().getAddress(), (korvix::ParameterAddress { scope, CP::cue1Frame + cue }));
        EXPECT_EQ (p.getCueEditor().getLoopBinding().getAddress(), (korvix::ParameterAddress { scope, CP::cue1Loop + cue }));
        EXPECT_EQ (p.getPlayButton().getToggleState(), track == 1);
        EXPECT_EQ (p.getPlayButton().isVisible(), track == 1);
        // Id is mode + 1: track 1 in mode 3 gives id 4, and track 0, left at mode 0, gives id 1.
        EXPECT_EQ (p.getModeSelector().getSelectedId(), track == 1 ? 4 : 1);
        // ComboBox counts only items with an id, so the five are the four modes and "Apply To All
        // Tracks", with one separator between them that the next line counts.
        EXPECT_EQ (p.getModeSelector().getNumItems(), 5);
        EXPECT_EQ (separatorsIn (p.getModeSelector()), 1);
        EXPECT_EQ (p.getModeSelector().getItemText (4), "Apply To All Tracks");
        EXPECT_EQ (p.getApplyAllItemId(), 5);
    }
}

TEST_F (PlaybackPane, TheViewsFollowOnlyTheSelectedTracksEvents)
{
    open();
    auto& p = pane();
    // Track 2 has no file, so the views start empty.
    selectTrack (2);
    EXPECT_EQ (p.getOverview().getWaveformInfo(), nullptr);

    // Another track's load reaches neither view.
    loadAndWait (5, wavs.stereo);
    EXPECT_EQ (p.getOverview().getWaveformInfo(), nullptr);
    EXPECT_EQ (p.getDetailView().getWaveformInfo(), nullptr);

    // Empty views take a loaded file's waveform from its load notice on (calculating until the
    // overview is ready).
    samples().addSample (2, wavs.halfSecond.getFullPathName());
    ASSERT_TRUE (pumpUntil ([&] { return samples().getWaveformInfo (2) != nullptr; }));
    const auto info = samples().getWaveformInfo (2);
    // Handing the notice to the pane directly delivers it at once, rather than waiting for the
    // posted event.
    p.handleEvent (korvix::EventSampleManager (korvix::EventSampleManager::sampleChanged, 2));
    EXPECT_EQ (p.getDetailView().getWaveformInfo(), info);
    ASSERT_TRUE (pumpUntil ([&] { return info->getState() == korvix::WaveformInfo::stateReady; }));
    EXPECT_EQ (p.getOverview().getWaveformInfo(), info);
    EXPECT_EQ (p.getCueEditor().getWaveformInfo(), info);

    // A removal empties them again.
    samples().removeSample (2);
    ASSERT_TRUE (pumpUntil ([&] { return p.getDetailView().getWaveformInfo() == nullptr; }));
}

TEST_F (PlaybackPane, AFileMovedIntoTheSelectedEmptyTrackIsShown)
{
    // Each round opens its own editor, with the file on track 3 and track 0 selected and empty.
    // Either Organise Tracks or a row drop then moves the file into track 0, which the non-null
    // info for track 0 below checks.
    for (const bool organise : { false, true })
    {
        SCOPED_TRACE (organise ? "Organise Tracks" : "a row dropped on it");
        loadAndWait (3, wavs.stereo);
        open();
        selectTrack (0);
        auto& p = pane();
        ASSERT_EQ (p.getOverview().getWaveformInfo(), nullptr);

        auto& playlist = root().getPlaylistController();
        if (organise)
            playlist.getMenuButton (5).handleMenuResult (korvix::PlaylistController::organiseItem);
        else
            playlist.rowDropped (playlist.getRow (0), &playlist.getRow (3));
        const auto info = samples().getWaveformInfo (0);
        ASSERT_NE (info, nullptr);
        pump (50);

        EXPECT_EQ (p.getOverview().getWaveformInfo(), info);
        EXPECT_EQ (p.getDetailView().getWaveformInfo(), info);
        EXPECT_EQ (p.getCueEditor().getWaveformInfo(), info);
        EXPECT_EQ (p.getCueStrip().getWaveformInfo(), info);

        // Track 0 is emptied and the editor closed, so the next round starts with an empty
        // selected track and a fresh editor.
        samples().removeSample (0);
        pump (20);
        editor.reset();
    }
}

TEST_F (PlaybackPane, AFileLoadedIntoTheSelectedSyncTrackSetsItsFifthCue)
{
    open();
    selectTrack (4);
    setMode (4, 2);
    // The fifth cue starts inactive, so the load is what sets it.
    EXPECT_EQ (trackValue (4, CP::cue1Active + 4), 0.0);
    loadAndWait (4, wavs.stereo);
    // The pane sets the cue when it hears that the file's first block is in memory: disk worker
    // A posts that, and on a loaded machine it may come after worker B's finished waveform.
    EXPECT_TRUE (pumpUntil ([&] { return trackValue (4, CP::cue1Active + 4) == 1.0; }));
    // Its loop end becomes 48000, the same end that
    // LoopOnACueWithoutALoopEndLoopsToTheEndOfTheFile gets for this file.
    EXPECT_EQ (trackValue (4, CP::cue1LoopFrame + 4), 48000.0);
}

TEST_F (PlaybackPane, OpeningOnALatchTrackMovesToItsSelectedCueWhenAUserCueIsSet)
{
    for (const bool cueSet : { true, false })
    {
        SCOPED_TRACE (cueSet);
        setParameter ("Track0", CP::cue1Frame, 1234.0);
        setParameter ("Track0", CP::cue1Active, cueSet ? 1.0 : 0.0);
        setParameter ("Track0", CP::selectedCue, 0.0);
        // Consumes any position left pending by the previous round, so that hasPendingPosition
        // below reflects only this opening.
        slot (0).takePendingPosition();
        open();
        // With cue 1 set at 1234 and selected, opening in LATCH requests 1234. With the cue
        // inactive, nothing is requested.
        EXPECT_EQ (slot (0).hasPendingPosition(), cueSet);
        if (cueSet)
            EXPECT_EQ (model().getSlotTable().getPosition (0), 1234);
        editor.reset();
    }
}

// Without a file there is no end to keep them in.
TEST_F (PlaybackPane, LoopButtonsResizeAndMoveTheLoopOfAnEmptyTrack)
{
    open();
    auto& p = pane();
    // The odd length shows how halving rounds: 1001 / 2 = 500.5 gives a loop end of 1500. Double
    // ends at 1000 + 2002 = 3002. Forward starts at the old end, 2001, and ends at 3002. Backward
    // ends at the old start, 1000, and starts at 1000 - 1001 = -1, which no file end clips on an
    // empty track.
    constexpr double start = 1000.0, length = 1001.0;
    const struct
    {
        juce::Button* button;
        double frame, loopEnd;
    } cases[] = {
        { &p.getDoubleButton(), start, start + 2 * length },
        { &p.getHalveButton(), start, start + 500.0 },
        { &p.getForwardButton(), start + length, start + 2 * length },
        { &p.getBackwardButton(), -1.0, start },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button->getButtonText());
        // The cue and its selection are reset before each case, so each button acts on the same
        // 1000 to 2001 loop.
        setCue (0, 0, start, start + length);
        write ("Track0", CP::selectedCue, 0.0);
        click (*c.button);
        EXPECT_EQ (trackValue (0, CP::cue1Frame), c.frame);
        EXPECT_EQ (trackValue (0, CP::cue1LoopFrame), c.loopEnd);

        // An unset selected cue is left alone.
        writeTrack (0, CP::cue1Active, 0.0);
        // The values are still those of the first click, so this second click changed nothing.
        click (*c.button);
        EXPECT_EQ (trackValue (0, CP::cue1Frame), c.frame);
        EXPECT_EQ (trackValue (0, CP::cue1LoopFrame), c.loopEnd);
    }
}

TEST_F (PlaybackPane, LoopButtonsKeepTheLoopWithinTheFile)
{
    // A 144000-frame file, so last, 143999, is the highest frame index.
    constexpr double rate = 48000.0, last = 3.0 * rate - 1.0;
    loadAndWait (0, longFile ("three-seconds.wav", (int) last + 1));
    open();
    auto& p = pane();
    const struct
    {
        juce::Button* button;
        double start, end, frame, loopEnd;
    } cases[] = {
        // A 2.1 - 2.6 s loop doubled would end at 3.1 s.
        { &p.getDoubleButton(), 2.1 * rate, 2.6 * rate, 2.1 * rate, last },
        { &p.getForwardButton(), 2.1 * rate, 2.6 * rate, 2.6 * rate, last },
        { &p.getForwardButton(), 1.5 * rate, 2.9 * rate, 2.9 * rate, last },
        { &p.getBackwardButton(), 0.2 * rate, 0.7 * rate, 0.0, 0.2 * rate },
        { &p.getBackwardButton(), 0.2 * rate, 1.7 * rate, 0.0, 0.2 * rate },
        // Inside the file nothing changes.
        { &p.getDoubleButton(), 1.0 * rate, 2.0 * rate, 1.0 * rate, last },
        { &p.getDoubleButton(), 0.5 * rate, 1.0 * rate, 0.5 * rate, 1.5 * rate },
        { &p.getHalveButton(), 2.0 * rate, 3.0 * rate - 1.0, 2.0 * rate, 2.5 * rate - 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button->getButtonText() + " " + juce::String (c.start / rate) + " - " + juce::String (c.end / rate) + " s");
        // Products such as 2.1 * 48000 may not be whole in floating point, so both the cue written
        // and the values expected are rounded to whole frames.
        setCue (0, 0, std::round (c.start), std::round (c.end));
        write ("Track0", CP::selectedCue, 0.0);
        click (*c.button);
        EXPECT_EQ (trackValue (0, CP::cue1Frame), std::round (c.frame));
        EXPECT_EQ (trackValue (0, CP::cue1LoopFrame), std::round (c.loopEnd));
    }
}

TEST_F (PlaybackPane, TheLoopEndsTimeKeepsClearOfTheFileFormatLine)
{
    loadAndWait (0, longFile ("four-seconds.wav", 4 * 48000));
    open();
    auto& editorLayer = pane().getCueEditor();
    auto& line = root().getWorkspaceController().getFileFormat();
    // A cue at 1 s with a loop to 2 s, with both loop flags set, so the loop end marker and its
    // time box are drawn.
    setCue (0, 0, 48000.0, 96000.0);
    writeTrack (0, cueLoopSetIndex, 1.0);
    writeTrack (0, CP::cue1Loop, 1.0);
    write ("Track0", CP::selectedCue, 0.0);
    // Loop ends from 2 s to 3.99 s of a 4 s file, moving the marker toward the right edge.
    for (const double seconds : { 2.0, 2.9, 3.4, 3.99 })
    {
        SCOPED_TRACE (seconds);
        writeTrack (0, CP::cue1LoopFrame, seconds * 48000.0);
        pump (20);
        // The time box is converted from the cue editor's coordinates into the root's coordinates,
        // so that it can be compared with labels that live in other parents.
        const auto time = root().getLocalArea (&editorLayer, editorLayer.getTimeBoxArea (editorLayer.getLoopEndMarker()));
        EXPECT_EQ (time.getHeight(), 14.0f);
        for (auto* label : { &line.getFormatLabel(), &line.getSampleRateLabel(), &line.getBitsLabel(), &line.getChannelsLabel(),
                             &line.getLoudnessLabel() })
            EXPECT_FALSE (time.intersects (root().getLocalArea (label->getParentComponent(), label->getBounds()).toFloat()))
                << time.toString() << " over " << label->getText();
    }
}

TEST_F (PlaybackPane, ACueDroppedPastItsLoopEndDropsTheLoop)
{
    open();
    auto& p = pane();
    // 3000 lies past the cue's loop end of 2000 and 1500 lies inside it. In both cases the cue
    // moves to the drop, becomes active and is selected; only the loop flags differ.
    for (const auto& [position, keepsLoop] : { std::pair { juce::int64 { 3000 }, false }, std::pair { juce::int64 { 1500 }, true } })
    {
        SCOPED_TRACE (position);
        setCue (0, 1, 1000.0, 2000.0);
        writeTrack (0, cueLoopSetIndex + 1, 1.0);
        writeTrack (0, CP::cue1Loop + 1, 1.0);
        p.cueButtonDropped (&p.getCueButton (1), position);
        EXPECT_EQ (trackValue (0, cueLoopSetIndex + 1), keepsLoop ? 1.0 : 0.0);
        EXPECT_EQ (trackValue (0, CP::cue1Loop + 1), keepsLoop ? 1.0 : 0.0);
        EXPECT_EQ (trackValue (0, CP::cue1Frame + 1), (double) position);
        EXPECT_EQ (trackValue (0, CP::cue1Active + 1), 1.0);
        EXPECT_EQ (trackValue (0, CP::selectedCue), 1.0);
    }
}

// A cue button dropped on the waveform sets its cue there and selects it, for the host too (its
// "Selected Cue", as a click tells it), but unlike a click it plays nothing: B stays where it is,
// the host stopped or playing.
TEST_F (PlaybackPane, ACueDroppedOnTheWaveformIsSelectedForTheHostAndLeavesBWhereItIs)
{
    loadAndWait (0, longFile ("four-seconds.wav", 4 * 48000));
    open();
    auto& p = pane();
    const struct
    {
        int mode;
        bool playing;
        int cue;
    } cases[] = { { 0, false, 1 }, { 1, false, 2 }, { 1, true, 3 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode == 0 ? "Latch" : "Cue") + (c.playing ? ", the host playing" : ", the host stopped"));
        setMode (0, c.mode);
        // Cue 1 is made the selection first, so the drop's selection of another cue is a change
        // the host can hear of.
        root().setValue (korvix::addresses::selectedCue, 0.0, nullptr);
        setCue (0, 0, 4800.0);
        // B is parked at 24000, and two blocks run in the round's host state before the position
        // is read.
        model().getSlotTable().setPosition (0, 24000);
        runBlock (c.playing);
        runBlock (c.playing);
        const auto before = model().getSlotTable().getPosition (0);
        // Past the interval within which a second restart of the reference is dropped.
        if (c.playing)
            juce::Thread::sleep ((int) korvix::TransportRestartTrigger::minimumIntervalMs + 50);

        // 120000 is 2.5 s into the 4 s file, far from both 24000 and the first cue's 4800, so a
        // jump there would show.
        p.cueButtonDropped (&p.getCueButton (c.cue), 120000);
        EXPECT_EQ (root().getValue (korvix::addresses::selectedCue), (float) c.cue);
        EXPECT_EQ (trackValue (0, CP::selectedCue), (double) c.cue);
        EXPECT_EQ (trackValue (0, CP::cue1Frame + c.cue), 120000.0);

        runBlock (c.playing);
        runBlock (c.playing);
        // Two 480-frame blocks: B moves on by 960 while the host plays, and stays put while it is
        // stopped.
        EXPECT_EQ (model().getSlotTable().getPosition (0), before + (c.playing ? 960 : 0));
        // The host is stopped again, so the next round starts from a stopped transport.
        runBlock (false);
    }
}

TEST_F (PlaybackPane, LoopOnACueWithoutALoopEndLoopsToTheEndOfTheFile)
{
    loadAndWait (0, wavs.stereo);
    open();
    auto& p = pane();
    setCue (0, 0, 4800.0);
    write ("Track0", CP::selectedCue, 0.0);
    // Consumes the position requested by setting and selecting the cue, so the check at the end
    // sees whether Loop requested another.
    slot (0).takePendingPosition();
    // Asserted so that a disabled Loop button fails here, rather than in the value checks after a
    // click that did nothing.
    ASSERT_TRUE (p.getLoopButton().isEnabled());
    click (p.getLoopButton());
    EXPECT_EQ (trackValue (0, CP::cue1Loop), 1.0);
    EXPECT_EQ (trackValue (0, cueLoopSetIndex), 1.0);
    // The loop end becomes 48000, taken from the file's end because the cue was given none.
    EXPECT_EQ (trackValue (0, CP::cue1LoopFrame), 48000.0);
    EXPECT_EQ (model().getSlotTable().getPosition (0), 4800);
}

TEST_F (PlaybackPane, ApplyToAllTracksWritesTheModeEverywhereAndTheSelectorShowsItAgain)
{
    open();
    auto& p = pane();
    selectTrack (3);
    setMode (3, 3);
    // Sync notification runs the selector's handler before the next line, with no pump needed.
    p.getModeSelector().setSelectedId (p.getApplyAllItemId(), juce::sendNotificationSync);
    // Every one of tracks 0 to 15 must now hold mode 3, not only the selected track 3.
    for (int t = 0; t < 16; ++t)
        EXPECT_EQ (trackValue (t, CP::trackSync), 3.0) << t;
    // Right after the command the selector still shows the apply-all item. Only the editor's timer
    // callback below brings it back to the selected track's mode, id 4 for mode 3.
    EXPECT_EQ (p.getModeSelector().getSelectedId(), p.getApplyAllItemId());
    root().timerCallback (0);
    pump (10);
    EXPECT_EQ (p.getModeSelector().getSelectedId(), 4);
}

TEST_F (PlaybackPane, SyncSetsUpTheFifthCueAndLeavingItClearsItOnlyWithoutCueThree)
{
    loadAndWait (0, wavs.stereo);
    open();
    setMode (0, 2);
    // Entering SYNC on a loaded track turns on the fifth cue with a loop end of 48000.
    EXPECT_EQ (trackValue (0, CP::cue1Active + 4), 1.0);
    EXPECT_EQ (trackValue (0, CP::cue1LoopFrame + 4), 48000.0);

    // Once audio has run in SYNC, choosing SYNC again asks for the fifth cue less the sync offset.
    writeTrack (0, CP::cue5Frame, 5000.0);
    writeTrack (0, CP::cueSyncBoxFrame, 1200.0);
    // A block in SYNC gives the slot a non-zero offset, asserted on the next line, so the re-entry
    // below has an offset to subtract.
    runBlock (false);
    ASSERT_NE (slot (0).getOffset(), 0);
    // With the third cue active, leaving SYNC for LATCH keeps the fifth cue.
    writeTrack (0, CP::cue1Active + 2, 1.0);
    setMode (0, 0);
    EXPECT_EQ (trackValue (0, CP::cue1Active + 4), 1.0);
    slot (0).takePendingPosition();
    setMode (0, 2);
    // Re-entering SYNC asks for the fifth cue's frame less the offset. For example, an offset of
    // 1200 would give 5000 - 1200 = 3800.
    EXPECT_EQ (model().getSlotTable().getPosition (0), 5000 - slot (0).getOffset());

    // With the third cue off, leaving SYNC for Cue clears the fifth cue's active flag but keeps
    // its frame at 5000.
    writeTrack (0, CP::cue1Active + 2, 0.0);
    setMode (0, 1);
    EXPECT_EQ (trackValue (0, CP::cue1Active + 4), 0.0);
    EXPECT_EQ (trackValue (0, CP::cue5Frame), 5000.0);
}

TEST_F (PlaybackPane, DeletingACueSelectsTheHighestRemainingOne)
{
    open();
    auto& p = pane();
    setCue (0, 0, 100.0);
    // Clicking cue 1's button activates it, so the deletion below starts from an active button.
    p.cueButtonClicked (&p.getCueButton (0));
    ASSERT_TRUE (p.getCueButton (0).isActive());
    write ("Track0", CP::selectedCue, 0.0);
    p.cueButtonDeleteRequested (&p.getCueButton (0));
    EXPECT_EQ (trackValue (0, CP::cue1Active), 0.0);
    // With no other cue set, the selection stays at 0.
    EXPECT_EQ (trackValue (0, CP::selectedCue), 0.0);
    EXPECT_TRUE (p.getCueButton (0).isActive()); // the pane wrote it and is not told

    setCue (0, 0, 100.0);
    setCue (0, 1, 200.0);
    setCue (0, 2, 300.0);
    write ("Track0", CP::selectedCue, 1.0);
    // Cues 1 to 3 are set with cue 2 selected, and the deletion goes through the cue editor rather
    // than a button.
    p.cueDeleteRequested (&p.getCueEditor());
    EXPECT_EQ (trackValue (0, CP::cue1Active + 1), 0.0);
    EXPECT_EQ (trackValue (0, CP::selectedCue), 2.0);
    EXPECT_TRUE (p.getCueButton (2).isActive());
    EXPECT_FALSE (p.getCueButton (1).isActive());
    // The new selection, cue 3, moves the track to that cue's frame, 300.
    EXPECT_EQ (model().getSlotTable().getPosition (0), 300);
}

TEST_F (PlaybackPane, RewindAndClicksOnTheViewsSeek)
{
    loadAndWait (0, wavs.stereo);
    open();
    auto& p = pane();
    // Transport is switched off before Rewind, which still requests frame 0.
    writeTrack (0, CP::trackTransport, 0.0);
    click (p.getRewindButton());
    EXPECT_TRUE (slot (0).hasPendingPosition());
    EXPECT_EQ (model().getSlotTable().getPosition (0), 0);

    auto& view = p.getDetailView();
    const auto clickView = [&] {
        view.mouseDown (playbackMouse (view, { 100.0f, 50.0f }));
        view.mouseUp (playbackMouse (view, { 100.0f, 50.0f }));
    };
    clickView();
    // A click at column 100 seeks to that column's sample as the detail view maps it.
    EXPECT_EQ (model().getSlotTable().getPosition (0), view.columnToSample (100));

    setMode (0, 2);
    writeTrack (0, CP::cue5Frame, 3000.0);
    runBlock (false);
    const auto offset = slot (0).getOffset();
    ASSERT_NE (offset, 0);
    clickView();
    // In SYNC the same click seeks to the column's sample less the slot's offset.
    EXPECT_EQ (model().getSlotTable().getPosition (0), view.columnToSample (100) - offset);
}

TEST_F (PlaybackPane, ThePdcButtonTogglesThePanelAndListening)
{
    open();
    auto& p = pane();
    setMode (0, 2);
    auto& button = p.getPdcButton();
    // The button's toggle state follows this analysis switch, not whether the panel is open, so
    // the switch is read once and expected to hold through every click.
    const bool pdcSwitch = getParameter ("Analysis", CP::pdcSwitch) != 0.0;
    for (const bool opens : { true, false, true })
    {
        SCOPED_TRACE (opens);
        button.mouseDown (playbackMouse (button, {}));
        button.mouseUp (playbackMouse (button, {}));
        EXPECT_EQ (p.getPdcPanel().isVisible(), opens);
        EXPECT_EQ (p.getPdcPanel().isOpen(), opens);
        // Opening the panel sets the global Listen A + B to 1, and closing it sets it back to 0.
        EXPECT_EQ (getParameter ("Global", CP::listenAPlusB), opens ? 1.0 : 0.0);
        EXPECT_EQ (button.getToggleState(), pdcSwitch);
    }
    // Flipping the switch directly flips the button's toggle state with it.
    write ("Analysis", CP::pdcSwitch, pdcSwitch ? 0.0 : 1.0);
    EXPECT_EQ (button.getToggleState(), ! pdcSwitch);
}

TEST_F (PlaybackPane, TheRestartBannerWaitsForTheHostToStop)
{
    open();
    auto& p = pane();
    auto& banner = p.getRestartBanner();

    // Turning Listen A + B on while the host is stopped shows no banner.
    write ("Global", CP::listenAPlusB, 1.0);
    EXPECT_FALSE (banner.isVisible());

    runBlock (true);
    ASSERT_TRUE (model().isHostPlaying());
    // Turning it off while the host plays raises the prompt and starts the pane's poll.
    write ("Global", CP::listenAPlusB, 0.0);
    EXPECT_TRUE (banner.isVisible());
    EXPECT_TRUE (banner.isPromptActive());
    EXPECT_TRUE (p.isTimerRunning());

    // A poll while the host still plays leaves the banner up.
    p.timerCallback();
    EXPECT_TRUE (banner.isVisible());

    runBlock (false);
    // After a stopped block, the next poll takes the banner down and stops the timer.
    p.timerCallback();
    EXPECT_FALSE (banner.isPromptActive());
    EXPECT_FALSE (banner.isVisible());
    EXPECT_FALSE (p.isTimerRunning());
}

// The banner and its poll answer a change of the switch, and only while they can be seen: an
// editor opened while the host plays was told the switch's value as its listener registered and
// took that for a change, showing the prompt in SYNC (and, hidden at once outside SYNC, polling
// every 41 ms until the host stopped, also behind a hidden window).
TEST_F (PlaybackPane, TheRestartBannerAndItsPollAnswerOnlyAChangeThatCanBeSeen)
{
    // Every combination of the switch value and LATCH or SYNC is opened while the host plays. No
    // editor may show the banner or poll straight after opening.
    for (const double listen : { 0.0, 1.0 })
        for (const int mode : { 0, 2 }) // LATCH, SYNC
        {
            SCOPED_TRACE (testing::Message() << "Listen A + B " << listen << ", mode " << mode);
            setParameter (korvix::trackScopeName (0), CP::trackSync, mode);
            setParameter ("Global", CP::listenAPlusB, listen);
            runBlock (true);
            open();
            auto& p = pane();
            EXPECT_FALSE (p.getRestartBanner().isVisible());
            EXPECT_FALSE (p.isTimerRunning());
            // Closed so that the next combination opens a fresh editor.
            editor.reset();
        }

    open();
    auto& p = pane();
    auto& banner = p.getRestartBanner();
    // The switch is set to 0 before entering SYNC, so that writing 1 afterwards is a real change.
    write ("Global", CP::listenAPlusB, 0.0);
    setMode (0, 2);
    write ("Global", CP::listenAPlusB, 1.0);
    ASSERT_TRUE (banner.isVisible());
    ASSERT_TRUE (p.isTimerRunning());

    // Behind a hidden window the banner waits without polling; shown again it polls.
    root().getWorkspaceController().setAnimationsPaused (true);
    EXPECT_FALSE (p.isTimerRunning());
    root().getWorkspaceController().setAnimationsPaused (false);
    EXPECT_TRUE (p.isTimerRunning());

    // Leaving SYNC takes the banner down, and its poll with it.
    setMode (0, 0);
    // The mode change is given time to reach the pane before the banner and timer are checked.
    pump (100);
    EXPECT_FALSE (banner.isVisible());
    EXPECT_FALSE (p.isTimerRunning());
}

TEST_F (PlaybackPane, ClosingWhileTheBannerWaitsAndAnEventIsQueuedIsClean)
{
    loadAndWait (0, wavs.stereo);
    open();
    // The host plays and the switch changes, so the banner's poll is running when the editor
    // closes.
    runBlock (true);
    write ("Global", CP::listenAPlusB, 1.0);
    ASSERT_TRUE (pane().isTimerRunning());
    // An overview notice for track 0 is broadcast just before closing, so it is still queued when
    // the editor goes.
    samples().broadcast (new korvix::EventSampleManager (korvix::EventSampleManager::overviewChanged, 0));
    editor.reset();
    // The queued notice is delivered after the editor is gone. The test has no check of its own
    // and passes if this completes.
    pump (100);
}

TEST_F (PlaybackPane, ThePlayLineFollowsRealPlayback)
{
    loadAndWait (0, longFile ("three.wav", 3 * 48000));
    open();
    auto& p = pane();
    setMode (0, 0);
    for (int i = 0; i < 100; ++i)
        runBlock (true, 480, i * 480);
    ASSERT_TRUE (model().isReferencePlaying());
    // The editor's timer callback updates the play lines from the model before they are read.
    root().timerCallback (0);
    for (auto* view : { &p.getOverview(), &p.getDetailView() })
        EXPECT_NEAR (view->getPlayColumn(), view->sampleToColumn (48000), 1) << view->isOverview();
}

TEST_F (PlaybackPane, FilesDroppedOnTheDetailViewLoadIntoTheSelectedTrack)
{
    open();
    selectTrack (6);
    // Dropped on the detail view with track 6 selected; the wait then requires track 6's sample
    // info to carry that file's path.
    pane().getDetailView().filesDropped ({ wavs.stereo.getFullPathName() }, 100, 100);
    ASSERT_TRUE (pumpUntil ([&] {
        const auto info = samples().getSampleInfo (6);
        return info != nullptr && info->getPath() == wavs.stereo.getFullPathName();
    }));
}

TEST_F (PlaybackPane, SnapshotsOfEveryModeAtEveryScale)
{
    loadAndWait (0, longFile ("picture.wav", 4 * 48000));
    // Cue 1 at 1 s with a loop to 3.4 s and both loop flags set, so every picture shows a cue, a
    // loop and the loop end's time box.
    setParameter ("Track0", CP::cue1Active, 1.0);
    setParameter ("Track0", CP::cue1Frame, 48000.0);
    // A loop ending above the file-format line.
    setParameter ("Track0", CP::cue1LoopFrame, 3.4 * 48000.0);
    setParameter ("Track0", cueLoopSetIndex, 1.0);
    setParameter ("Track0", CP::cue1Loop, 1.0);
    open();
    for (const auto& s : uiScaleCases)
    {
        // Each scale case's choice is written to global parameter 7 before the four modes are
        // drawn at that scale.
        write ("Global", 7, s.choice);
        for (int mode = 0; mode < 4; ++mode)
        {
            setMode (0, mode);
            pump (50);
            // The snapshot is taken at the ratio of the editor's width to the root component's
            // width.
            const auto image = snapshot (root(), editor->getWidth() / (float) root().getWidth());
            writeSnapshot (image, juce::String ("playback-mode") + juce::String (mode) + "-" + s.name);
            // The waveform is drawn in the detail view's middle.
            const auto detail = pane().getDetailView().getBounds().toFloat() + juce::Point<float> (287.0f, 0.0f);
            // A 40 by 40 square at the centre of the shifted area must show the waveform's colour,
            // checked using the scale case's factor.
            EXPECT_TRUE (areaContains (image, detail.withSizeKeepingCentre (40.0f, 40.0f),
                                       juce::Colour (korvix::WaveformRenderer::waveColour), s.factor, 40));
        }
    }
}

} // namespace korvix::gui
