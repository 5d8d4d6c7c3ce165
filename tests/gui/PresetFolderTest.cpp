/*
 * Exercises the preset controller's folder features through the preset box's menu and a recording
 * dialog service. The features covered are the folder tree listing, creating and deleting folders,
 * creating and opening archives, importing a folder of samples, and revealing a folder with
 * xdg-open. Each test opens the editor and builds files under the preset root or the temp folder.
 * It then runs menu items found by their text, or through choose(). Each dialog request shows up
 * in service.entries, where the test answers it with answerLast, answerLastWithFile or
 * service.answer. Folders linked with makeFolderLink check that loops and repeated paths are not
 * followed twice, and that deleting a folder leaves a link's target alone.
 */
#include "gui/PresetStripFixture.h"

#include "common/LinkFarm.h"
#include "core/FolderWalker.h"

#include <unistd.h>

namespace preset_folder_test
{
using namespace korvix::gui;
using korvix::DialogRequest;
using korvix::PresetController;
using PresetFolders = PresetStripFixture;

// An item of a menu by its text; null when there is none.
const juce::PopupMenu::Item* folderMenuItem (const juce::PopupMenu& menu, const juce::String& text)
{
    // Searches the top level only and the first exact match wins; the pointer points into the
    // menu, so it stays valid only while that menu lives.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

// Top-level texts in menu order with separators as "-", so a whole menu can be compared at once.
juce::StringArray folderMenuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().isSeparator ? juce::String ("-") : it.getItem().text);
    return texts;
}

bool makeFolderLink (const juce::File& target, const juce::File& link)
{
    // POSIX symlink, which names the target by its full path; it fails, for example, when the link
    // path already exists.
    return symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
}

// Subfolders come before presets and each folder is a submenu of its own items; preset ids count
// from 1000 in depth-first order, so if the folders list as A then B, a.kvd gets 1000, b.kvd 1001
// and x.KVD 1002.
TEST_F (PresetFolders, TreeListsFoldersFirstThenPresetsWithIdsDepthFirst)
{
    auto& presets = open();
    ASSERT_TRUE (root().getChildFile ("A").createDirectory());
    ASSERT_TRUE (root().getChildFile ("B").createDirectory());
    root().getChildFile ("A/a.kvd").replaceWithText ("<Korvidan/>");
    root().getChildFile ("B/b.kvd").replaceWithText ("<Korvidan/>");
    // An upper-case extension is still listed, while notes.txt is expected to be absent from the
    // tree.
    root().getChildFile ("x.KVD").replaceWithText ("<Korvidan/>");
    root().getChildFile ("notes.txt").replaceWithText ("not listed");
    // A link back to the root would list the tree again without end.
    ASSERT_TRUE (makeFolderLink (root(), root().getChildFile ("A/up")));

    const auto menu = pressBox();
    const auto* presetsItem = folderMenuItem (menu, "Presets");
    ASSERT_NE (presetsItem, nullptr);
    const auto& tree = *presetsItem->subMenu;

    // The expected order comes from the same unsorted listing.
    juce::StringArray expected { "New Folder...", "Reveal in Explorer...", "-" };
    // Each folder holds one preset named after the folder in lower case, for example A/a.kvd, so
    // the file can be built from the folder's name.
    juce::Array<juce::File> expectedFiles;
    for (const auto& folder : root().findChildFiles (juce::File::findDirectories, false))
    {
        expected.add (folder.getFileName());
        expectedFiles.add (folder.getChildFile (folder.getFileName().toLowerCase() + ".kvd"));
    }
    // The root's own preset comes after all the folders.
    expected.add ("x.KVD");
    expectedFiles.add (root().getChildFile ("x.KVD"));
    EXPECT_EQ (folderMenuTexts (tree), expected);
    // The controller's flat list follows the same order as the ids.
    EXPECT_EQ (presets.getListedPresetFiles(), expectedFiles);

    for (int i = 0; i < 3; ++i)
    {
        // For i 0 and 1 the preset is looked up in the folder submenus at expected[3] and
        // expected[4], the entries after the three fixed items; for i 2 it is looked up in the
        // tree itself.
        const auto text = i < 2 ? expectedFiles[i].getFileName() : juce::String ("x.KVD");
        const auto* holder = i < 2 ? folderMenuItem (tree, expected[3 + i])->subMenu.get() : &tree;
        const auto* item = folderMenuItem (*holder, text);
        ASSERT_NE (item, nullptr) << text;
        EXPECT_EQ (item->itemID, 1000 + i) << text;
        if (i < 2)
        {
            // A folder's submenu adds Delete Folder..., which the root's lacks, and lists only its
            // one preset.
            juce::StringArray folderTexts { "New Folder...", "Delete Folder...", "Reveal in Explorer...", "-" };
            folderTexts.add (text);
            EXPECT_EQ (folderMenuTexts (*holder), folderTexts) << "the link back to the root is left out";
        }
    }
}

