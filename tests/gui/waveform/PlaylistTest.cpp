// The playlist pane in a real editor on a real model: layout, selection and its highlight,
// clicks, dropped files, row moves with the real mouse, and the editor's pictures.

#include "gui/GuiHarness.h"

#include "core/Constants.h"
#include "tracks/SampleManager.h"
#include "ui/waveform/PlaylistController.h"

namespace korvix::gui
{

namespace playlist_test
{
class Playlist : public EditorFixture
{
protected:
    // The WAV fixtures are made inside the temp folder, which is declared first and so already
    // exists. The editor is opened last, in the body, so that every member is constructed by then,
    // including the fake dialog service the editor's dialogs pick up.
    Playlist() : wavs (temp.folder)
    {
        editor = openEditor();
    }

    // Takes the editor off the desktop before destroying it, because the real-mouse drag test puts
    // it there with showOnDesktop. The editor can be null here because the pictures test resets it
    // between scales.
    ~Playlist() override
    {
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
        editor.reset();
    }

    KorvidanAudioProcessorEditorComponent& root() { return editor->getContent(); }
    korvix::PlaylistController& playlist() { return root().getPlaylistController(); }
    // Track numbers run 0 to 15, with one row per track.
    korvix::FileDrop& row (int track) { return playlist().getRow (track); }
    korvix::SampleManager& samples() { return model().getSampleManager(); }

    // Copies a fixture into the temp folder under a new name and returns the full path. When a
    // file has no title tag, its row shows this name.
    juce::String copyOf (const juce::File& fixture, const juce::String& name)
    {
        const auto file = temp.folder.getChildFile (name);
        fixture.copyFileTo (file);
        return file.getFullPathName();
    }

    // An empty string stands for a track with no sample info, so comparing with "" checks that the
    // track is empty.
    juce::String loadedPath (int track)
    {
        const auto info = samples().getSampleInfo (track);
        return info != nullptr ? info->getPath() : juce::String();
    }

    // Loading finishes later. This waits until the model reports the path, then pumps again so
    // that the row's text update has also arrived before the caller checks it.
    void loadAndWait (int track, const juce::String& path)
    {
        samples().addSample (track, path);
        ASSERT_TRUE (pumpUntil ([&] { return loadedPath (track) == path; }));
        pump (20); // the posted events reach the rows
    }

    // Sends a press and a release at the row's origin. Only the release carries shift, so any
    // different behaviour for shift-clicks has to come from the mouse-up handling.
    void click (int track, bool shift)
    {
        row (track).mouseDown (mouseEventAt (row (track), {}));
        row (track).mouseUp (mouseEventAt (row (track), shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys()));
    }

    // Reads a parameter by its index inside the given track's own scope.
    double trackValue (int track, int index) { return getParameter (korvix::trackScopeName (track), index); }

    // Indices inside a track scope: gain, cue 1's frame position and whether cue 1 is active.
    static constexpr int trackGainIndex = 3, cue1FrameIndex = 10, cue1ActiveIndex = 5;

    // A WAV whose RIFF INFO chunk carries a title tag.
    static juce::File writeTitledWav (const juce::File& file, const juce::String& title)
    {
        juce::StringPairArray metadata;
        // The title goes into the RIFF INFO chunk as INAM. The row shows it in place of the file
        // name.
        metadata.set ("INAM", title);
        // createOutputStream writes onto the end of an existing file, so the old file is deleted
        // first to get a fresh WAV.
        file.deleteFile();
        auto out = file.createOutputStream();
        juce::WavAudioFormat wav;
        // The writer takes ownership of the released stream and writes 48 kHz, 2-channel, 16-bit
        // audio.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.release(), 48000.0, 2, 16, metadata, 0));
        // 4800 frames of silence, which is 0.1 s at 48 kHz.
        juce::AudioBuffer<float> audio (2, 4800);
        audio.clear();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return file;
    }

