/*
 * Exercises the track list kept by SampleManager: saving and restoring it in the host state,
 * writing it to an archive folder and reading it back, asking the user about missing files, and
 * restoring it from a thread other than the message thread. Each test builds small WAV files under
 * its own folder with wavAt, drives a SampleManager that shares a DiskTaskManager started in the
 * fixture, and checks the index and path pairs the manager writes, collected with listed. Inputs
 * are deliberately odd (duplicate, missing or out-of-range indices, relative or escaping paths,
 * name clashes, symbolic links), and each expected list records how the manager settles them.
 */
#include "TrackFixtures.h"

#include "common/LogCapture.h"

#include "tracks/DiskTaskManager.h"
#include "tracks/SampleManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <thread>
#include <vector>

using namespace korvix;
namespace fx = korvix::fixtures;

namespace
{
using TrackList = std::vector<std::pair<int, juce::String>>;

// The "Sample" entries of the first element with the tag, in document order.
TrackList listed (const juce::XmlElement& root, const char* tag)
{
    // Every child element of the first element with the tag is taken, in document order; when no
    // such element exists the list stays empty. A missing index reads as -99, a value no test
    // expects, so it shows up in a failed comparison.
    TrackList list;
    if (auto* element = root.getChildByName (tag))
        for (auto* sample : element->getChildIterator())
            list.emplace_back (sample->getIntAttribute ("index", -99), sample->getStringAttribute ("path"));
    return list;
}

std::unique_ptr<juce::XmlElement> document (const juce::String& text)
{
    // A failed parse is recorded together with the offending text, but the null pointer is still
    // handed back to the caller.
    auto xml = juce::parseXML (text);
    EXPECT_NE (xml, nullptr) << text;
    return xml;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    // The whole file as bytes, so tests can prove a copy is byte-identical and that an original
    // was left untouched.
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// A small WAV whose bytes differ per seed, so copies can be told apart.
juce::File wavAt (const juce::File& file, int seed)
{
    // The frequency is 100 Hz times the seed (seed 2 gives 200 Hz), which makes the bytes differ
    // between seeds. Each file is 0.05 s, stereo, at peak 0.25.
    auto signal = fx::sine (44100.0, 2, 0.05, 100.0 * seed, 0.25);
    const auto written = fx::writeWav (signal, 16, "tracklist-" + juce::String (seed) + ".wav");
    // The target's folder is created first so the move has somewhere to land, since targets such
    // as "one/mix.wav" sit in folders that do not exist yet.
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (written.moveFileTo (file));
    return file;
}

class TrackListTest : public ::testing::Test
{
protected:
    // The disk workers are started before any test adds a track.
    TrackListTest() { disk.start(); }
    ~TrackListTest() override
    {
        // This body runs before the members are destroyed: the workers stop, then the folder is
        // deleted. After that the manager is destroyed before disk, because it is declared after
        // it.
        disk.stopWorkers();
        root.deleteRecursively();
    }

    // The track list as the host would save it. It is written into a fresh "Korvidan" root and
    // read back from its "SampleManager" child.
    TrackList saved (SampleManager& m)
    {
        juce::XmlElement xml ("Korvidan");
        m.saveState (xml);
        return listed (xml, "SampleManager");
    }

    // A fresh, not yet existing folder under the per-process fixture folder, so tests never see
    // each other's files.
    const juce::File root = fx::folder().getNonexistentChildFile ("tracklist", "", false);
    DiskTaskManager disk;
    SampleManager manager { disk };
};
} // namespace

TEST_F (TrackListTest, HostStateListsEveryTrackAndRestoresIt)
{
    // Even with no tracks, saveState writes the manager element, and that element has no children.
    juce::XmlElement empty ("Korvidan");
    manager.saveState (empty);
    ASSERT_NE (empty.getChildByName ("SampleManager"), nullptr);
    EXPECT_EQ (empty.getChildByName ("SampleManager")->getNumChildElements(), 0);

    const auto a = wavAt (root.getChildFile ("a.wav"), 1).getFullPathName();
    const auto b = wavAt (root.getChildFile ("b.wav"), 2).getFullPathName();
    const auto gone = root.getChildFile ("gone.wav").getFullPathName();
    wavAt (root.getChildFile ("relative/c.wav"), 3); // what the relative path names from the working folder

    // Duplicate index: the second wins. No index: track 0. Out of range: ignored. A relative
    // path is kept as a missing file, never opened against the working folder.
    const auto doc = document ("<Korvidan><SAMPLEMANAGER>"
                               "<Sample index=\"4\" path=\""
                               + a + "\"/>"
                                     "<Sample index=\"4\" path=\""
                               + b + "\"/>"
                                     "<Sample path=\""
                               + a + "\"/>"
                                     "<Sample index=\"16\" path=\""
                               + a + "\"/>"
                                     "<Sample index=\"-1\" path=\""
                               + a + "\"/>"
                                     "<sample index=\"9\" path=\""
                               + gone + "\"/>"
                                        "</SAMPLEMANAGER><SampleManager>"
                                        "<Sample index=\"12\" path=\"relative/c.wav\"/>"
                                        "</SampleManager></Korvidan>");
    // The working folder points at root only for the restore and is then put back. This is what
    // gives "relative/c.wav" a real file to reach if it were ever resolved.
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (root.setAsCurrentWorkingDirectory());
    manager.restoreState (*doc);
    workingFolder.setAsCurrentWorkingDirectory();

    // Traced: index 4 appears twice and keeps b. The entry without an index lands on 0. Indices 16
    // and -1 are dropped. The lower-case "sample" under "SAMPLEMANAGER" still yields 9, and
    // entries from both manager elements are merged in index order.
    const TrackList expected { { 0, a }, { 4, b }, { 9, gone }, { 12, "relative/c.wav" } };
    EXPECT_EQ (saved (manager), expected);
    // Missing tracks count too: gone.wav and the relative path make up two of the four.
    EXPECT_EQ (manager.getNumSamples(), 4);
    // Slot 12 holds a sample object that is listed but reports itself unavailable.
    ASSERT_NE (manager.readTable()->getSample (12), nullptr);
    EXPECT_FALSE (manager.readTable()->getSample (12)->isAvailable());

    // A restore replaces every track.
    manager.restoreState (*document ("<Korvidan><SampleManager><Sample index=\"3\" path=\"" + b + "\"/></SampleManager></Korvidan>"));
    EXPECT_EQ (saved (manager), (TrackList { { 3, b } }));
    // A document with no manager element at all clears every track.
    manager.restoreState (*document ("<Korvidan/>"));
    EXPECT_EQ (manager.getNumSamples(), 0);
}

TEST_F (TrackListTest, ArchiveCopiesUnderDistinctNamesAndReadsBack)
{
    const auto first = wavAt (root.getChildFile ("one/mix.wav"), 1);
    const auto second = wavAt (root.getChildFile ("two/mix.wav"), 2);
    const auto third = wavAt (root.getChildFile ("two/Mix (2).wav"), 3);
    const auto gone = root.getChildFile ("three/gone.wav");
    const auto originals = std::map<juce::String, juce::MemoryBlock> {
        { first.getFullPathName(), bytesOf (first) },
        { second.getFullPathName(), bytesOf (second) },
        { third.getFullPathName(), bytesOf (third) },
    };

    // The gaps at indices 1, 4 and 6 are deliberate: the archive listing keeps the indices as
    // given.
    manager.addSample (0, first.getFullPathName());
    manager.addSample (2, second.getFullPathName());
    manager.addSample (3, third.getFullPathName());
    manager.addSample (5, gone.getFullPathName());
    manager.addSample (7, first.getFullPathName()); // the same file twice: one copy

    const auto folder = root.getChildFile ("Song");
    ASSERT_TRUE (folder.createDirectory());
    juce::XmlElement xml ("Korvidan");
    manager.writeArchive (xml, folder);

    // Traced: the first mix.wav keeps its name. The second becomes "mix (2).wav". "Mix (2).wav"
    // then clashes with that name in letter case only, so it gets "Mix (2) (2).wav". The missing
    // file is still listed by its own name, and track 7 reuses the first copy.
    const TrackList expected { { 0, "mix.wav" }, { 2, "mix (2).wav" }, { 3, "Mix (2) (2).wav" }, { 5, "gone.wav" }, { 7, "mix.wav" } };
    EXPECT_EQ (listed (xml, "SampleManagerArchive"), expected);
    EXPECT_EQ (bytesOf (folder.getChildFile ("mix.wav")), originals.at (first.getFullPathName()));
    EXPECT_EQ (bytesOf (folder.getChildFile ("mix (2).wav")), originals.at (second.getFullPathName()));
    EXPECT_EQ (bytesOf (folder.getChildFile ("Mix (2) (2).wav")), originals.at (third.getFullPathName()));
    // Three entries and no more: the missing file is listed but never copied, and track 7 adds no
    // second file.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 3);
    // The ".*" pattern counts names starting with a dot, which would include any temporary copy
    // left behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "no temporary copy is left";
    for (const auto& [path, bytes] : originals)
        EXPECT_EQ (bytesOf (juce::File (path)), bytes) << path;

    SampleManager other { disk };
    // A second manager on the same disk reads the listing back. Every name, the missing one
    // included, resolves to a full path inside the folder.
    other.readArchive (xml, folder);
    const auto at = [&] (const char* name) { return folder.getChildFile (name).getFullPathName(); };
    EXPECT_EQ (saved (other), (TrackList { { 0, at ("mix.wav") }, { 2, at ("mix (2).wav") }, { 3, at ("Mix (2) (2).wav") }, { 5, at ("gone.wav") }, { 7, at ("mix.wav") } }));

    // Saving the archive read back into its own folder copies nothing onto itself.
    const auto copied = bytesOf (folder.getChildFile ("mix (2).wav"));
    juce::XmlElement again ("Korvidan");
    // These tracks already live in the folder, so they keep their names rather than being renamed
    // or copied again.
    other.writeArchive (again, folder);
    EXPECT_EQ (listed (again, "SampleManagerArchive"), expected);
    EXPECT_EQ (bytesOf (folder.getChildFile ("mix (2).wav")), copied);
}

TEST_F (TrackListTest, ArchiveNeverOverwritesATracksOwnFile)
{
    const auto folder = root.getChildFile ("Song");
    const auto outside = wavAt (root.getChildFile ("elsewhere/mix.wav"), 1);
    // This also creates the Song folder, which must exist before the symbolic link can be made
    // inside it.
    const auto inside = wavAt (folder.getChildFile ("mix.wav"), 2); // a track already in the folder
    const auto linked = wavAt (root.getChildFile ("linked/take.wav"), 3);
    ASSERT_EQ (symlink (linked.getFullPathName().toRawUTF8(), folder.getChildFile ("take.wav").getFullPathName().toRawUTF8()), 0);
    const auto insideBytes = bytesOf (inside), linkedBytes = bytesOf (linked);

    // Through another spelling of the folder too.
    const auto spelled = folder.getFullPathName() + "/../Song/mix.wav";
    // The outside mix.wav clashes with the track already in the folder, so it must be copied as
    // "mix (2).wav".
    manager.addSample (0, outside.getFullPathName());
    manager.addSample (1, spelled);
    manager.addSample (2, linked.getFullPathName());

    juce::XmlElement xml ("Korvidan");
    manager.writeArchive (xml, folder);

    // The folder's own mix.wav, reached through the "../Song" spelling, keeps its name. The linked
    // source is recognised through take.wav, the link inside the folder. Only track 0 is copied.
    EXPECT_EQ (listed (xml, "SampleManagerArchive"), (TrackList { { 0, "mix (2).wav" }, { 1, "mix.wav" }, { 2, "take.wav" } }));
    EXPECT_EQ (bytesOf (inside), insideBytes);
    EXPECT_EQ (bytesOf (linked), linkedBytes);
    EXPECT_TRUE (folder.getChildFile ("take.wav").isSymbolicLink()) << "the link to the source is left alone";
    EXPECT_EQ (bytesOf (folder.getChildFile ("mix (2).wav")), bytesOf (outside));
}

TEST_F (TrackListTest, FailedArchiveCopiesAreLoggedAndTouchNoOriginal)
{
    const auto source = wavAt (root.getChildFile ("takes/mix.wav"), 1);
    const auto bytes = bytesOf (source);
    manager.addSample (0, source.getFullPathName());

    // The archive folder cannot be made: a file holds its name.
    const auto folder = root.getChildFile ("Song");
    // A regular file takes the folder's name, so the folder cannot be created.
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));

    juce::XmlElement xml ("Korvidan");
    // The lambda runs at once, so the capture covers only the writeArchive call and has ended
    // before the checks below.
    const auto logged = [&] {
        korvix::test::LogCapture capture;
        manager.writeArchive (xml, folder);
        return capture.lines();
    }();

    // The listing is still written as if the copy had succeeded.
    EXPECT_EQ (listed (xml, "SampleManagerArchive"), (TrackList { { 0, "mix.wav" } }));
    EXPECT_EQ (bytesOf (source), bytes);
    EXPECT_EQ (folder.loadFileAsString(), "not a folder");
    // On failure, the whole captured log is printed to show what was logged instead.
    EXPECT_TRUE (std::any_of (logged.begin(), logged.end(), [&] (const juce::String& line) { return line.contains ("copy failed") && line.contains (source.getFullPathName()); }))
        << logged.joinIntoString ("\n");
}