// Typed names: "a/b" makes "ab"; a name made only of illegal characters makes nothing and shows
// nothing; "taken", the name of an existing file, ends in a failure notice.
TEST_F (PresetFolders, NewFolderTakesALegalNameAndReportsWhatCannotBeMade)
{
    auto& presets = open();
    root().getChildFile ("taken").replaceWithText ("a file");

    const std::pair<const char*, const char*> cases[] = { { "a/b", "ab" }, { "\\/:*?", nullptr }, { "taken", "taken" } };
    for (const auto& [typed, made] : cases)
    {
        SCOPED_TRACE (typed);
        const auto asked = service.entries.size();
        folderMenuItem (*folderMenuItem (pressBox(), "Presets")->subMenu, "New Folder...")->action();
        // Each run of New Folder... adds two entries to the service, and the last of them is the
        // text prompt.
        ASSERT_EQ (service.entries.size(), asked + 2);
        ASSERT_EQ (last().request.kind, DialogRequest::Kind::textPrompt);
        EXPECT_EQ (last().request.title, "New Folder");
        EXPECT_EQ (last().request.text, "Please enter the name for the folder");
        // Answers the prompt with button 1 and the typed text.
        service.answer (service.entries.size() - 1, korvix::DialogAnswer { 1, {}, typed });

        if (made == nullptr)
        {
            EXPECT_EQ (service.entries.size(), asked + 2) << "nothing shown";
            // The one directory is "ab" from the first case, so nothing was added.
            EXPECT_EQ (root().findChildFiles (juce::File::findDirectories, false).size(), 1);
        }
        else if (juce::String (made) == "taken")
        {
            ASSERT_EQ (last().request.kind, DialogRequest::Kind::notice);
            EXPECT_EQ (last().request.title, "New Folder");
            EXPECT_EQ (last().request.text, "Couldn't create the folder!");
        }
        else
            EXPECT_TRUE (root().getChildFile (made).isDirectory());
    }

    // An answer that comes after the editor closed creates nothing.
    folderMenuItem (*folderMenuItem (pressBox(), "Presets")->subMenu, "New Folder...")->action();
    // The prompt's index is taken before the editor is destroyed and answered afterwards.
    const auto prompt = service.entries.size() - 1;
    editor.reset();
    service.answer (prompt, korvix::DialogAnswer { 1, {}, "late" });
    EXPECT_FALSE (root().getChildFile ("late").exists());
    juce::ignoreUnused (presets);
}