    TempFolder temp;
    WavFixtures wavs;
    // Filled in by each test with the dialogs it records, and answered with answer(index, result).
    FakeDialogService dialogService; // before the editor, whose dialogs take the current service
    // Null between the reset and the reopen in the pictures test.
    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
};
} // namespace playlist_test

using playlist_test::Playlist;

TEST_F (Playlist, RowsSitInTheGridCellsAndEmptyOnesCarryTheHelp)
{
    auto& grid = playlist().getGrid();
    EXPECT_EQ (grid.getParentComponent(), &root().getPlaylistPane());
    // The grid's 4×4 cells are each 220×23 pixels, which gives the 880×92 size. It is placed 17 px
    // in from the pane's left edge.
    EXPECT_EQ (grid.getBounds(), juce::Rectangle<int> (17, 0, 880, 92));
    EXPECT_EQ (grid.rows, 4);
    EXPECT_EQ (grid.columns, 4);
    EXPECT_TRUE (grid.fillBackground);

    // Tracks fill the grid across and then down: r = i / 4 and c = i % 4. For example, track 5 is
    // at r 1, c 1.
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (i);
        const int r = i / 4, c = i % 4;
        EXPECT_EQ (row (i).getParentComponent(), &root().getPlaylistPane());
        // Each row sits one pixel inside its cell. For track 5 that gives (18+220, 1+23) = (238,
        // 24), with a size of 218×21, the cell size minus 2 in each direction.
        EXPECT_EQ (row (i).getBounds(), juce::Rectangle<int> (18 + 220 * c, 1 + 23 * r, 218, 21));
        EXPECT_EQ (row (i).getText(), "");
        // An empty row is not drawn in the regular style, and it carries the help text as its
        // tooltip.
        EXPECT_FALSE (row (i).isRegularStyle());
        EXPECT_EQ (row (i).getTooltip(), korvix::PlaylistController::helpText);
    }
    EXPECT_TRUE (korvix::PlaylistController::helpText.endsWith ("To select a track without starting playback, use Shift-click."));
}

TEST_F (Playlist, TheSelectedTrackAloneIsHighlighted)
{
    // Global index 4 holds the selected track, counted from 0.
    setParameter (globalSection, 4, 15.0);
    pump (100); // a model change reaches the pane at the next flush
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (row (i).isHighlighted(), i == 15) << i;
        // The selected row's menu button is opaque black. All the other buttons use 0xFF95613A.
        EXPECT_EQ (playlist().getMenuButton (i).findColour (juce::ComboBox::buttonColourId).getARGB(),
                   i == 15 ? 0xFF000000u : 0xFF95613Au)
            << i;
    }

    setParameter (globalSection, 4, 0.0);
    pump (100);
    EXPECT_TRUE (row (0).isHighlighted());
    EXPECT_FALSE (row (15).isHighlighted());
}

TEST_F (Playlist, ClicksSelectAndSwitchStreamsShiftKeepsTheStream)
{
    // Global index 0 is the stream: 0 is A and 1 is B.
    setParameter (globalSection, 4, 2.0);
    setParameter (globalSection, 0, 0.0);
    pump (100);

    // The selected row flips A and B on every click, shift or not.
    const struct
    {
        int track;
        bool shift;
        double selected, ab;
    } steps[] = {
        { 2, false, 2, 1 }, { 2, false, 2, 0 }, { 2, true, 2, 1 }, { 2, true, 2, 0 }, { 5, false, 5, 1 }, // another row: selected, and B
        { 7, true, 7, 1 },                                                                                // shift: selected, the stream stays B
    };
    // Each step starts from the state the step before it left, so the order of the steps matters.
    // Clicking the selected row 2 toggles the stream 1, 0, 1, 0, whether or not shift is held. Row
    // 5 moves the selection and switches to B. A shift-click on 7 while on B leaves the stream at
    // 1.
    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.track) + (s.shift ? " shift" : ""));
        click (s.track, s.shift);
        EXPECT_EQ (getParameter (globalSection, 4), s.selected);
        EXPECT_EQ (getParameter (globalSection, 0), s.ab);
    }

    // On A, a shift-click selects and stays on A, also once the model's reaction has run.
    setParameter (globalSection, 0, 0.0);
    // The pump afterwards lets the model react to the selection change. The stream must still read
    // A after that reaction.
    click (11, true);
    pump (100);
    EXPECT_EQ (getParameter (globalSection, 4), 11.0);
    EXPECT_EQ (getParameter (globalSection, 0), 0.0);
    EXPECT_TRUE (row (11).isHighlighted());

    // Any other change of the selection still switches to B.
    setParameter (globalSection, 4, 12.0);
    // No pump comes before this check, so the switch to B happens as soon as the selection
    // parameter is written.
    EXPECT_EQ (getParameter (globalSection, 0), 1.0);
}

