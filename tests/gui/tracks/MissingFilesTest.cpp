/*
 * Tests the missing-files finder opened through PresetController's locate-missing item, from its
 * layout to searching, locating by hand, and closing with Finish, Skip All, Remove Missing Files
 * or Escape. Missing files are made with addSample on paths that do not exist, which keeps a
 * record whose path pathOf still returns while ready stays false. dialog() is null whenever no
 * finder is open, and finder() dereferences it, so it may only be called while one is open. The
 * finder owns the background search, the report rows and the located map that closing applies to
 * the tracks. Other tests cover editor teardown mid-search, cancelling inside a symlink farm,
 * rewriting a saved preset, and the timer-driven check.
 */
#include "gui/PresetStripFixture.h"

#include "common/LinkFarm.h"
#include "core/FolderWalker.h"
#include "tracks/MissingFilesDialog.h"

#include <unistd.h>

#include <chrono>

namespace juce
{
// Declared here so the cancel test can dispatch one system-queue message at a time and time each
// dispatch.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace missing_files_test
{
using namespace korvix::gui;
using korvix::DialogRequest;
using korvix::PresetController;

class MissingFiles : public PresetStripFixture
{
protected:
    // Tracks holding files that are not there (missing-file records), track -> path.
    void loadMissing (const std::map<int, juce::String>& files)
    {
        for (const auto& [track, path] : files)
            model().getSampleManager().addSample (track, path);
    }

    korvix::MissingFilesDialog* dialog() { return controller().getMissingFilesDialog(); }
    korvix::SampleFinder& finder() { return dialog()->getFinder(); }

    // "Search In Folder" on the folder, to the end of the search.
    void searchIn (const juce::File& folder)
    {
        // The folder chooser goes through the dialog service, so the answer supplies the folder.
        finder().searchInFolder();
        ASSERT_EQ (last().request.kind, DialogRequest::Kind::chooseFolder);
        EXPECT_EQ (last().request.title, "Select folder to search");
        answerLastWithFile (folder);
        pump (60);
        // Waits up to 10000 for the search to stop, then runs the finder's timer callback directly
        // so the report reflects the final state.
        ASSERT_TRUE (pumpUntil ([&] { return ! finder().getSearch().getState().running; }, 10000));
        finder().timerCallback();
    }

    void click (const juce::String& button)
    {
        finder().getButton (button).triggerClick();
        // The dialog is deleted asynchronously after a closing button, so this waits for the
        // controller to report none.
        ASSERT_TRUE (pumpUntil ([&] { return dialog() == nullptr; }));
    }

    juce::String pathOf (int track)
    {
        const auto info = model().getSampleManager().getSampleInfo (track);
        return info != nullptr ? info->getPath() : juce::String();
    }

    bool ready (int track) { return model().getSampleManager().isSampleReady (track); }

    // Creates any subfolders in the relative path and copies the half-second fixture there.
    juce::File copyWav (const juce::String& relative)
    {
        const auto file = temp.folder.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        wavs.halfSecond.copyFileTo (file);
        return file;
    }
};

TEST_F (MissingFiles, SevenFilesGiveATallFinderWithAScrollingReport)
{
    open();
    std::map<int, juce::String> gone;
    // All seven records share the gone folder, so each row shows that folder and its own file
    // name.
    for (int t = 0; t < 7; ++t)
        gone[t] = temp.folder.getChildFile ("gone/take" + juce::String (t) + ".wav").getFullPathName();
    loadMissing (gone);

    choose (PresetController::locateMissingItem);
    ASSERT_NE (dialog(), nullptr);
    EXPECT_EQ (dialog()->getWindow().getName(), "Korvidan: 7 file(s) could not be found");
    EXPECT_EQ (finder().getHeight(), 555);
    EXPECT_EQ (finder().getWidth(), 1010);
    EXPECT_TRUE (finder().getViewport().canScrollVertically());
    EXPECT_EQ (finder().getButton ("Finish").getBounds(), juce::Rectangle<int> (890, 10, 100, 25));
    EXPECT_EQ (finder().getButton ("Skip All").getX(), 770);
    EXPECT_EQ (finder().getButton ("Remove Missing Files").getX(), 590);

    const auto& rows = finder().getReport().getRows();
    ASSERT_EQ (rows.size(), 7u);
    EXPECT_EQ (rows[2].folder->getText(), temp.folder.getChildFile ("gone").getFullPathName());
    EXPECT_EQ (rows[2].file->getText(), "take2.wav");
    // Remove stays hidden until a row has a located file.
    EXPECT_FALSE (rows[2].remove->isVisible());
    // Row 1's locate button sits 34 below row 0's, whose y is 85.
    EXPECT_EQ (rows[1].locate->getBounds(), juce::Rectangle<int> (920, 85 + 34, 65, 20));

    const auto image = snapshot (finder());
    writeSnapshot (image, "missing-files-finder");
    EXPECT_EQ (probe (image, { 600, 45 + 5 }), juce::Colour (0xFF969696));
    EXPECT_EQ (probe (image, { 600, 45 + 85 + 5 }), juce::Colour (0xFF6B6B6B));

    // "Skip All" locates and removes nothing.
    click ("Skip All");
    pump (20);
    for (const auto& [track, path] : gone)
        EXPECT_EQ (pathOf (track), path);
}

TEST_F (MissingFiles, SearchMatchesExactNamesStopsAtTheLastAndFinishReloads)
{
    open();
    const auto folder = temp.folder.getChildFile ("search");
    // Song.wav differs from the wanted song.wav only in case and is not matched, so deep/song.wav
    // is. The Windows-style path for track 4 still matches take.wav by its file name.
    copyWav ("search/Song.wav");
    const auto song = copyWav ("search/deep/song.wav");
    const auto take = copyWav ("search/take.wav");
    // Forty extra files make the stop point observable in the examined count.
    for (int i = 0; i < 40; ++i)
        copyWav ("search/more/other" + juce::String (i) + ".wav");
    // A link back to the searched folder: the search still ends.
    ASSERT_EQ (symlink (folder.getFullPathName().toRawUTF8(), folder.getChildFile ("deep/loop").getFullPathName().toRawUTF8()), 0);
    loadMissing ({ { 0, "/old/place/song.wav" }, { 4, "C:\\Mixes\\take.wav" } });

    choose (PresetController::locateMissingItem);
    ASSERT_NE (dialog(), nullptr);
    searchIn (folder);

    const auto located = finder().getLocated().copy();
    EXPECT_EQ (located, (std::map<int, juce::String> { { 0, song.getFullPathName() }, { 4, take.getFullPathName() } }));

    // It stopped at the file that completed the list, in walking order.
    int position = 0, last = 0;
    // Re-walks the folder in the same order to find the position of whichever match came later.
    korvix::FolderWalker walker (folder);
    while (walker.next())
    {
        ++position;
        if (walker.getFile() == song || walker.getFile() == take)
            last = position;
    }
    EXPECT_EQ (finder().getSearch().getFilesExamined(), last);
    EXPECT_EQ (finder().getReport().getRows()[0].replacement->getText(), song.getFullPathName());
    EXPECT_TRUE (finder().getReport().getRows()[0].remove->isVisible());

    click ("Finish");
    EXPECT_TRUE (pumpUntil ([&] { return ready (0) && ready (4); }));
    EXPECT_EQ (pathOf (0), song.getFullPathName());
    EXPECT_EQ (pathOf (4), take.getFullPathName());
}

TEST_F (MissingFiles, HandLocatingKeepsTheSearchResultUntilRemovedAndEscapeKeepsWhatWasLocated)
{
    open();
    const auto found = copyWav ("found/a.wav");
    const auto byHand = copyWav ("elsewhere/other.wav");
    loadMissing ({ { 2, "/gone/a.wav" }, { 3, "/gone/b.wav" } });
    choose (PresetController::locateMissingItem);
    searchIn (temp.folder.getChildFile ("found"));
    // The search located a.wav for track 2.
    ASSERT_EQ (finder().getLocated().find (2), found.getFullPathName());

    auto& report = finder().getReport();
    // Locating by hand on a track the search already filled leaves the search's file in place
    // until Remove is clicked.
    report.locateFile (2);
    ASSERT_EQ (last().request.kind, DialogRequest::Kind::openFile);
    EXPECT_EQ (last().request.title, "Locate missing file");
    answerLastWithFile (byHand);
    EXPECT_EQ (finder().getLocated().find (2), found.getFullPathName()) << "the search's file stays";

    report.getRows()[0].remove->triggerClick();
    pump (20);
    EXPECT_EQ (finder().getLocated().find (2), std::nullopt);
    report.locateFile (2);
    answerLastWithFile (byHand);
    EXPECT_EQ (finder().getLocated().find (2), byHand.getFullPathName());

    // Cancelling a search keeps what was found.
    finder().getSearch().cancel();
    EXPECT_EQ (finder().getLocated().size(), 1u);

    // Escape closes the dialog but still applies what was located: track 2 loads the hand-picked
    // file and track 3 stays missing.
    static_cast<juce::Component&> (dialog()->getWindow()).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpUntil ([&] { return dialog() == nullptr; }));
    EXPECT_TRUE (pumpUntil ([&] { return ready (2); }));
    EXPECT_EQ (pathOf (2), byHand.getFullPathName());
    EXPECT_EQ (pathOf (3), "/gone/b.wav");
}

TEST_F (MissingFiles, RemoveMissingFilesRemovesTheirTracks)
{
    open();
    loadAndWait (0, wavs.stereo);
    loadMissing ({ { 5, "/gone/x.wav" }, { 9, "/gone/y.wav" } });
    choose (PresetController::locateMissingItem);
    // Only tracks 5 and 9 are dropped. The loaded track 0 stays ready, leaving one sample.
    click ("Remove Missing Files");
    pump (20);
    EXPECT_EQ (model().getSampleManager().getNumSamples(), 1);
    EXPECT_TRUE (ready (0));

    // Nothing missing: no dialog.
    choose (PresetController::locateMissingItem);
    EXPECT_EQ (dialog(), nullptr);
}

TEST_F (MissingFiles, ClosingTheEditorDuringASearchAppliesNothing)
{
    open();
    // 400 files walked before the wav in zz keep the search running when the editor is destroyed,
    // so nothing gets applied.
    for (int i = 0; i < 400; ++i)
        temp.folder.getChildFile ("big/f" + juce::String (i) + ".txt").create();
    copyWav ("big/zz/a.wav");
    loadMissing ({ { 1, "/gone/a.wav" }, { 2, "/gone/never.wav" } });
    choose (PresetController::locateMissingItem);
    finder().searchInFolder();
    answerLastWithFile (temp.folder.getChildFile ("big"));

    editor.reset();
    pump (100);
    EXPECT_EQ (pathOf (1), "/gone/a.wav");
    EXPECT_FALSE (model().getSampleManager().hasMissingFileDialog()) << "the hook goes with the editor";
}

// Forty levels of empty folders, each with two links to the next (2^40 link paths): a Cancel
// ends the search at once, and the dialog closes at once, its thread ending on its own.
TEST_F (MissingFiles, ACancelInFortyLevelsOfEmptyFoldersClosesTheDialogAtOnce)
{
    using Clock = std::chrono::steady_clock;
    open();
    const auto farm = temp.folder.getChildFile ("farm");
    ASSERT_TRUE (farm.createDirectory());
    const auto start = korvix::test::makeLinkFarm (farm, 40);
    ASSERT_NE (start, juce::File());
    loadMissing ({ { 1, "/gone/a.wav" } });
    choose (PresetController::locateMissingItem);
    ASSERT_NE (dialog(), nullptr);

    finder().searchInFolder();
    answerLastWithFile (start);
    pump (20);

    // Cancel Search comes before Escape, so the close only has to deal with a search already told
    // to stop.
    finder().getButton ("Cancel Search").triggerClick();

    // The message thread's share of closing: the key, then the posted message that deletes the
    // dialog (other messages, paints among them, are not the dialog's).
    auto before = Clock::now();
    static_cast<juce::Component&> (dialog()->getWindow()).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    auto closing = Clock::now() - before;
    // Dispatches single messages for up to five seconds and adds only the dispatch after which the
    // dialog is gone, plus the key handling above, to closing.
    for (const auto end = Clock::now() + std::chrono::seconds (5); dialog() != nullptr && Clock::now() < end;)
    {
        before = Clock::now();
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
        else if (dialog() == nullptr)
            closing += Clock::now() - before;
    }
    ASSERT_EQ (dialog(), nullptr);
    EXPECT_LT (closing, std::chrono::milliseconds (100));
    // The search thread ends by itself within 5000 after the dialog is gone.
    EXPECT_TRUE (pumpUntil ([] { return korvix::SearchTask::getNumThreads() == 0; }, 5000));
    EXPECT_EQ (pathOf (1), "/gone/a.wav");
}

TEST_F (MissingFiles, APresetNamingAMovedFileIsCorrectedOnDisk)
{
    open();
    const auto original = copyWav ("before/song.wav");
    loadAndWait (6, original);
    // Writes Moved.kvd, whose SampleManager element records track 6's path.
    saveAs (temp.folder.getChildFile ("Moved"));
    const auto preset = temp.folder.getChildFile ("Moved.kvd");
    const auto moved = temp.folder.getChildFile ("after/song.wav");
    ASSERT_TRUE (moved.getParentDirectory().createDirectory());
    ASSERT_TRUE (original.moveFileTo (moved));
    choose (PresetController::newPresetItem);
    // Answers the question that the new-preset item raises.
    answerLast (1);

    choose (PresetController::openPresetItem);
    answerLastWithFile (preset);
    ASSERT_NE (dialog(), nullptr);
    // Opening the preset restores the old path as a missing record and opens the finder.
    EXPECT_EQ (pathOf (6), original.getFullPathName()) << "restored first, as missing";
    finder().getReport().locateFile (6);
    answerLastWithFile (moved);
    click ("Finish");

    EXPECT_TRUE (pumpUntil ([&] { return ready (6); }));
    EXPECT_EQ (pathOf (6), moved.getFullPathName());
    const auto document = juce::parseXML (preset);
    ASSERT_NE (document, nullptr);
    // Finish also rewrites the path attribute in the preset file on disk.
    EXPECT_EQ (document->getChildByName ("SampleManager")->getChildElement (0)->getStringAttribute ("path"), moved.getFullPathName());
}

TEST_F (MissingFiles, Timer3ShowsTheDialogOnceWhenAFileIsMissing)
{
    open();
    auto& root = editor->getContent();
    EXPECT_TRUE (root.isTimerRunning (3));
    EXPECT_EQ (root.getTimerInterval (3), 2000);
    // Calling timer 3 directly with nothing missing opens no dialog.
    root.timerCallback (3);
    EXPECT_EQ (dialog(), nullptr) << "nothing missing";

    // A fresh instance whose track's file is gone.
    editor.reset();
    loadMissing ({ { 8, "/gone/z.wav" } });
    // The flag set before the editor opens makes the next timer 3 call show the finder.
    model().missingSampleCheckRequested = true;
    open();
    editor->getContent().timerCallback (3);
    ASSERT_NE (dialog(), nullptr);
    EXPECT_EQ (dialog()->getWindow().getName(), "Korvidan: 1 file(s) could not be found");
    click ("Finish");

    editor.reset();
    open();
    editor->getContent().timerCallback (3);
    // The check is used up once shown, so a new editor on the same model shows nothing.
    EXPECT_EQ (dialog(), nullptr) << "a second editor of the instance";
}

} // namespace missing_files_test