TEST_F (PresetFolders, DeleteAsksAndRemovesTheFolderButNotWhatALinkPointsTo)
{
    open();
    const auto doomed = root().getChildFile ("Doomed");
    ASSERT_TRUE (doomed.getChildFile ("inner").createDirectory());
    doomed.getChildFile ("inner/p.kvd").replaceWithText ("<Korvidan/>");
    const auto outside = temp.folder.getChildFile ("outside");
    ASSERT_TRUE (outside.createDirectory());
    outside.getChildFile ("keep.kvd").replaceWithText ("<Korvidan/>");
    // A link inside the folder to be deleted, pointing at a folder outside the preset root.
    ASSERT_TRUE (makeFolderLink (outside, doomed.getChildFile ("linked")));

    const auto menu = pressBox();
    const auto* folderMenu = folderMenuItem (*folderMenuItem (menu, "Presets")->subMenu, "Doomed")->subMenu.get();
    // Answer 0 keeps the folder; answer 1 removes it with its contents, while the linked folder
    // outside keeps its file.
    folderMenuItem (*folderMenu, "Delete Folder...")->action();
    ASSERT_EQ (last().request.kind, DialogRequest::Kind::yesNo);
    EXPECT_EQ (last().request.title, "ZARVO Korvidan. Delete folder.");
    EXPECT_EQ (last().request.text, "Are you sure want to delete preset folder and all its content?");
    answerLast (0);
    EXPECT_TRUE (doomed.isDirectory());

    // Runs the same item again from the submenu captured before.
    folderMenuItem (*folderMenu, "Delete Folder...")->action();
    answerLast (1);
    EXPECT_FALSE (doomed.exists());
    EXPECT_TRUE (outside.getChildFile ("keep.kvd").existsAsFile());
}

// Two tracks come from files of the same name in different folders. The archive folder Live gets
// Live.kvd and copies named mix.wav and mix (2).wav, and the preset stores those bare names as
// paths.
TEST_F (PresetFolders, ArchiveHoldsThePresetAndDistinctCopiesAndOpensWhereverItIsMoved)
{
    open();
    const auto takeA = temp.folder.getChildFile ("takes/mix.wav"), takeB = temp.folder.getChildFile ("other/mix.wav");
    ASSERT_TRUE (takeA.getParentDirectory().createDirectory() && takeB.getParentDirectory().createDirectory());
    ASSERT_TRUE (wavs.stereo.copyFileTo (takeA) && wavs.mono.copyFileTo (takeB));
    loadAndWait (0, takeA);
    loadAndWait (3, takeB);

    const auto d = temp.folder.getChildFile ("D");
    ASSERT_TRUE (d.createDirectory());
    d.getChildFile ("Live.kvd").replaceWithText ("untouched"); // never written, so never asked about
    choose (PresetController::createArchiveItem);
    ASSERT_EQ (last().request.kind, DialogRequest::Kind::saveFile);
    // Saving as D/Live.kvd writes into a new folder D/Live, and no OK/Cancel question comes
    // because that folder did not hold anything yet.
    answerLastWithFile (d.getChildFile ("Live.kvd"));
    EXPECT_EQ (requestsOf (DialogRequest::Kind::okCancel), 0u);

    const auto archive = d.getChildFile ("Live/Live.kvd");
    ASSERT_TRUE (archive.existsAsFile());
    EXPECT_EQ (d.getChildFile ("Live.kvd").loadFileAsString(), "untouched");
    EXPECT_EQ (shownName(), "Live");
    const auto document = juce::parseXML (archive);
    ASSERT_NE (document, nullptr);
    juce::StringArray tags;
    for (auto* child : document->getChildIterator())
        tags.add (child->getTagName());
    // The top-level elements of the archive's preset, in order.
    EXPECT_EQ (tags, juce::StringArray ({ "IsArchive", "Version", "SampleManagerArchive", "ParameterManager" }));
    juce::StringArray names;
    for (auto* sample : document->getChildByName ("SampleManagerArchive")->getChildIterator())
        names.add (sample->getStringAttribute ("path"));
    EXPECT_EQ (names, juce::StringArray ({ "mix.wav", "mix (2).wav" }));
    // Copies are checked by size against their sources: the stereo file for mix.wav and the mono
    // file for mix (2).wav.
    EXPECT_EQ (d.getChildFile ("Live/mix.wav").getSize(), takeA.getSize());
    EXPECT_EQ (d.getChildFile ("Live/mix (2).wav").getSize(), takeB.getSize());

    // Saving "Live" again would replace the archive's preset: asked, and Cancel changes nothing.
    const auto written = archive.loadFileAsString();
    // Removed first so the test can tell whether the cancelled save wrote a copy.
    archive.getParentDirectory().getChildFile ("mix.wav").deleteFile();
    choose (PresetController::createArchiveItem);
    answerLastWithFile (d.getChildFile ("Live.kvd"));
    ASSERT_EQ (last().request.kind, DialogRequest::Kind::okCancel);
    // The question names the preset file that would be replaced.
    EXPECT_TRUE (last().request.text.contains ("Live.kvd"));
    answerLast (0);
    EXPECT_EQ (archive.loadFileAsString(), written);
    EXPECT_FALSE (d.getChildFile ("Live/mix.wav").exists()) << "no copy made";
    // Puts a copy back so the moved archive has both of its samples.
    ASSERT_TRUE (wavs.stereo.copyFileTo (d.getChildFile ("Live/mix.wav")));

    // Moved elsewhere, it opens its own copies.
    const auto moved = temp.folder.getChildFile ("elsewhere/Live");
    ASSERT_TRUE (moved.getParentDirectory().createDirectory());
    ASSERT_TRUE (d.getChildFile ("Live").moveFileTo (moved));
    // With the source files gone, the tracks can load only from the archive's copies.
    ASSERT_TRUE (takeA.deleteFile() && takeB.deleteFile());
    choose (PresetController::openPresetItem);
    answerLastWithFile (moved.getChildFile ("Live.kvd"));
    // Loads finish asynchronously, so the test waits for both tracks.
    ASSERT_TRUE (pumpUntil ([&] { return model().getSampleManager().isSampleReady (0) && model().getSampleManager().isSampleReady (3); }));
    EXPECT_EQ (model().getSampleManager().getSampleInfo (0)->getPath(), moved.getChildFile ("mix.wav").getFullPathName());
    EXPECT_EQ (model().getSampleManager().getSampleInfo (3)->getPath(), moved.getChildFile ("mix (2).wav").getFullPathName());
}