TEST_F (Playlist, WithBTrackResetAnotherRowResetsTheAnalysisTheSelectedOneDoesNot)
{
    auto& analyzer = model().getAnalyzer();
    // Preferences index 4 turns on the reset of the analysis when the selection moves to another
    // row.
    setParameter (preferencesSection, 4, 1.0); // "B Track Reset"
    setParameter (globalSection, 4, 3.0);
    analyzer.setActive (true);
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    // A silent processBlock lets the audio side act on a pending reset request, which clears the
    // pending flag. The call just before the assertion makes sure the test starts with no request
    // pending.
    const auto consumeRequest = [&] {
        audio.clear();
        processor().processBlock (audio, midi);
    };
    consumeRequest();
    ASSERT_FALSE (analyzer.isAnalysisResetPending());

    // Row 3 is already selected, so this click only flips the stream and asks for no reset.
    click (3, false);
    EXPECT_FALSE (analyzer.isAnalysisResetPending());
    click (4, false);
    EXPECT_TRUE (analyzer.isAnalysisResetPending());

    consumeRequest();
    setParameter (preferencesSection, 4, 0.0);
    // The reset preference is off from here on. Any request that writing the selection leaves
    // pending is cleared by the next block, so the shift-click on 6 below is checked from a clear
    // state.
    setParameter (globalSection, 4, 3.0);
    consumeRequest();
    click (6, true);
    EXPECT_FALSE (analyzer.isAnalysisResetPending());
}

TEST_F (Playlist, FilesDroppedOnARowFillTheTracksFromItAndTheRowsNameThem)
{
    const auto titled = writeTitledWav (temp.folder.getChildFile ("titled.wav"), "Night Drive").getFullPathName();
    const auto plain = copyOf (wavs.stereo, "Plain Take.wav");
    const auto third = copyOf (wavs.mono, "third.wav");

    // Three files are dropped at a local point on row 14. They fill tracks from 14 upward, so only
    // 14 and 15 get a file, because the last track is 15.
    row (14).filesDropped ({ titled, plain, third }, 10, 10);
    ASSERT_TRUE (pumpUntil ([&] { return loadedPath (14) == titled && loadedPath (15) == plain; }));
    // Row 14 shows the INAM title written above. Row 15 has no tag, so it shows its file name.
    ASSERT_TRUE (pumpUntil ([&] { return row (14).getText() == "Night Drive" && row (15).getText() == "Plain Take.wav"; }));
    pump (50);
    EXPECT_EQ (samples().getNumSamples(), 2) << "the third file has no track";
    EXPECT_TRUE (row (14).isRegularStyle());
    // A loaded row drops the help tooltip. Empty row 13 keeps it.
    EXPECT_EQ (row (14).getTooltip(), "");
    EXPECT_EQ (row (13).getTooltip(), korvix::PlaylistController::helpText);

    // Removed: the row empties again.
    samples().removeSample (15);
    // Removing the sample takes effect later, so the test waits for the row to become empty.
    ASSERT_TRUE (pumpUntil ([&] { return row (15).getText().isEmpty(); }));
    EXPECT_EQ (row (15).getTooltip(), korvix::PlaylistController::helpText);
    EXPECT_FALSE (row (15).isRegularStyle());
}

TEST_F (Playlist, ADropThatLoadsNothingTakesThePromptAway)
{
    const auto kept = copyOf (wavs.stereo, "kept.wav");
    loadAndWait (3, kept);

    // A file that cannot be loaded: a notice, and the track keeps its file.
    row (3).fileDragEnter ({ wavs.corrupt.getFullPathName() }, 5, 5);
    row (3).filesDropped ({ wavs.corrupt.getFullPathName() }, 5, 5);
    pump (50);
    // A file that cannot be read produces exactly one notice.
    ASSERT_EQ (dialogService.entries.size(), 1u);
    EXPECT_EQ (dialogService.entries[0].request.title, "Korvidan cannot load this file.");
    EXPECT_EQ (row (3).getText(), "kept.wav");

    // Several files on a loaded track wait for an answer; cancelled, nothing loads.
    const auto other = copyOf (wavs.mono, "other.wav");
    row (3).fileDragEnter ({ other, other }, 5, 5);
    row (3).filesDropped ({ other, other }, 5, 5);
    // Dropping several files on a track that already holds a file asks a question before anything
    // is loaded. The row still shows the old name at this point.
    ASSERT_EQ (dialogService.entries.size(), 2u);
    EXPECT_EQ (row (3).getText(), "kept.wav");
    // This answers the second recorded dialog with result 0, which counts as cancelled.
    dialogService.answer (1, 0);
    pump (50);
    EXPECT_EQ (loadedPath (3), kept);
    EXPECT_EQ (row (3).getText(), "kept.wav");
}

