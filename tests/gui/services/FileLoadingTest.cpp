/*
 * Tests korvix::loadFilesIntoTracks in the editor fixture, where files dropped on a track fill
 * that track and the ones after it. FakeDialogService records each dialog request in entries, and
 * answer(index, button) resolves one, with button 1 going ahead and 0 cancelling. Loading runs on
 * a disk worker, so each check pumps the message loop with pump or pumpUntil before reading a
 * track's path. The tests cover the single confirmation asked before loaded tracks are replaced,
 * the per-file failure notices shown one at a time, and the rule that a failed file leaves the
 * track's existing file and parameters alone.
 */
#include "gui/GuiHarness.h"

#include "core/CallbackParameters.h"
#include "tracks/SampleManager.h"
#include "ui/services/FileLoading.h"

#include <filesystem>
#include <fstream>

using namespace korvix::gui;

namespace file_loading_test
{
class LoadFilesIntoTracks : public EditorFixture
{
protected:
    // wavs is built from temp.folder, so temp must be declared before wavs, because members are
    // initialised in declaration order.
    LoadFilesIntoTracks() : wavs (temp.folder) {}

    // A copy of a fixture under its own name.
    juce::String copyOf (const juce::File& fixture, const juce::String& name)
    {
        // Returns the full path string, which loadedPath must match exactly for the tests'
        // comparisons to hold.
        const auto file = temp.folder.getChildFile (name);
        fixture.copyFileTo (file);
        return file.getFullPathName();
    }

    juce::String loadedPath (int track)
    {
        const auto info = model().getSampleManager().getSampleInfo (track);
        // An empty string means the track holds no sample, and the tests use that to check a track
        // stayed empty.
        return info != nullptr ? info->getPath() : juce::String();
    }

    // Loads through the function and waits for the disk worker.
    void loadAndWait (int track, const juce::String& path)
    {
        korvix::loadFilesIntoTracks (dialogs, model(), track, { path });
        // ASSERT_TRUE stops the test if pumpUntil gives up before the track reports the path.
        ASSERT_TRUE (pumpUntil ([&] { return loadedPath (track) == path; }));
    }

    void load (int track, const juce::StringArray& files)
    {
        // Waits for nothing: the fixed pump only lets dialog requests be recorded, so callers wait
        // for loads themselves.
        korvix::loadFilesIntoTracks (dialogs, model(), track, files);
        pump (50);
    }

    // Builds the parameter scope of one track, for example track 5 gives "Track5".
    std::string trackScope (int track) { return "Track" + std::to_string (track); }