// "Create Archive..." into a folder holding the user's own files of the tracks' names: one
// question naming up to five of them, and Cancel writes nothing. The archive's own earlier copies
// of the same tracks are replaced without a word; only its preset is asked about.
TEST_F (PresetFolders, CreateArchiveAsksOnceBeforeReplacingTheUsersOwnFiles)
{
    open();
    const auto d = temp.folder.getChildFile ("D"), live = d.getChildFile ("Live");
    ASSERT_TRUE (live.createDirectory());
    // Marker text that tells a user's own file apart from a copied sample.
    const auto own = [] (const juce::String& name) { return "the user's own " + name; };
    // Copies the half-second file into takes/ as a track's source and puts a user file of the same
    // name into Live, which the archive would replace.
    const auto take = [&] (const juce::String& name) {
        const auto file = temp.folder.getChildFile ("takes").getChildFile (name);
        EXPECT_TRUE (file.getParentDirectory().createDirectory() && wavs.halfSecond.copyFileTo (file));
        live.getChildFile (name).replaceWithText (own (name));
        return file;
    };
    juce::StringArray names;
    // Seven tracks, so the question lists five names and counts the other two.
    for (int t = 0; t < 7; ++t)
    {
        names.add ("take" + juce::String (t) + ".wav");
        loadAndWait (t, take (names[t]));
    }
    // No track has this name, so the question never lists it and the file is never touched.
    live.getChildFile ("notes.txt").replaceWithText (own ("notes.txt"));

    // One round: choose the item, save as D/Live.kvd, expect one OK/Cancel question with this
    // title, then answer with the given button.
    const auto createArchive = [&] (int answer) {
        choose (PresetController::createArchiveItem);
        answerLastWithFile (d.getChildFile ("Live.kvd"));
        ASSERT_EQ (last().request.kind, DialogRequest::Kind::okCancel);
        EXPECT_EQ (last().request.title, "ZARVO Korvidan");
        answerLast (answer);
    };

    const auto questions = requestsOf (DialogRequest::Kind::okCancel);
    createArchive (0);
    EXPECT_EQ (requestsOf (DialogRequest::Kind::okCancel), questions + 1);
    const auto text = last().request.text;
    int listed = 0;
    for (const auto& name : names)
        listed += text.contains (name) ? 1 : 0;
    EXPECT_EQ (listed, 5);
    EXPECT_TRUE (text.contains ("and 2 more"));
    EXPECT_FALSE (text.contains ("notes.txt"));
    for (const auto& name : names)
        EXPECT_EQ (live.getChildFile (name).loadFileAsString(), own (name)) << name;
    EXPECT_FALSE (live.getChildFile ("Live.kvd").exists());
    // After Cancel no preset is written and none becomes current.
    EXPECT_FALSE (model().getPresetPaths().hasCurrentPreset());

    createArchive (1);
    ASSERT_TRUE (live.getChildFile ("Live.kvd").existsAsFile());
    for (const auto& name : names)
        EXPECT_EQ (live.getChildFile (name).getSize(), wavs.halfSecond.getSize()) << name;
    EXPECT_EQ (live.getChildFile ("notes.txt").loadFileAsString(), own ("notes.txt"));

    // Again, with a new track whose name the user's file there has.
    loadAndWait (7, take ("extra.wav"));
    // The second round leaves out the archive's own copies from the OK above (take0.wav is
    // absent), but lists the existing Live.kvd and the new user file extra.wav.
    createArchive (0);
    const auto again = last().request.text;
    EXPECT_TRUE (again.contains ("Live.kvd"));
    EXPECT_TRUE (again.contains ("extra.wav"));
    EXPECT_FALSE (again.contains ("take0.wav"));
    EXPECT_EQ (live.getChildFile ("extra.wav").loadFileAsString(), own ("extra.wav"));
}