TEST_F (Playlist, AMissingFileIsNamedInItalics)
{
    // The path is in a folder that does not exist. The track still takes the path, and its row
    // shows the file name.
    samples().addSample (4, temp.folder.getChildFile ("gone/Lost Mix.wav").getFullPathName());
    ASSERT_TRUE (pumpUntil ([&] { return row (4).getText() == "Lost Mix.wav"; }));
    EXPECT_FALSE (row (4).isRegularStyle());
    // The tooltip is empty, not the help text, because the track has a file even though the file
    // is missing.
    EXPECT_EQ (row (4).getTooltip(), "");
}

TEST_F (Playlist, ARowDraggedWithTheMouseMovesTheFileAndItsSettings)
{
    RealMouse mouse;
    // The test is skipped where no real pointer can be driven.
    if (! mouse.isAvailable())
        GTEST_SKIP() << "no XTest on this display";

    const auto file = copyOf (wavs.stereo, "moving.wav");
    loadAndWait (2, file);
    // Tracks 2 and 8 get different settings, so the checks can show whether they are moved,
    // swapped or reset. Selection 5 checks that the drag leaves the selection alone.
    setParameter (korvix::trackScopeName (2), trackGainIndex, -4.5);
    setParameter (korvix::trackScopeName (2), cue1ActiveIndex, 1.0);
    setParameter (korvix::trackScopeName (2), cue1FrameIndex, 12345.0);
    setParameter (korvix::trackScopeName (8), trackGainIndex, 2.0);
    setParameter (globalSection, 4, 5.0);
    pump (100);

    // The editor has to be on the desktop for real mouse events to reach it. The destructor takes
    // it off again.
    showOnDesktop (*editor);
    // Points to the same spot (80, 10) in both rows. The helper waits for the hover and the
    // button-down, then moves in 20 steps so the pointer passes the drag threshold and a
    // drag-and-drop starts. Step 10, for example, is halfway between the two points.
    const auto drag = [&] (int from, int to) {
        const auto start = row (from).localPointToGlobal (juce::Point<int> (80, 10));
        const auto end = row (to).localPointToGlobal (juce::Point<int> (80, 10));
        mouse.moveTo (start);
        ASSERT_TRUE (pumpUntil ([&] { return row (from).isMouseOver(); }, 2000));
        mouse.press();
        ASSERT_TRUE (pumpUntil ([&] { return row (from).isMouseButtonDown(); }, 2000));
        for (int step = 1; step <= 20; ++step)
            mouse.moveTo (start + (end - start) * step / 20);
        ASSERT_TRUE (pumpUntil ([&] { return root().isDragAndDropActive(); }, 2000));
        mouse.release();
        // The result of this wait is not asserted. It only lets the drag end before the checks
        // that follow.
        pumpUntil ([&] { return ! root().isDragAndDropActive(); }, 2000);
        pump (50);
    };

    drag (2, 8);
    // The file and the row text reach track 8 later.
    ASSERT_TRUE (pumpUntil ([&] { return loadedPath (8) == file && row (8).getText() == "moving.wav"; }));
    EXPECT_EQ (loadedPath (2), "");
    EXPECT_EQ (row (2).getText(), "");
    EXPECT_EQ (trackValue (8, trackGainIndex), -4.5);
    EXPECT_EQ (trackValue (8, cue1ActiveIndex), 1.0);
    EXPECT_EQ (trackValue (8, cue1FrameIndex), 12345.0);
    // Track 2 now holds track 8's old gain, so the settings were swapped, not reset.
    EXPECT_EQ (trackValue (2, trackGainIndex), 2.0) << "the scopes are swapped";
    EXPECT_EQ (getParameter (globalSection, 4), 5.0);

    // An empty row dragged onto a loaded one changes nothing.
    drag (2, 8);
    pump (100);
    EXPECT_EQ (loadedPath (8), file);
    EXPECT_EQ (trackValue (8, trackGainIndex), -4.5);
    EXPECT_EQ (trackValue (2, trackGainIndex), 2.0);
    EXPECT_EQ (getParameter (globalSection, 4), 5.0);
    EXPECT_EQ (row (8).getText(), "moving.wav");
}