TEST_F (TrackListTest, ArchivePathsNeverLeaveTheFolder)
{
    const auto folder = root.getChildFile ("Song");
    // Seed 1 inside the folder and seed 2 one level up, so reaching the wrong file would be
    // visible from its path.
    wavAt (folder.getChildFile ("x.wav"), 1);
    wavAt (root.getChildFile ("x.wav"), 2); // what "../x.wav" would reach

    const auto doc = document ("<Korvidan><SampleManagerArchive>"
                               "<Sample index=\"0\" path=\"../x.wav\"/>"
                               "<Sample index=\"1\" path=\""
                               + root.getChildFile ("x.wav").getFullPathName() + "\"/>"
                                                                                 "<Sample index=\"2\" path=\"..\\..\\x.wav\"/>"
                                                                                 "<Sample index=\"3\" path=\"..\"/>"
                                                                                 "<Sample index=\"4\" path=\"sub/\"/>"
                                                                                 "<Sample index=\"5\" path=\"~x.wav\"/>"
                                                                                 "</SampleManagerArchive></Korvidan>");
    // Traced from the expected list: "../x.wav", the absolute path and the backslash form all
    // resolve to the folder's own x.wav. ".." and "sub/" name no file and are dropped. "~x.wav"
    // stays a literal name inside the folder, with no home-folder expansion.
    manager.readArchive (*doc, folder);

    const auto inside = folder.getChildFile ("x.wav").getFullPathName();
    const auto tilde = folder.getFullPathName() + "/~x.wav";
    EXPECT_EQ (saved (manager), (TrackList { { 0, inside }, { 1, inside }, { 2, inside }, { 5, tilde } }));
}