// A folder reached through many links is listed and imported once: thirteen levels of two links
// each reach the last level by 8,192 link paths.
TEST_F (PresetFolders, LinkedFoldersAreListedAndImportedOnce)
{
    open();
    const auto presetFarm = root().getChildFile ("farm");
    ASSERT_TRUE (presetFarm.createDirectory());
    // A default File from makeLinkFarm is treated as a failure.
    ASSERT_NE (korvix::test::makeLinkFarm (presetFarm, 13), juce::File());
    korvix::test::lastLevelOf (presetFarm, 13).getChildFile ("deep.kvd").replaceWithText ("<Korvidan/>");
    // Pressing the box lists the tree; the single deep preset must then appear once in the list.
    pressBox();
    answerLast (0);
    EXPECT_EQ (controller().getListedPresetFiles().size(), 1);

    const auto importFarm = temp.folder.getChildFile ("farm");
    ASSERT_TRUE (importFarm.createDirectory());
    // The import starts at the farm's first level, which makeLinkFarm returns.
    const auto start = korvix::test::makeLinkFarm (importFarm, 13);
    ASSERT_NE (start, juce::File());
    ASSERT_TRUE (wavs.halfSecond.copyFileTo (korvix::test::lastLevelOf (importFarm, 13).getChildFile ("only.wav")));
    choose (PresetController::importFolderItem);
    answerLastWithFile (start);
    ASSERT_TRUE (pumpUntil ([&] { return model().getSampleManager().isSampleReady (0); }));
    pump (100);
    // Exactly one track is filled.
    EXPECT_EQ (model().getSampleManager().getNumSamples(), 1);
}