    TempFolder temp;
    WavFixtures wavs;
    FakeDialogService service;
    korvix::DialogClient dialogs;
};

// Expected body of the okCancel box asked before several files replace a loaded track.
const juce::String confirmationText =
    "Warning: this operation may remove some audio files from the current Korvidan session. Do you want to continue?";

// Track 15 already holds old, so loading a, b and c from 14 would replace it. One question comes
// first. After OK, a goes to 14 and b to 15, and c gets no track, so the sample count stays 2.
TEST_F (LoadFilesIntoTracks, SeveralFilesOnALoadedTrackAskOnceAndStopAfterTheLastTrack)
{
    const auto a = copyOf (wavs.stereo, "a.wav"), b = copyOf (wavs.stereo, "b.wav"), c = copyOf (wavs.stereo, "c.wav");
    const auto old = copyOf (wavs.mono, "old.wav");
    loadAndWait (15, old);

    load (14, { a, b, c });
    ASSERT_EQ (service.entries.size(), 1u);
    EXPECT_EQ (service.entries[0].request.kind, korvix::DialogRequest::Kind::okCancel);
    EXPECT_EQ (service.entries[0].request.title, "ZARVO Korvidan:");
    EXPECT_EQ (service.entries[0].request.text, confirmationText);
    EXPECT_EQ (service.entries[0].request.icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (loadedPath (15), old) << "nothing happens before the answer";

    // Button 1 continues. Until then track 15 keeps old, as the check above shows.
    service.answer (0, 1);
    EXPECT_TRUE (pumpUntil ([&] { return loadedPath (14) == a && loadedPath (15) == b; }));
    // The extra pump gives c time to land anywhere. A count of 2 and no second box show it did
    // not.
    pump (100);
    EXPECT_EQ (model().getSampleManager().getNumSamples(), 2);
    EXPECT_EQ (service.entries.size(), 1u);
}

TEST_F (LoadFilesIntoTracks, CancelChangesNothingAndOneFileNeverAsks)
{
    const auto a = copyOf (wavs.stereo, "a.wav"), b = copyOf (wavs.stereo, "b.wav");
    const auto old = copyOf (wavs.mono, "old.wav");
    loadAndWait (3, old);

    load (2, { a, b });
    ASSERT_EQ (service.entries.size(), 1u);
    // Button 0 cancels, so neither track 2 nor the loaded track 3 changes.
    service.answer (0, 0);
    pump (100);
    EXPECT_EQ (loadedPath (2), juce::String());
    EXPECT_EQ (loadedPath (3), old);

    // Several files on empty tracks do not ask either.
    load (8, { a, b });
    // Tracks 8 and 9 are empty, so no new entry is added and the count stays at the earlier 1.
    EXPECT_EQ (service.entries.size(), 1u);
    EXPECT_TRUE (pumpUntil ([&] { return loadedPath (8) == a && loadedPath (9) == b; }));

    // One file on a loaded track replaces it without a question.
    loadAndWait (3, a);
    // A single file replacing the file on track 3 adds no entry either.
    EXPECT_EQ (service.entries.size(), 1u);
}

TEST_F (LoadFilesIntoTracks, EachFailedFileGetsItsBoxAndTheNextFileTakesItsTrack)
{
    struct Case
    {
        juce::File fixture;
        const char* name;
        const char* reason;
    };
    // Each case pairs an unloadable fixture with the reason line its notice must end with. The
    // notice text is the file name, a blank line, then the reason.
    const Case cases[] = {
        { wavs.corrupt, "corrupt.wav", "The file is unreadable. It may be corrupt." },
        { wavs.threeChannels, "three.wav", "Channel layout not supported. Only mono and stereo files are supported." },
        { wavs.rate200k, "fast.wav", "Sample rate not supported." },
    };

    // Each case uses two tracks: 0 and 1, then 2 and 3, then 4 and 5.
    int track = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bad = copyOf (c.fixture, c.name);
        const auto good = copyOf (wavs.stereo, juce::String ("after-") + c.name);
        // Clearing makes entries[0] this case's notice.
        service.entries.clear();

        load (track, { bad, good });
        ASSERT_EQ (service.entries.size(), 1u);
        EXPECT_EQ (service.entries[0].request.kind, korvix::DialogRequest::Kind::notice);
        EXPECT_EQ (service.entries[0].request.title, "Korvidan cannot load this file.");
        EXPECT_EQ (service.entries[0].request.icon, juce::MessageBoxIconType::NoIcon);
        EXPECT_EQ (service.entries[0].request.text, juce::String (c.name) + "\n\n" + c.reason);
        // The good file takes the bad file's track while the notice is still open, so track + 1
        // stays empty.
        EXPECT_TRUE (pumpUntil ([&] { return loadedPath (track) == good; }));
        EXPECT_EQ (loadedPath (track + 1), juce::String());
        service.answer (0, 1);
        track += 2;
    }
}

// A path with a byte that is not UTF-8, as a drop hands it over (its URI decoded byte for byte):
// the box names the file and the first folder or file name that is not UTF-8, the one to rename,
// and the next file takes the track.
TEST_F (LoadFilesIntoTracks, APathThatIsNotUtf8GetsABoxNamingWhatToRename)
{
    // Raw bytes of the stereo fixture, written by hand below under the exact undecodable name.
    juce::MemoryBlock audio;
    ASSERT_TRUE (wavs.stereo.loadFileAsData (audio));
    const auto folder = temp.folder.getFullPathName();

    struct Case
    {
        const char* path; // below the temporary folder, URI-escaped
        juce::String text;
    };
    // Paths are URI-escaped below the temporary folder. The expected text shows each undecodable
    // byte as '?' and names the first offending folder with its full path.
    const Case cases[] = {
        { "caf%E9.wav", "caf?.wav\n\nThe file's name is not valid UTF-8 text. Rename the file to load it." },
        { "caf%E9/song.wav",
          "song.wav\n\nThe folder " + folder + "/caf? has a name that is not valid UTF-8 text. Rename the folder to load the file." },
        // The first such name counts; a folder with a UTF-8 name beyond ASCII is none.
        { "Caf%C3%A9/d%FCr/b%E4d.wav",
          "b?d.wav\n\nThe folder " + folder + juce::String::fromUTF8 ("/Caf\xc3\xa9") + "/d?r has a name that is not valid "
          "UTF-8 text. Rename the folder to load the file." },
        { "Caf%C3%A9/b%E4d.wav", "b?d.wav\n\nThe file's name is not valid UTF-8 text. Rename the file to load it." },
    };

    // Cases use tracks 4, 6, 8 and 10, each followed by an empty one.
    int track = 4;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // removeEscapeChars turns each %XX into a single byte, which gives the path as a drop
        // would hand it over.
        const auto dropped = juce::URL::removeEscapeChars (folder + "/" + c.path);
        {
            // The std::filesystem path takes the bytes as they are, so the folders and file exist
            // on disk under the non-UTF-8 names. The block closes the stream before loading.
            const std::filesystem::path raw (dropped.toRawUTF8());
            std::filesystem::create_directories (raw.parent_path());
            std::ofstream out (raw, std::ios::binary);
            out.write (static_cast<const char*> (audio.getData()), (std::streamsize) audio.getSize());
            ASSERT_TRUE (out.good());
        }
        // The track number in the name keeps each good file distinct across cases.
        const auto good = copyOf (wavs.stereo, "good" + juce::String (track) + ".wav");
        service.entries.clear();

        load (track, { dropped, good });
        ASSERT_EQ (service.entries.size(), 1u);
        EXPECT_EQ (service.entries[0].request.kind, korvix::DialogRequest::Kind::notice);
        EXPECT_EQ (service.entries[0].request.title, "Korvidan cannot load this file.");
        EXPECT_EQ (service.entries[0].request.text, c.text);
        EXPECT_TRUE (pumpUntil ([&] { return loadedPath (track) == good; }));
        EXPECT_EQ (loadedPath (track + 1), juce::String());
        service.answer (0, 1);
        track += 2;
    }
}