TEST_F (Playlist, MenuButtonsSitAtTheRowsEndsWithTheirCommands)
{
    struct Entry
    {
        juce::String text;
        int id;
        bool separator;
        // The defaulted == lets the whole item list be compared in a single check.
        bool operator== (const Entry&) const = default;
    };
    // IDs 1 to 5 in menu order, with separators between the groups.
    const std::vector<Entry> expected {
        { "Load Audio File...", 1, false },
        { "Show In Explorer...", 2, false },
        { "", 0, true },
        { "Remove Audio File", 3, false },
        { "", 0, true },
        { "Clear Track Settings", 4, false },
        { "", 0, true },
        { "Organise Tracks", 5, false },
    };

    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (i);
        auto& button = playlist().getMenuButton (i);
        const int r = i / 4, c = i % 4;
        EXPECT_EQ (button.getParentComponent(), &root().getPlaylistPane());
        // The 12-pixel button sits inside the right end of its row: the row spans x 18 to 236 in
        // column 0, and the button spans x 219 to 231.
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (219 + 220 * c, 1 + 23 * r, 12, 21));
        EXPECT_NE (dynamic_cast<korvix::Korvidan_TrackMenuLookAndFeel*> (&button.getLookAndFeel()), nullptr);
        // The button is not tied to any parameter.
        EXPECT_FALSE (button.getBinding().isBound());

        std::vector<Entry> items;
        // Walks the top level of the menu in order, separators included.
        for (juce::PopupMenu::MenuItemIterator it (*button.getRootMenu()); it.next();)
            items.push_back ({ it.getItem().text, it.getItem().itemID, it.getItem().isSeparator });
        EXPECT_EQ (items, expected);
    }

    const auto& look = playlist().getMenuButton (0).getLookAndFeel();
    // Highlighted items get white at low alpha. The text colour is 0xFFAEB7CA with its brightness
    // multiplied by 1.1.
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0x1AFFFFFFu);
    EXPECT_EQ (look.findColour (juce::PopupMenu::textColourId).getARGB(),
               juce::Colour (0xFFAEB7CA).withMultipliedBrightness (1.1f).getARGB());
}

// "Show In Explorer..." and "Remove Audio File" need a file; the other commands do not.
TEST_F (Playlist, AnEmptyRowsMenuOffersOnlyWhatItCanDo)
{
    const auto file = copyOf (wavs.stereo, "shown.wav");
    // Collects the IDs of the enabled items and leaves out separators.
    auto enabledItems = [&] (int track) {
        std::vector<int> ids;
        for (juce::PopupMenu::MenuItemIterator it (*playlist().getMenuButton (track).getRootMenu()); it.next();)
            if (! it.getItem().isSeparator && it.getItem().isEnabled)
                ids.push_back (it.getItem().itemID);
        return ids;
    };
    const std::vector<int> all { 1, 2, 3, 4, 5 }, empty { 1, 4, 5 };

    EXPECT_EQ (enabledItems (2), empty);
    loadAndWait (2, file);
    EXPECT_EQ (enabledItems (2), all);
    EXPECT_EQ (enabledItems (3), empty);

    // The menu the dialog service shows carries the same states.
    playlist().getMenuButton (3).showPopup();
    ASSERT_FALSE (dialogService.entries.empty());
    std::vector<int> shown;
    for (juce::PopupMenu::MenuItemIterator it (dialogService.entries.back().request.menu); it.next();)
        if (! it.getItem().isSeparator && it.getItem().isEnabled)
            shown.push_back (it.getItem().itemID);
    EXPECT_EQ (shown, empty);
    // Closes the menu with result 0, so no command runs.
    dialogService.answer (dialogService.entries.size() - 1, 0);

    playlist().getMenuButton (2).handleMenuResult (korvix::PlaylistController::removeItem);
    // The removal takes effect later, so the test waits for the menu states to go back to those of
    // an empty track.
    ASSERT_TRUE (pumpUntil ([&] { return enabledItems (2) == empty; }));
}