// Seventeen files of mixed case and extension, some under Sub/. Only the first sixteen in
// case-insensitive full-path order fill tracks 0 to 15, and the file already on track 15 is
// replaced.
TEST_F (PresetFolders, ImportFillsTheTracksInPathOrderWithoutRegardToCase)
{
    open();
    const auto folder = temp.folder.getChildFile ("import");
    juce::StringArray names;
    for (int i = 0; i < 17; ++i)
    {
        // Mixed case, some in a sub-folder, which sorts among the others by its whole path.
        const auto name = juce::String (i % 3 == 0 ? "Sub/" : "") + (i % 2 == 0 ? "T" : "t") + juce::String (i).paddedLeft ('0', 2)
                          + (i % 4 == 0 ? ".WAV" : ".wav");
        const auto file = folder.getChildFile (name);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (wavs.halfSecond.copyFileTo (file));
        names.add (file.getFullPathName());
    }
    // sort(true) ignores case, which gives the order the import is expected to use.
    names.sort (true);
    // A link back up is not followed into the folder again.
    ASSERT_TRUE (makeFolderLink (folder, folder.getChildFile ("Sub/loop")));
    // Track 15 holds another file first, so the wait below has to see it replaced by names[15].
    loadAndWait (15, wavs.mono);

    choose (PresetController::importFolderItem);
    ASSERT_EQ (last().request.kind, DialogRequest::Kind::chooseFolder);
    EXPECT_EQ (last().request.title, "Import Folder");
    answerLastWithFile (folder);
    ASSERT_TRUE (pumpUntil ([&] { return model().getSampleManager().isSampleReady (15)
                                         && model().getSampleManager().getSampleInfo (15)->getPath() == names[15]; }));
    // Tracks 0 to 15 hold the first sixteen sorted paths, and names[16] is left out.
    for (int t = 0; t < 16; ++t)
        EXPECT_EQ (model().getSampleManager().getSampleInfo (t)->getPath(), names[t]) << t;

    // Importing an empty folder leaves no samples at all, so the sixteen tracks filled above are
    // emptied too.
    const auto empty = temp.folder.getChildFile ("empty");
    ASSERT_TRUE (empty.createDirectory());
    choose (PresetController::importFolderItem);
    answerLastWithFile (empty);
    pump (20);
    EXPECT_EQ (model().getSampleManager().getNumSamples(), 0);
}

// revealFolder hands the path to xdg-open as a single argument. This is checked first through a
// recording launcher, then through the real launcher with a stub xdg-open that writes down its
// argument count and first argument.
TEST_F (PresetFolders, RevealOpensTheFolderAsOneArgumentWithoutAShell)
{
    auto& presets = open();
    // A name a shell would read as command substitution; if it were run by a shell, a file named
    // pwned would appear.
    const auto hostile = root().getChildFile ("$(touch pwned)");
    ASSERT_TRUE (hostile.createDirectory());
    {
        LauncherRecorder launcher;
        presets.revealFolder (hostile);
        ASSERT_EQ (launcher.launches.size(), 1u);
        EXPECT_EQ (launcher.launches[0], (std::vector<std::string> { "xdg-open", hostile.getFullPathName().toStdString() }));

        // A folder that does not exist launches nothing.
        presets.revealFolder (temp.folder.getChildFile ("gone"));
        EXPECT_EQ (launcher.launches.size(), 1u) << "a folder that is not there";
    }

    // The real starter with a stub opener first on PATH: the path is its one argument.
    const auto bin = temp.folder.getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto record = temp.folder.getChildFile ("arguments.txt");
    const auto stub = bin.getChildFile ("xdg-open");
    // The stub writes $# and $1 on separate lines into arguments.txt; the last arguments keep
    // plain "\n" line endings so the script runs.
    stub.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + record.getFullPathName() + "'\n",
                          false, false, "\n");
    ASSERT_TRUE (stub.setExecutePermission (true));
    const juce::String oldPath (getenv ("PATH"));
    // Puts bin first on PATH so this stub is found before any installed xdg-open; the old value is
    // restored after the wait.
    setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    // The working directory moves to the temp folder, so the check below would catch a file a
    // shell made there.
    temp.folder.setAsCurrentWorkingDirectory();

    presets.revealFolder (hostile);
    // Waits until the record ends with a newline, since the launched process runs separately and
    // may still be writing.
    EXPECT_TRUE (pumpUntil ([&] { return record.existsAsFile() && record.loadFileAsString().endsWithChar ('\n'); }));
    setenv ("PATH", oldPath.toRawUTF8(), 1);
    workingFolder.setAsCurrentWorkingDirectory();

    // Exactly one argument, the unchanged path.
    EXPECT_EQ (record.loadFileAsString(), "1\n" + hostile.getFullPathName() + "\n");
    EXPECT_FALSE (temp.folder.getChildFile ("pwned").exists());
    EXPECT_FALSE (root().getChildFile ("pwned").exists());
}

} // namespace preset_folder_test