// notes.txt is skipped with no box. The second notice appears only after the first is answered,
// and neither bad file takes a track, so good lands on 6 and 7 stays empty.
TEST_F (LoadFilesIntoTracks, BoxesComeOneAtATimeAndUnsupportedNamesAreSkippedSilently)
{
    const auto bad1 = copyOf (wavs.corrupt, "first.wav"), bad2 = copyOf (wavs.threeChannels, "second.wav");
    const auto good = copyOf (wavs.stereo, "good.wav");
    const auto notes = copyOf (wavs.stereo, "notes.txt");

    load (6, { notes, bad1, bad2, good });
    ASSERT_EQ (service.entries.size(), 1u);
    EXPECT_TRUE (service.entries[0].request.text.startsWith ("first.wav\n\n"));

    service.answer (0, 1);
    pump();
    ASSERT_EQ (service.entries.size(), 2u);
    EXPECT_TRUE (service.entries[1].request.text.startsWith ("second.wav\n\n"));
    service.answer (1, 1);
    pump();
    // No third box appears once both notices are answered.
    EXPECT_EQ (service.entries.size(), 2u);

    EXPECT_TRUE (pumpUntil ([&] { return loadedPath (6) == good; }));
    EXPECT_EQ (loadedPath (7), juce::String());
}

TEST_F (LoadFilesIntoTracks, AFailedFileLeavesTheLoadedTracksCuesAndSyncAlone)
{
    using P = korvix::CallbackParameters;
    constexpr int track = 5;
    const auto kept = copyOf (wavs.stereo, "kept.wav");
    loadAndWait (track, kept);

    const auto scope = trackScope (track);
    // Picks a trackSync value that differs from the value of Preferences parameter 6, so the reset
    // checked at the end can be seen.
    const int otherMode = getParameter ("Preferences", 6) == 3.0 ? 2 : 3;
    setParameter (scope, P::cue1Active, 1.0);
    setParameter (scope, P::cue1Frame, 4800.0);
    setParameter (scope, P::cueSyncBoxFrame, 2400.0);
    setParameter (scope, P::trackSync, otherMode);

    // Each unloadable fixture is tried in turn on the already loaded track.
    for (const auto& bad : { copyOf (wavs.corrupt, "bad.wav"), copyOf (wavs.threeChannels, "three.wav"),
                             copyOf (wavs.rate200k, "fast.wav") })
    {
        SCOPED_TRACE (bad);
        load (track, { bad });
        EXPECT_EQ (loadedPath (track), kept);
        EXPECT_EQ (getParameter (scope, P::cue1Active), 1.0);
        EXPECT_EQ (getParameter (scope, P::cue1Frame), 4800.0);
        EXPECT_EQ (getParameter (scope, P::cueSyncBoxFrame), 2400.0);
        EXPECT_EQ (getParameter (scope, P::trackSync), otherMode);
    }

    // A file that replaces the track's file starts it afresh.
    const auto fresh = copyOf (wavs.mono, "fresh.wav");
    loadAndWait (track, fresh);
    // Replacing the file resets the cue values to 0 and trackSync to the Preferences value.
    EXPECT_EQ (getParameter (scope, P::cue1Active), 0.0);
    EXPECT_EQ (getParameter (scope, P::cue1Frame), 0.0);
    EXPECT_EQ (getParameter (scope, P::cueSyncBoxFrame), 0.0);
    EXPECT_EQ (getParameter (scope, P::trackSync), getParameter ("Preferences", 6));
}

} // namespace file_loading_test