TEST_F (TrackListTest, MissingFilesAreRemovedOrLocatedAsTheUserChooses)
{
    const auto here = wavAt (root.getChildFile ("here.wav"), 1).getFullPathName();
    const auto found = wavAt (root.getChildFile ("found.wav"), 2).getFullPathName();
    const auto text = "<Korvidan><SampleManager>"
                      "<Sample index=\"0\" path=\""
                      + here + "\"/>"
                               "<Sample index=\"03\" path=\"/nowhere/a.wav\"/>"
                               "<Sample index=\"5\" path=\"/nowhere/b.wav\"/>"
                               "<Sample index=\"6\" path=\""
                      + root.getFullPathName() + "\"/>" // a folder
                                                 "<Sample index=\"7\" path=\"relative.wav\"/>"
                                                 "</SampleManager></Korvidan>";

    std::map<int, juce::String> asked;
    SampleManager::MissingFileChoice choice;
    manager.setMissingFileDialog ([&] (const std::map<int, juce::String>& missing,
                                       std::function<void (SampleManager::MissingFileChoice)> done) {
        asked = missing;
        done (choice);
    });

    // The document as the dialog's answer leaves it, or nothing when it did not change.
    const auto corrected = [&] (const juce::String& xml) -> std::optional<TrackList> {
        std::optional<TrackList> result;
        manager.locateMissingInState (*document (xml), [&] (const juce::XmlElement& doc) {
            result = listed (doc, "SampleManager");
        });
        return result;
    };

    EXPECT_EQ (corrected (text), std::nullopt) << "skipped: nothing changes";
    // A folder and a relative path count as missing too. "03" is reported as track 3.
    EXPECT_EQ (asked, (std::map<int, juce::String> { { 3, "/nowhere/a.wav" }, { 5, "/nowhere/b.wav" }, { 6, root.getFullPathName() }, { 7, "relative.wav" } }));

    // With the first field true, missing entries are removed. Only the existing file and the "03"
    // element survive.
    choice = { true, {} };
    // "03" is not the plain number: that element stays.
    EXPECT_EQ (corrected (text), (TrackList { { 0, here }, { 3, "/nowhere/a.wav" } }));

    // Only track 5 is located. Elements keep their document order, so it is third, and
    // "/nowhere/a.wav" at position 1 is left as it was.
    choice = { false, { { 5, found } } };
    const auto located = corrected (text);
    ASSERT_TRUE (located.has_value());
    EXPECT_EQ ((*located)[2], (std::pair<int, juce::String> { 5, found }));
    EXPECT_EQ ((*located)[1].second, "/nowhere/a.wav");

    asked.clear();
    // When nothing is missing, the call returns false without asking, so an empty callback is
    // enough here.
    EXPECT_FALSE (manager.locateMissingInState (*document ("<Korvidan><SampleManager><Sample index=\"0\" path=\"" + here
                                                           + "\"/></SampleManager></Korvidan>"),
                                                {}));
    EXPECT_TRUE (asked.empty()) << "no dialog without missing files";
}