TEST_F (Playlist, TheMenuOpensThroughTheDialogServiceAndItsCommandRuns)
{
    auto& button = playlist().getMenuButton (4);
    setParameter (korvix::trackScopeName (4), trackGainIndex, -3.0);

    button.showPopup();
    ASSERT_EQ (dialogService.entries.size(), 1u);
    const auto& request = dialogService.entries[0].request;
    EXPECT_EQ (request.kind, korvix::DialogRequest::Kind::menu);
    EXPECT_EQ (request.target.getComponent(), &button);
    // The menu in the request has as many items as the button's own root menu.
    EXPECT_EQ (request.menu.getNumItems(), button.getRootMenu()->getNumItems());

    // "Clear Track Settings"
    dialogService.answer (0, korvix::PlaylistController::clearItem);
    EXPECT_EQ (trackValue (4, trackGainIndex), 0.0);
    // The button goes back to no chosen item, so picking the same command again will still be
    // treated as a choice.
    EXPECT_EQ (button.getSelectedId(), 0);

    // Dismissed: nothing.
    setParameter (korvix::trackScopeName (4), trackGainIndex, -3.0);
    button.showPopup();
    dialogService.answer (1, 0);
    EXPECT_EQ (trackValue (4, trackGainIndex), -3.0);
    EXPECT_EQ (button.getSelectedId(), 0);
}

TEST_F (Playlist, LoadOpensAChooserOfSeveralFilesStartingAtTheTracksFile)
{
    // Runs the load command and returns the index of the chooser request this records.
    auto choose = [&] (int track) {
        playlist().getMenuButton (track).handleMenuResult (korvix::PlaylistController::loadItem);
        EXPECT_EQ (playlist().getMenuButton (track).getSelectedId(), 0);
        return dialogService.entries.size() - 1;
    };
    // Before any file was loaded an empty track starts in the user's music folder.
    auto index = choose (6);
    // No file has been loaded yet, so the chooser starts in the user's music folder.
    EXPECT_EQ (dialogService.entries[index].request.initialFile, juce::File::getSpecialLocation (juce::File::userMusicDirectory));
    dialogService.answer (index, 0);

    const auto loaded = copyOf (wavs.mono, "loaded.wav");
    loadAndWait (3, loaded);

    index = choose (3);
    {
        const auto& request = dialogService.entries[index].request;
        EXPECT_EQ (request.kind, korvix::DialogRequest::Kind::openFile);
        EXPECT_EQ (request.title, "Load Audio File");
        EXPECT_EQ (request.filePatterns, "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3;*.m4a");
        EXPECT_TRUE (request.severalFiles);
        // For a track that already holds a file, the chooser starts at that file.
        EXPECT_EQ (request.initialFile, juce::File (loaded));
    }
    dialogService.answer (index, 0); // cancelled
    pump (50);
    EXPECT_EQ (loadedPath (3), loaded);

    index = choose (6);
    // After a load, an empty track's chooser starts in the folder of the file loaded last.
    EXPECT_EQ (dialogService.entries[index].request.initialFile, temp.folder) << "an empty track starts at the last file's folder";
    const auto a = copyOf (wavs.stereo, "a.wav"), b = copyOf (wavs.stereo, "b.wav");
    korvix::DialogAnswer answer;
    // Result 1 marks the chooser as accepted. files holds every chosen file, and file holds the
    // first one.
    answer.result = 1;
    answer.files = { juce::File (a), juce::File (b) };
    answer.file = answer.files.getFirst();
    dialogService.answer (index, answer);
    // Two chosen files fill track 6 and the track after it.
    EXPECT_TRUE (pumpUntil ([&] { return loadedPath (6) == a && loadedPath (7) == b; }));
    EXPECT_TRUE (pumpUntil ([&] { return row (7).getText() == "b.wav"; }));
}

TEST_F (Playlist, RemoveAndClearRestoreTheTracksDefaults)
{
    const auto file = copyOf (wavs.stereo, "kept.wav");
    loadAndWait (2, file);
    const auto dirty = [&] (int track) {
        setParameter (korvix::trackScopeName (track), trackGainIndex, -6.0);
        setParameter (korvix::trackScopeName (track), cue1FrameIndex, 4410.0);
    };
    const auto command = [&] (int track, int item) {
        playlist().getMenuButton (track).handleMenuResult (item);
        EXPECT_EQ (playlist().getMenuButton (track).getSelectedId(), 0);
    };

    // Sets a non-default gain and cue 1 frame before each command, so each command's reset can be
    // seen.
    dirty (2);
    command (2, korvix::PlaylistController::clearItem);
    EXPECT_EQ (trackValue (2, trackGainIndex), 0.0);
    EXPECT_EQ (trackValue (2, cue1FrameIndex), 0.0);
    // Clearing resets only the settings.
    EXPECT_EQ (loadedPath (2), file) << "the file stays";

    dirty (2);
    command (2, korvix::PlaylistController::removeItem);
    // Removing empties the track and also resets its settings.
    EXPECT_EQ (loadedPath (2), "");
    EXPECT_EQ (trackValue (2, trackGainIndex), 0.0);
    ASSERT_TRUE (pumpUntil ([&] { return row (2).getText().isEmpty(); }));

    // An empty track still gets its defaults back.
    dirty (9);
    // Track 9 never held a file.
    command (9, korvix::PlaylistController::removeItem);
    EXPECT_EQ (trackValue (9, trackGainIndex), 0.0);
    EXPECT_EQ (trackValue (9, cue1FrameIndex), 0.0);
}

TEST_F (Playlist, OrganisePacksTheLoadedTracksWithTheirSettings)
{
    setParameter (globalSection, 4, 15.0);

    // Nothing loaded: nothing moves.
    setParameter (korvix::trackScopeName (3), trackGainIndex, -2.0);
    // Organising with no tracks loaded must leave the settings of every track where they are.
    playlist().getMenuButton (0).handleMenuResult (korvix::PlaylistController::organiseItem);
    EXPECT_EQ (trackValue (3, trackGainIndex), -2.0);
    setParameter (korvix::trackScopeName (3), trackGainIndex, 0.0);

    // Tracks 2, 5 and 16 as shown.
    const int from[] = { 1, 4, 15 };
    juce::String files[3];
    for (int k = 0; k < 3; ++k)
    {
        files[k] = copyOf (wavs.stereo, "take" + juce::String (k + 1) + ".wav");
        loadAndWait (from[k], files[k]);
        setParameter (korvix::trackScopeName (from[k]), trackGainIndex, -1.0 - k);
        setParameter (korvix::trackScopeName (from[k]), cue1FrameIndex, 1000.0 * (k + 1));
    }

    // The command works from any row's menu. Here it runs from row 9's.
    playlist().getMenuButton (9).handleMenuResult (korvix::PlaylistController::organiseItem);
    EXPECT_EQ (playlist().getMenuButton (9).getSelectedId(), 0);
    // The loaded tracks are packed to 0, 1 and 2 in their old order, and their settings move with
    // them.
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_EQ (loadedPath (k), files[k]);
        EXPECT_EQ (trackValue (k, trackGainIndex), -1.0 - k);
        EXPECT_EQ (trackValue (k, cue1FrameIndex), 1000.0 * (k + 1));
    }
    // Track 1 now holds take2, so only 4 and 15 are left empty, with default settings.
    for (const int emptied : { 4, 15 })
    {
        EXPECT_EQ (loadedPath (emptied), "");
        EXPECT_EQ (trackValue (emptied, trackGainIndex), 0.0);
        EXPECT_EQ (trackValue (emptied, cue1FrameIndex), 0.0);
    }
    EXPECT_EQ (samples().getNumSamples(), 3);
    // The selection stays at 15 even though the file that was there has moved to track 2.
    EXPECT_EQ (getParameter (globalSection, 4), 15.0);
    EXPECT_TRUE (pumpUntil ([&] { return row (2).getText() == "take3.wav" && row (15).getText().isEmpty(); }));
}