namespace juce
{
// Declared here so the test can drain the message queue by hand. With true as the argument, the
// loop below stops once a call reports nothing was dispatched.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

TEST_F (TrackListTest, ARestoreFromAnotherThreadIsListedUntilItHasRun)
{
    const auto a = wavAt (root.getChildFile ("a.wav"), 1).getFullPathName();
    const auto b = wavAt (root.getChildFile ("b.wav"), 2).getFullPathName();
    const auto restoreElsewhere = [this] (const juce::String& text) {
        const auto doc = document (text);
        // The document is captured by reference, which works because join waits for the thread
        // while doc is still alive.
        std::thread ([&] { manager.restoreState (*doc); }).join();
    };

    // A host that saves right after restoring on its own thread must not lose the tracks.
    restoreElsewhere ("<Korvidan><SampleManager><Sample index=\"9\" path=\"" + a + "\"/><Sample index=\"2\" path=\"x.txt\"/>"
                                                                                   "<Sample index=\"1\" path=\""
                      + a + "\"/><Sample index=\"1\" path=\"" + b + "\"/>"
                                                                    "<Sample index=\"20\" path=\""
                      + a + "\"/></SampleManager></Korvidan>");
    // No track has loaded yet, because that waits for a queued message. The listing is nonetheless
    // already what the restore asked for.
    EXPECT_EQ (manager.getNumSamples(), 0);
    // Traced: index 1 takes b, the later of its two entries. Index 20 and the x.txt entry at 2 are
    // absent, and 9 keeps a.
    const TrackList expected { { 1, b }, { 9, a } };
    EXPECT_EQ (saved (manager), expected);

    // Draining the queue runs the pending restore, after which the two listed tracks are really
    // loaded.
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}
    EXPECT_EQ (manager.getNumSamples(), 2);
    EXPECT_EQ (saved (manager), expected);

    // A restore on the message thread supersedes one still queued from elsewhere.
    restoreElsewhere ("<Korvidan><SampleManager><Sample index=\"4\" path=\"" + a + "\"/></SampleManager></Korvidan>");
    // This restore runs on the test's own thread while the one from elsewhere is still queued.
    // After draining, only its track remains.
    manager.restoreState (*document ("<Korvidan><SampleManager><Sample index=\"5\" path=\"" + b + "\"/></SampleManager></Korvidan>"));
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}
    EXPECT_EQ (saved (manager), (TrackList { { 5, b } }));
}