TEST_F (Playlist, RevealStartsTheFileManagerWithoutAShellAndOnlyForAnExistingFile)
{
    // Records the programs that would be launched.
    LauncherRecorder launcher;
    // The folder name contains shell command-substitution text. The checks at the end show it was
    // passed as a single argument and was never run.
    const auto folder = temp.folder.getChildFile ("$(touch pwned)");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("mix.wav");
    ASSERT_TRUE (wavs.stereo.copyFileTo (file));
    loadAndWait (0, file.getFullPathName());

    // A track whose file became a folder, and a missing file.
    const auto becameFolder = copyOf (wavs.stereo, "folder.wav");
    loadAndWait (1, becameFolder);
    // Track 1's path now names a folder, not a file.
    ASSERT_TRUE (juce::File (becameFolder).deleteFile());
    ASSERT_TRUE (juce::File (becameFolder).createDirectory());
    samples().addSample (2, temp.folder.getChildFile ("gone/missing.wav").getFullPathName());
    // The file is missing, so the test waits on the model's sample info rather than the row text.
    ASSERT_TRUE (pumpUntil ([&] { return samples().getSampleInfo (2) != nullptr; }));

    // Of these four tracks, only 0 has an existing file. 1 now names a folder, 2 is missing, and 3
    // is empty.
    for (const int track : { 0, 1, 2, 3 })
    {
        playlist().getMenuButton (track).handleMenuResult (korvix::PlaylistController::revealItem);
        EXPECT_EQ (playlist().getMenuButton (track).getSelectedId(), 0);
    }
    pump (100);

    const std::vector<std::string> expected { "xdg-open", folder.getFullPathName().toStdString() };
    // There is exactly one launch: xdg-open with track 0's folder as a single argument.
    EXPECT_EQ (launcher.launches, (std::vector<std::vector<std::string>> { expected }));
    // No file named pwned may exist, either in the temp folder or in the working directory.
    EXPECT_TRUE (temp.folder.findChildFiles (juce::File::findFilesAndDirectories, true, "pwned").isEmpty());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

TEST_F (Playlist, PicturesAtEveryScaleShowLoadedMissingAndEmptyRows)
{
    const auto titled = writeTitledWav (temp.folder.getChildFile ("titled.wav"), "Night Drive").getFullPathName();
    loadAndWait (0, titled);
    // A long name, a non-ASCII name and a missing file test how the rows draw such names.
    loadAndWait (1, copyOf (wavs.stereo, "A rather long name of a reference mixdown, final version 12.wav"));
    loadAndWait (5, copyOf (wavs.mono, juce::String::fromUTF8 ("\xce\x9d\xcf\x8d\xcf\x87\xcf\x84\xce\xb1.wav")));
    samples().addSample (6, temp.folder.getChildFile ("gone/Lost Mix.wav").getFullPathName());
    ASSERT_TRUE (pumpUntil ([&] { return row (6).getText() == "Lost Mix.wav"; }));
    setParameter (globalSection, 4, 5.0);
    // The editor is closed so that each scale below opens a fresh editor, with the scale choice
    // already set.
    editor.reset();

    const auto& scales = korvix::gui::uiScaleCases;
    for (const auto& c : scales)
    {
        SCOPED_TRACE (c.name);
        // Global index 7 holds the UI scale choice.
        setParameter (globalSection, 7, c.choice);
        editor = openEditor();
        pump (100);
        const auto image = snapshot (*editor);
        // Each picture is written to disk under the scale's name.
        writeSnapshot (image, juce::String ("playlist-") + c.name);

        // In the root: the pane at (287, 620), the grid 17 px in, rows one pixel inside their cells.
        const auto at = [&] (float x, float y) { return probe (image, { 287.0f + x, 620.0f + y }, c.factor); };
        // Selected track 5 is at r 1, c 1. Its row is sampled 4 px in and 10 px down.
        EXPECT_EQ (at (18 + 220 * 1 + 4, 1 + 23 * 1 + 10), juce::Colour (0xFFD18952)) << "the selected row";
        EXPECT_EQ (at (18 + 4, 1 + 10), juce::Colour (0xFF25252B)) << "a row that is not selected";
        // Row 0 and row 5 are compared over a 150×21 band starting 40 px into each row. Row 0's
        // band must contain 0xFF95613A, and selected row 5's band must contain black.
        EXPECT_TRUE (areaContains (image, { 287.0f + 18 + 40, 620.0f + 1, 150, 21 }, juce::Colour (0xFF95613A), c.factor, 6));
        EXPECT_TRUE (areaContains (image, { 287.0f + 238 + 40, 620.0f + 24, 150, 21 }, juce::Colours::black, c.factor, 6));
        // x 100 at r 3 falls in track 12, which is empty.
        EXPECT_EQ (at (100, 3 * 23 + 10), juce::Colour (0xFF25252B)) << "an empty row";
    }
}

} // namespace korvix::gui
