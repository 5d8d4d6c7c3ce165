/*
 * Drives the preset strip through PresetStripFixture. Most tests open the editor, choose items of
 * the preset box by id, and answer the requests that the fixture's dialog service records. They
 * then check the files on disk, the model's preset paths, parameter values and the name shown in
 * the box. last() is always the newest recorded request, so every check on it has to follow the
 * action that raised it, and answerLast or answerLastWithFile feeds the reply back. Separate tests
 * cover presetNameOf, the UI size menu, the logo and how the strip is drawn at each scale.
 */
#include "gui/PresetStripFixture.h"

#include "core/CallbackParameters.h"
#include "core/Korvidan.h"
#include "tracks/SampleManager.h"
#include "ui/PresetController.h"
#include "ui/meters/MeterController.h"
#include "ui/waveform/PlaylistController.h"

using namespace korvix::gui;
using korvix::DialogRequest;
using korvix::PresetController;

namespace preset_menu_test
{

using PresetMenu = PresetStripFixture;
using preset_strip::entriesOf;

// Expected layout: items 1 to 9 carry ids, while the "Presets" submenu and the three separators
// have id 0, so no choice can return them.
TEST_F (PresetMenu, MenuHoldsItsItemsAndAChoiceLeavesNothingSelected)
{
    open();
    const auto entries = entriesOf (pressBox());

    const std::vector<std::pair<int, const char*>> expected {
        { 1, "New Preset" },
        { 2, "Open Preset..." },
        { 3, "Save Preset" },
        { 4, "Save Preset As..." },
        { 0, "Presets" },
        { 0, "" },
        { 5, "Open Default Preset" },
        { 6, "Save As Default Preset" },
        { 0, "" },
        { 7, "Create Archive..." },
        { 8, "Import Folder Contents..." },
        { 0, "" },
        { 9, "Locate Missing Files" },
    };
    // Sizes must match before the loop indexes both vectors in step.
    ASSERT_EQ (entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (entries[i].id, expected[i].first);
        EXPECT_EQ (entries[i].text, expected[i].second);
        // An entry counts as a separator exactly when its expected text is empty.
        EXPECT_EQ (entries[i].separator, juce::String (expected[i].second).isEmpty());
        // Only index 4, the "Presets" entry, may open a submenu.
        EXPECT_EQ (entries[i].submenu, i == 4);
    }
    EXPECT_TRUE (root().isDirectory()) << "building the menu makes the preset root";

    // The same item twice acts twice, and the box shows the name with nothing selected.
    for (int round = 0; round < 2; ++round)
    {
        // Two rounds show that a repeated choice still acts. The box goes back to selected id 0
        // after each choice, so choosing the same id again is still a change.
        choose (PresetController::savePresetAsItem);
        EXPECT_EQ (last().request.kind, DialogRequest::Kind::saveFile);
        EXPECT_EQ (last().request.title, "Save Preset");
        // An empty file answers the chooser as a cancel, so no preset is written and the name
        // stays "Default".
        answerLastWithFile ({});
        EXPECT_EQ (controller().getPresetBox().getSelectedId(), 0);
        EXPECT_EQ (shownName(), "Default");
    }
    // The total of saveFile requests proves that both rounds reached the chooser.
    EXPECT_EQ (requestsOf (DialogRequest::Kind::saveFile), 2u);
}

// presetNameOf removes only the last extension ("My.Mix.kvd" gives "My.Mix") and ignores dots in
// folder names. It splits on backslashes too. A name made only of an extension (".kvd") stays
// whole, and an empty path gives "Default".
TEST (PresetName, IsTheLastPathComponentWithoutItsExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        { "/x/Presets/My.Mix.kvd", "My.Mix" },
        { "/x/Presets/Mix", "Mix" },
        { "/x/a.b/Mix", "Mix" },
        { "C:\\Presets\\My.Mix.kvd", "My.Mix" },
        { "/x/.kvd", ".kvd" },
        { "", "Default" },
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ (PresetController::presetNameOf (path), name) << path;
}

TEST_F (PresetMenu, SaveWritesTheKvdFileAndAsksBeforeReplacingAnother)
{
    open();
    // A loaded track gives the written preset a sample to store.
    loadAndWait (2, wavs.stereo);
    const auto song = temp.folder.getChildFile ("Song.kvd");

    // Without a current preset, "Save Preset" asks where.
    choose (PresetController::savePresetItem);
    ASSERT_EQ (last().request.kind, DialogRequest::Kind::saveFile);
    // The name is typed without an extension. The file written is Song.kvd and becomes the current
    // preset, but the current folder keeps the path exactly as chosen.
    answerLastWithFile (temp.folder.getChildFile ("Song"));
    ASSERT_TRUE (song.existsAsFile());
    EXPECT_EQ (shownName(), "Song");
    EXPECT_EQ (model().getPresetPaths().getCurrentPreset(), song.getFullPathName());
    EXPECT_EQ (model().getPresetPaths().getCurrentFolder(), temp.folder.getChildFile ("Song").getFullPathName());

    // The written document must parse, have root "Korvidan", and hold exactly these three children
    // in this order.
    const auto document = juce::parseXML (song);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "Korvidan");
    juce::StringArray tags;
    for (auto* child : document->getChildIterator())
        tags.add (child->getTagName());
    EXPECT_EQ (tags, juce::StringArray ({ "Version", "SampleManager", "ParameterManager" }));
    // The Version attributes are pinned to the values the writer emits.
    const auto* version = document->getChildByName ("Version");
    EXPECT_EQ (version->getIntAttribute ("Major"), 1);
    EXPECT_EQ (version->getIntAttribute ("Minor"), 4);
    EXPECT_EQ (version->getIntAttribute ("Revision"), 1);

    // With a current preset it is overwritten without a word.
    song.replaceWithText ("stale");
    // service.entries grows by one per recorded request. Exactly one more means the menu itself
    // was the only request, with no chooser and no confirmation.
    const auto asked = service.entries.size();
    choose (PresetController::savePresetItem);
    EXPECT_EQ (service.entries.size(), asked + 1) << "only the menu";
    EXPECT_NE (song.loadFileAsString(), "stale");

    // "Song.txt" would write Song.kvd, which is there: asked first, and Cancel keeps its bytes.
    song.replaceWithText ("keep me");
    // Choosing "Song.txt" targets Song.kvd. That file already exists, so an okCancel naming it
    // comes first, and 0 cancels it.
    saveAs (temp.folder.getChildFile ("Song.txt"));
    ASSERT_EQ (last().request.kind, DialogRequest::Kind::okCancel);
    EXPECT_EQ (last().request.title, "ZARVO Korvidan");
    EXPECT_TRUE (last().request.text.contains ("Song.kvd"));
    answerLast (0);
    EXPECT_EQ (song.loadFileAsString(), "keep me");
    // A cancelled replacement writes neither the target nor the name as typed.
    EXPECT_FALSE (temp.folder.getChildFile ("Song.txt").exists());

    saveAs (temp.folder.getChildFile ("Song.txt"));
    // 1 confirms, and Song.kvd is now valid XML again. The current folder takes the chosen
    // "Song.txt" path, not the .kvd one.
    answerLast (1);
    EXPECT_NE (juce::parseXML (song), nullptr);
    EXPECT_EQ (model().getPresetPaths().getCurrentFolder(), temp.folder.getChildFile ("Song.txt").getFullPathName());
}

// Extensions match without regard to case, and a preset may have been opened under any name:
// "Save Preset" writes that very file, never another one beside it.
TEST_F (PresetMenu, SavePresetWritesTheFileThatIsTheCurrentPreset)
{
    using P = korvix::CallbackParameters;
    open();
    loadAndWait (1, wavs.stereo);
    // The base preset serves as the bytes copied to each case's file and as the reference its
    // content must differ from after saving.
    saveAs (temp.folder.getChildFile ("Base"));
    const auto base = temp.folder.getChildFile ("Base.kvd");
    ASSERT_TRUE (base.existsAsFile());

    // Each pair is the name the preset is opened under and a .kvd file beside it that must stay
    // untouched. One has an upper-case extension and one has a foreign extension.
    const std::pair<const char*, const char*> cases[] = { { "Mix.KVD", "Mix.kvd" }, { "Song.xml", "Song.kvd" } };
    // gain-- gives each case its own gain (-7, then -8), so every save differs from base.
    double gain = -7.0;
    for (const auto& [currentName, otherName] : cases)
    {
        SCOPED_TRACE (currentName);
        const auto current = temp.folder.getChildFile (currentName), other = temp.folder.getChildFile (otherName);
        ASSERT_TRUE (base.copyFileTo (current));
        other.replaceWithText ("another preset");
        choose (PresetController::openPresetItem);
        answerLastWithFile (current);
        ASSERT_EQ (model().getPresetPaths().getCurrentPreset(), current.getFullPathName());
        // A parameter change after opening is what makes the saved file differ from the copied
        // base.
        setParameter ("Track1", P::trackGain, gain--);

        const auto asked = service.entries.size();
        choose (PresetController::savePresetItem);
        EXPECT_EQ (service.entries.size(), asked + 1) << "only the menu";
        EXPECT_EQ (other.loadFileAsString(), "another preset");
        EXPECT_NE (current.loadFileAsString(), base.loadFileAsString());
        EXPECT_NE (juce::parseXML (current), nullptr);
        EXPECT_EQ (model().getPresetPaths().getCurrentPreset(), current.getFullPathName());
        // The box shows the opened file's own name without extension, for example "Mix" for
        // Mix.KVD.
        EXPECT_EQ (shownName(), current.getFileNameWithoutExtension());
    }
}

// The save chooser starts where the last confirmed one was left, whatever the save came to.
TEST_F (PresetMenu, TheSaveChooserStartsAtTheLastChoiceAfterAFailedOrCancelledSave)
{
    open();
    // An existing taken/Song.kvd supplies the replacement question for the second case.
    const auto taken = temp.folder.getChildFile ("taken/Song.kvd");
    ASSERT_TRUE (taken.create());
    taken.replaceWithText ("keep me");

    struct Case
    {
        const char* what;
        juce::File chosen;
        DialogRequest::Kind asked;
        int answer;
    };
    // A path inside missing folders makes the write fail with a notice, acknowledged with 1. The
    // existing file raises an okCancel that 0 cancels.
    const Case cases[] = {
        { "a failed write", temp.folder.getChildFile ("no/such/folder/Other"), DialogRequest::Kind::notice, 1 },
        { "a cancelled replacement", taken, DialogRequest::Kind::okCancel, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        saveAs (c.chosen);
        ASSERT_EQ (last().request.kind, c.asked);
        answerLast (c.answer);
        // The chosen path becomes the current folder even though nothing was written.
        EXPECT_EQ (model().getPresetPaths().getCurrentFolder(), c.chosen.getFullPathName());

        choose (PresetController::savePresetAsItem);
        ASSERT_EQ (last().request.kind, DialogRequest::Kind::saveFile);
        // The next save chooser opens at that same path.
        EXPECT_EQ (last().request.initialFile, c.chosen);
        answerLast (0);
    }
    // The cancelled replacement left the taken file's bytes as they were.
    EXPECT_EQ (taken.loadFileAsString(), "keep me");
}

// The box keeps the keyboard focus after a click; its items are actions, so keys must not step
// through them ("New Preset" would reset every parameter without a question).
TEST_F (PresetMenu, KeysNeverSelectOrRunAnItem)
{
    open();
    // A non-default value that New Preset resets to 0, which makes an accidental reset visible.
    setParameter ("Global", 4, 1.0);
    auto& box = controller().getPresetBox();

    // Counts comboBoxChanged calls to prove that keys cause no change notification at all.
    struct Changes : juce::ComboBox::Listener
    {
        void comboBoxChanged (juce::ComboBox*) override { ++count; }
        int count = 0;
    } changes;
    box.addListener (&changes);

    const auto asked = service.entries.size();
    for (const auto key : { juce::KeyPress::downKey, juce::KeyPress::rightKey, juce::KeyPress::upKey, juce::KeyPress::leftKey })
    {
        SCOPED_TRACE (key);
        box.keyPressed (juce::KeyPress (key));
        // Pumping lets any queued message run before the checks.
        pump (20);
        EXPECT_EQ (changes.count, 0);
        EXPECT_EQ (box.getSelectedId(), 0);
        EXPECT_EQ (getParameter ("Global", 4), 1.0);
        EXPECT_EQ (service.entries.size(), asked);
    }

    // Only a choice in the opened menu runs an item; a selection made any other way runs none.
    box.setSelectedId (PresetController::newPresetItem, juce::sendNotificationSync);
    pump (20);
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (getParameter ("Global", 4), 1.0);
    EXPECT_EQ (service.entries.size(), asked);

    // Return opens the menu.
    box.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([&] { return service.entries.size() == asked + 1; }));
    EXPECT_EQ (last().request.kind, DialogRequest::Kind::menu);
    answerLast (PresetController::newPresetItem);
    // No tracks are loaded, so New Preset asks nothing and resets Global 4 to 0.
    pump (60);
    EXPECT_EQ (getParameter ("Global", 4), 0.0);
    box.removeListener (&changes);
}

TEST_F (PresetMenu, AFailedWriteIsReportedAndChangesNoCurrentPreset)
{
    open();
    // "Kept" becomes the current preset, the one the failed write must leave in place.
    saveAs (temp.folder.getChildFile ("Kept"));
    const auto kept = model().getPresetPaths().getCurrentPreset();

    const auto unwritable = temp.folder.getChildFile ("no/such/folder/Other");
    saveAs (unwritable);
    ASSERT_EQ (last().request.kind, DialogRequest::Kind::notice);
    EXPECT_EQ (last().request.title, "ZARVO Korvidan");
    // The notice names the target path with the kvd extension added.
    EXPECT_TRUE (last().request.text.contains (unwritable.withFileExtension ("kvd").getFullPathName()));
    EXPECT_EQ (model().getPresetPaths().getCurrentPreset(), kept);
    EXPECT_EQ (shownName(), "Kept");

    // A host state saved without a preset has a current preset with no path: nothing to write to.
    juce::XmlElement state ("Korvidan");
    model().setState (state, {}, korvix::Korvidan::hostState);
    ASSERT_TRUE (model().getPresetPaths().hasCurrentPreset());
    choose (PresetController::savePresetItem);
    EXPECT_EQ (last().request.kind, DialogRequest::Kind::saveFile);
}

TEST_F (PresetMenu, SaveAsDefaultAsksTheSecondTimeAndNeverSetsStartupLoadingOnAFailedWrite)
{
    auto& presets = open();
    // The default preset path lies directly inside the preset root, as the check below confirms.
    const juce::File defaultPreset (model().getPresetPaths().getDefaultPreset());

    const auto asked = service.entries.size();
    // The first save as default finds no file, writes it without asking, and sets Preferences 0 to
    // 1.
    choose (PresetController::saveDefaultItem);
    EXPECT_EQ (service.entries.size(), asked + 1) << "no question the first time";
    EXPECT_TRUE (defaultPreset.existsAsFile());
    EXPECT_EQ (defaultPreset.getParentDirectory(), root());
    EXPECT_EQ (getParameter ("Preferences", 0), 1.0);

    // Now the file exists, so a confirmation is asked, and 0 cancels it.
    choose (PresetController::saveDefaultItem);
    ASSERT_EQ (last().request.kind, DialogRequest::Kind::okCancel);
    EXPECT_TRUE (last().request.text.startsWith ("Saving the current preset as the default will overwite"));
    answerLast (0);

    // A regular file where the preset root should be: even a privileged write fails.
    setParameter ("Preferences", 0, 0.0);
    presets.newPreset();
    // A regular file in place of the root folder makes writing the default preset fail.
    root().deleteRecursively();
    ASSERT_TRUE (root().replaceWithText ("not a folder"));
    choose (PresetController::saveDefaultItem);
    ASSERT_EQ (last().request.kind, DialogRequest::Kind::notice);
    EXPECT_TRUE (last().request.text.contains (defaultPreset.getFullPathName()));
    EXPECT_EQ (getParameter ("Preferences", 0), 0.0);
    EXPECT_EQ (root().loadFileAsString(), "not a folder");
    EXPECT_EQ (shownName(), "Default");
    // The failed write sets no current preset, after newPreset cleared it.
    EXPECT_FALSE (model().getPresetPaths().hasCurrentPreset());
}

// A file that is missing (a name typed into the chooser) or no preset changes nothing, and a
// warning names it and says why.
TEST_F (PresetMenu, FilesThatAreNoPresetChangeNothingAndAreReported)
{
    open();
    // Track 4 is loaded and saved as "Good", then its gain is changed, so any reload would show as
    // a different gain.
    loadAndWait (4, wavs.mono);
    saveAs (temp.folder.getChildFile ("Good"));
    const auto good = model().getPresetPaths().getCurrentPreset();
    setParameter ("Track4", korvix::CallbackParameters::trackGain, -3.0);

    const juce::String notPreset = "The file is not a preset.", missing = "The file does not exist.";
    struct Case
    {
        const char* name;
        const char* text; // nullptr: no file
        juce::String reason;
    };
    // Truncated XML, an empty file, a document with a DOCTYPE and one with the wrong root each
    // count as no preset. Two names of files never created count as missing, with or without an
    // extension.
    const Case cases[] = {
        { "garbage.kvd", "<Korvidan><Version", notPreset },
        { "empty.kvd", "", notPreset },
        { "doctype.kvd", "<?xml version=\"1.0\"?><!DOCTYPE Korvidan [<!ENTITY a \"b\">]><Korvidan/>", notPreset },
        { "other.kvd", "<?xml version=\"1.0\"?><Something><ParameterManager/></Something>", notPreset },
        { "Typed.kvd", nullptr, missing },
        { "Typed", nullptr, missing },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp.folder.getChildFile (c.name);
        // A null text means the file is never created.
        if (c.text != nullptr)
            file.replaceWithText (c.text);
        choose (PresetController::openPresetItem);
        ASSERT_EQ (last().request.kind, DialogRequest::Kind::openFile);
        EXPECT_EQ (last().request.title, "Open Preset");
        answerLastWithFile (file);
        pump (20);

        ASSERT_EQ (last().request.kind, DialogRequest::Kind::notice);
        EXPECT_EQ (last().request.title, "ZARVO Korvidan");
        EXPECT_EQ (last().request.icon, juce::MessageBoxIconType::WarningIcon);
        // The message is a fixed lead line, the full path, a blank line, then the reason.
        EXPECT_EQ (last().request.text, "The preset could not be opened from\n" + file.getFullPathName() + "\n\n" + c.reason);
        answerLast (1);

        // Everything stays as it was: one sample in track 4, the changed gain, and "Good" as
        // current preset and shown name.
        EXPECT_EQ (model().getSampleManager().getNumSamples(), 1);
        EXPECT_TRUE (model().getSampleManager().isSampleReady (4));
        EXPECT_EQ (getParameter ("Track4", korvix::CallbackParameters::trackGain), -3.0);
        EXPECT_EQ (model().getPresetPaths().getCurrentPreset(), good);
        EXPECT_EQ (shownName(), "Good");
    }

    // From the "Presets" submenu: a listed preset that has gone meanwhile, and one that is none.
    for (const auto gone : { true, false })
    {
        SCOPED_TRACE (gone ? "gone" : "no preset");
        const auto listed = root().getChildFile ("Listed.kvd");
        ASSERT_TRUE (temp.folder.getChildFile ("Good.kvd").copyFileTo (listed));
        // Opening the menu builds the list of presets in the root. The reply 0 closes it without
        // running an item.
        pressBox();
        service.answer (service.entries.size() - 1, 0);
        // The listed file is deleted or replaced after the listing, before the choice is handled.
        ASSERT_TRUE (gone ? listed.deleteFile() : listed.replaceWithText ("<Other/>"));
        // The result is handled directly with the first listed id, which the test expects to mean
        // Listed.kvd.
        controller().handlePresetMenuResult (PresetController::firstListedPresetId);
        ASSERT_EQ (last().request.kind, DialogRequest::Kind::notice);
        EXPECT_EQ (last().request.text, "The preset could not be opened from\n" + listed.getFullPathName() + "\n\n" + (gone ? missing : notPreset));
        answerLast (1);
        EXPECT_EQ (shownName(), "Good");
        EXPECT_EQ (getParameter ("Track4", korvix::CallbackParameters::trackGain), -3.0);
        // Removed so the next round copies it fresh.
        listed.deleteFile();
    }
}

TEST_F (PresetMenu, NewPresetAsksWithTracksAndResetsAllButThePreferences)
{
    using P = korvix::CallbackParameters;
    open();
    loadAndWait (1, wavs.stereo);
    saveAs (temp.folder.getChildFile ("Before"));
    setParameter ("Track1", P::trackGain, -6.0);
    setParameter ("Global", 4, 1.0);
    // otherPreference is whichever of 0 and 1 Preferences 4 does not hold, so a reset would be
    // detected.
    const auto otherPreference = getParameter ("Preferences", 4) == 0.0 ? 1.0 : 0.0;
    setParameter ("Preferences", 4, otherPreference);

    choose (PresetController::newPresetItem);
    // With a track loaded, New Preset asks first. 0 keeps the track and the current name.
    ASSERT_EQ (last().request.kind, DialogRequest::Kind::okCancel);
    EXPECT_EQ (last().request.text, "Creating a new preset will remove all currently loaded B tracks.");
    EXPECT_EQ (last().request.icon, juce::MessageBoxIconType::WarningIcon);
    answerLast (0);
    EXPECT_EQ (model().getSampleManager().getNumSamples(), 1);
    EXPECT_EQ (shownName(), "Before");

    choose (PresetController::newPresetItem);
    // Confirming removes the tracks and resets Track1 gain to its spec default and Global 4 to 0.
    // Preferences 4 keeps its value.
    answerLast (1);
    EXPECT_EQ (model().getSampleManager().getNumSamples(), 0);
    EXPECT_EQ (getParameter ("Track1", P::trackGain), model().getParameterManager().getSpec ({ "Track1", P::trackGain }).defaultValue);
    EXPECT_EQ (getParameter ("Global", 4), 0.0);
    EXPECT_EQ (getParameter ("Preferences", 4), otherPreference);
    EXPECT_EQ (shownName(), "Default");
    setParameter ("Preferences", 4, 1.0 - otherPreference);

    // Without tracks nothing is asked; the next "Save Preset" asks where.
    const auto asked = service.entries.size();
    // No tracks are left, so only the menu is recorded.
    choose (PresetController::newPresetItem);
    EXPECT_EQ (service.entries.size(), asked + 1);
    choose (PresetController::savePresetItem);
    EXPECT_EQ (last().request.kind, DialogRequest::Kind::saveFile);
}

TEST_F (PresetMenu, OpeningKeepsTheEditorSizeButTheDefaultPresetBringsItsOwn)
{
    open();
    setParameter ("Global", 7, 2.0); // "Large"
    saveAs (temp.folder.getChildFile ("Large"));
    // The default preset is written while Global 7 is 2, so it carries that value.
    choose (PresetController::saveDefaultItem);
    setParameter ("Global", 7, 1.0);

    choose (PresetController::openPresetItem);
    // Opening Large.kvd leaves Global 7 at the current 1.0 even though the file holds 2.0.
    answerLastWithFile (temp.folder.getChildFile ("Large.kvd"));
    EXPECT_EQ (getParameter ("Global", 7), 1.0);
    EXPECT_EQ (shownName(), "Large");

    // No track loaded: no question.
    const auto asked = service.entries.size();
    // The default preset does restore its stored Global 7 value.
    choose (PresetController::openDefaultItem);
    EXPECT_EQ (service.entries.size(), asked + 1);
    EXPECT_EQ (getParameter ("Global", 7), 2.0);
    EXPECT_EQ (shownName(), "Default");

    // With a track it asks; a missing default preset gets its box and loads nothing.
    loadAndWait (0, wavs.mono);
    choose (PresetController::openDefaultItem);
    ASSERT_EQ (last().request.kind, DialogRequest::Kind::okCancel);
    EXPECT_EQ (last().request.text, "Opening the default preset will remove all currently loaded B tracks.");
    answerLast (0);
    EXPECT_EQ (model().getSampleManager().getNumSamples(), 1);

    // A default preset that is no preset: asked first, then nothing loads and the box says why.
    const juce::File defaultPreset (model().getPresetPaths().getDefaultPreset());
    // A wrong-root document as default preset: the question is confirmed, then a notice follows,
    // and neither the track nor the size changes.
    ASSERT_TRUE (defaultPreset.replaceWithText ("<Other/>"));
    const double size = getParameter ("Global", 7);
    choose (PresetController::openDefaultItem);
    answerLast (1);
    ASSERT_EQ (last().request.kind, DialogRequest::Kind::notice);
    EXPECT_EQ (last().request.text, "The preset could not be opened from\n" + defaultPreset.getFullPathName()
                                        + "\n\nThe file is not a preset.");
    EXPECT_EQ (model().getSampleManager().getNumSamples(), 1);
    EXPECT_EQ (getParameter ("Global", 7), size);

    // With the default file gone, the question reports it missing. Confirming still loads nothing
    // and leaves the track.
    ASSERT_TRUE (defaultPreset.deleteFile());
    choose (PresetController::openDefaultItem);
    ASSERT_EQ (last().request.kind, DialogRequest::Kind::okCancel);
    EXPECT_TRUE (last().request.text.startsWith ("The default preset cannot be found."));
    answerLast (1);
    EXPECT_EQ (model().getSampleManager().getNumSamples(), 1);
}

// A restore ends on the stream it brings back. "Selected Track" is restored after "AB Switch", and
// its echo reaches the model's selection rule (a new selection switches to B) on the way: from a
// reference selected and heard as B in any track but the first, "New Preset" ended on B and the
// host heard silence.
TEST_F (PresetMenu, NewAndDefaultPresetEndOnTheSelectionAndStreamTheyRestore)
{
    using P = korvix::CallbackParameters;
    open();
    auto& processorParameters = processor().getParameters();
    // Looks a processor parameter up by name and converts its normalised value into its own range.
    // An unknown name records a failure and returns -1.
    const auto hostValue = [&] (const char* name) {
        for (auto* p : processorParameters)
            if (p->getName (64) == name)
                return (double) static_cast<juce::RangedAudioParameter*> (p)->convertFrom0to1 (p->getValue());
        ADD_FAILURE() << name;
        return -1.0;
    };

    // Default presets without tracks: {selected track, "AB Switch"}.
    const auto defaultPreset = [this] (int track, double stream) {
        setParameter ("Global", P::selectedTrack, track);
        setParameter ("Global", P::abSwitch, stream);
        juce::XmlElement document ("Korvidan");
        model().getState (document, {}, korvix::Korvidan::hostState);
        document.removeAttribute ("pathtopreset");
        return document.toString();
    };
    // All three are captured before any track is loaded, so none of them holds tracks.
    const auto fourthOnA = defaultPreset (3, 0.0), fourthOnB = defaultPreset (3, 1.0), firstOnA = defaultPreset (0, 0.0);
    const juce::File defaultFile (model().getPresetPaths().getDefaultPreset());

    struct Case
    {
        const char* restore;
        const juce::String* preset; // the default preset opened; none for "New Preset"
        int from, track;
        double stream;
    };
    // New Preset must end on track 0 and A from either starting track. Each default preset must
    // end on the track and stream it stores, whatever track was selected before.
    const Case cases[] = {
        { "New Preset", nullptr, 0, 0, 0.0 },
        { "New Preset", nullptr, 3, 0, 0.0 },
        { "default, first on A", &firstOnA, 0, 0, 0.0 },
        { "default, first on A", &firstOnA, 3, 0, 0.0 },
        { "default, fourth on A", &fourthOnA, 0, 3, 0.0 },
        { "default, fourth on B", &fourthOnB, 0, 3, 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.restore) + " from track " + juce::String (c.from));

        // The user selects the reference and hears it as B (a click on the selected row toggles).
        loadAndWait (c.from, wavs.stereo);
        auto& row = editor->getContent().getPlaylistController().getRow (c.from);
        // At most two clicks: one may select the row, and a click on the selected row toggles to
        // B. The loop stops as soon as the AB switch is set.
        for (int click = 0; click < 2 && getParameter ("Global", P::abSwitch) == 0.0; ++click)
        {
            row.mouseDown (mouseEventAt (row, juce::ModifierKeys::leftButtonModifier));
            row.mouseUp (mouseEventAt (row, {}));
        }
        ASSERT_EQ (getParameter ("Global", P::selectedTrack), c.from);
        ASSERT_EQ (hostValue ("AB Switch"), 1.0);

        if (c.preset == nullptr)
        {
            choose (PresetController::newPresetItem);
        }
        else
        {
            ASSERT_TRUE (defaultFile.replaceWithText (*c.preset));
            choose (PresetController::openDefaultItem);
        }
        // Both paths ask because a track is loaded, and 1 confirms.
        ASSERT_EQ (last().request.kind, DialogRequest::Kind::okCancel) << "a track is loaded";
        answerLast (1);
        pump (100); // the editor's deferred notices, too

        EXPECT_EQ (model().getSampleManager().getNumSamples(), 0);
        // The host-facing values and the model must agree on the final track and stream.
        EXPECT_EQ (hostValue ("Selected Track"), c.track);
        EXPECT_EQ (hostValue ("AB Switch"), c.stream);
        EXPECT_EQ (getParameter ("Global", P::selectedTrack), c.track);
        EXPECT_EQ (getParameter ("Global", P::abSwitch), c.stream);
        // The meter's AB switch button is toggled exactly when the stream ends on B.
        EXPECT_EQ (editor->getContent().getMeterController().getABSwitch().getToggleState(), c.stream == 1.0);
    }
}

TEST_F (PresetMenu, TracksCuesLoopAndGainsComeBack)
{
    using P = korvix::CallbackParameters;
    open();
    // Copies give the two tracks distinct paths that the reload can be checked against.
    const auto first = temp.folder.getChildFile ("first.wav"), second = temp.folder.getChildFile ("second.wav");
    ASSERT_TRUE (wavs.tone.copyFileTo (first));
    ASSERT_TRUE (wavs.stereo.copyFileTo (second));
    loadAndWait (0, first);
    loadAndWait (7, second);
    const std::vector<std::tuple<std::string, int, double>> values {
        { "Track7", P::cue1Active, 1.0 },
        { "Track7", P::cue1Frame, 4800.0 },
        { "Track7", P::cue1Loop, 1.0 },
        { "Track7", P::cue1LoopFrame, 24000.0 },
        { "Track0", P::trackGain, -4.5 },
        { "Track7", P::trackGain, 2.0 },
    };
    for (const auto& [scope, index, value] : values)
        setParameter (scope, index, value);

    // Save, then a confirmed New Preset clears the tracks, so only the reopened file can bring
    // them back.
    saveAs (temp.folder.getChildFile ("Round"));
    choose (PresetController::newPresetItem);
    answerLast (1);
    ASSERT_EQ (model().getSampleManager().getNumSamples(), 0);

    choose (PresetController::openPresetItem);
    answerLastWithFile (temp.folder.getChildFile ("Round.kvd"));
    // Samples load asynchronously, so the test waits until both tracks report ready.
    ASSERT_TRUE (pumpUntil ([&] { return model().getSampleManager().isSampleReady (0) && model().getSampleManager().isSampleReady (7); }));
    EXPECT_EQ (model().getSampleManager().getSampleInfo (0)->getPath(), first.getFullPathName());
    EXPECT_EQ (model().getSampleManager().getSampleInfo (7)->getPath(), second.getFullPathName());
    for (const auto& [scope, index, value] : values)
        EXPECT_EQ (getParameter (scope, index), value) << scope << " " << index;

    // The records B plays from hold the same files again.
    EXPECT_EQ (model().getSampleManager().getSampleInfo (0)->getLength(), 96000);
}

TEST_F (PresetMenu, UISizeMenuTicksMarksAndSetsTheDefault)
{
    auto& presets = open();
    // Current and default size are both 1.0, so "Normal" is ticked and marked as the default.
    setParameter ("Preferences", 7, 1.0);
    setParameter ("Global", 7, 1.0);

    const auto menuEntries = [&] { return entriesOf (presets.buildUISizeMenu()); };
    auto entries = menuEntries();
    ASSERT_EQ (entries.size(), 6u);
    EXPECT_EQ (entries[1].text, "Normal (default)");
    EXPECT_EQ (entries[2].text, "Large");
    EXPECT_TRUE (entries[4].separator);
    EXPECT_EQ (entries[5].text, "Set Current as Default");
    {
        const auto sizeMenu = presets.buildUISizeMenu();
        juce::PopupMenu::MenuItemIterator it (sizeMenu);
        std::vector<std::pair<bool, bool>> tickedEnabled;
        while (it.next())
            tickedEnabled.push_back ({ it.getItem().isTicked, it.getItem().isEnabled });
        EXPECT_TRUE (tickedEnabled[1].first);
        EXPECT_FALSE (tickedEnabled[2].first);
        // "Set Current as Default" is disabled while the current size equals the default.
        EXPECT_FALSE (tickedEnabled[5].second) << "current equals default";
    }

    // A chosen size reaches the editor at the next flush.
    presets.getUISizeButton().triggerClick();
    pump();
    ASSERT_EQ (last().request.kind, DialogRequest::Kind::menu);
    answerLast (3);
    EXPECT_TRUE (pumpUntil ([&] { return editor->getWidth() == 1500; }));
    EXPECT_EQ (getParameter ("Global", 7), 2.0);

    const auto sizeMenu = presets.buildUISizeMenu();
    juce::PopupMenu::MenuItemIterator it (sizeMenu);
    // Six calls to next() land on the sixth item, "Set Current as Default", now enabled because
    // current and default differ.
    for (int i = 0; i < 6; ++i)
        it.next();
    EXPECT_TRUE (it.getItem().isEnabled);

    // Storing size 2 as the default updates Preferences 7 and the spec default of Global 7, and
    // the "(default)" mark moves to "Large".
    presets.handleUISizeMenuResult (PresetController::setSizeAsDefaultItem, 2);
    EXPECT_EQ (getParameter ("Preferences", 7), 2.0);
    EXPECT_EQ (model().getParameterManager().getSpec ({ "Global", 7 }).defaultValue, 2.0);
    EXPECT_EQ (menuEntries()[2].text, "Large (default)");
}

TEST_F (PresetMenu, LogoFollowsSizeAndMiniModeAndTogglesTheCredits)
{
    auto& presets = open();
    auto& root = editor->getContent();
    auto& logo = presets.getLogo();
    // Logo bounds at the unscaled layout.
    EXPECT_EQ (logo.getBounds(), juce::Rectangle<int> (53, 645, 180, 55));

    for (const auto& c : uiScaleCases)
    {
        setParameter ("Global", 7, c.choice);
        // timerCallback(0) flushes pending parameter changes into the editor straight away.
        root.timerCallback (0);
        // Choices of 2 and up show root image 6, smaller ones image 5.
        EXPECT_EQ (logo.getImage(), root.getImage (c.choice >= 2 ? 6 : 5)) << c.name;
    }

    // Global 11 at 1 hides the logo and 0 shows it again.
    setParameter ("Global", 11, 1.0);
    root.timerCallback (0);
    EXPECT_FALSE (logo.isVisible());
    setParameter ("Global", 11, 0.0);
    root.timerCallback (0);
    EXPECT_TRUE (logo.isVisible());

    EXPECT_FALSE (presets.getCredits().isVisible());
    // Each mouse-up on the logo toggles the credits.
    logo.mouseUp (mouseEventAt (logo, {}));
    EXPECT_TRUE (presets.getCredits().isVisible());
    logo.mouseUp (mouseEventAt (logo, {}));
    EXPECT_FALSE (presets.getCredits().isVisible());
}

TEST_F (PresetMenu, StripAtEveryScaleAndTheMenuItemColours)
{
    auto& presets = open();
    saveAs (temp.folder.getChildFile ("Strip Name"));
    // The strip area in unscaled pixels is scaled by each factor and rounded outward before
    // clipping.
    const juce::Rectangle<int> strip (0, 0, 287, 60);

    for (const auto& c : uiScaleCases)
    {
        auto& left = editor->getContent().getLeftBackground();
        const auto image = snapshot (left, c.factor).getClippedImage (strip.toFloat().transformedBy (juce::AffineTransform::scale (c.factor)).getSmallestIntegerContainer());
        // Snapshots are written for inspection. Only the colour check below decides the test.
        writeSnapshot (image, juce::String ("preset-strip-") + c.name);
        // The name's text colour appears inside the box.
        EXPECT_TRUE (areaContains (image, presets.getPresetBox().getBounds().toFloat(), juce::Colour (0xFFAEB7CA), c.factor, 40)) << c.name;
    }

    // Items of the preset menu: bright text, and the faint highlight under the pointer.
    juce::Image item (juce::Image::ARGB, 200, 48, true);
    {
        juce::Graphics g (item);
        g.fillAll (juce::Colours::black);
        // Two items drawn directly: the first active and not highlighted, the second active and
        // highlighted.
        auto& look = presets.getMenuLookAndFeel();
        look.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, false, false, "New Preset", {}, nullptr, nullptr);
        look.drawPopupMenuItem (g, { 0, 24, 200, 24 }, false, true, true, false, false, "Open Preset...", {}, nullptr, nullptr);
    }
    writeSnapshot (item, "preset-menu-items");
    EXPECT_TRUE (areaContains (item, { 0, 0, 200, 24 }, juce::Colour (0xFFBFC9DE), 1.0f, 2));
    // Near the right edge the first row stays black, and the second shows black overlaid with the
    // translucent highlight.
    EXPECT_EQ (probe (item, { 190, 2 }), juce::Colours::black);
    EXPECT_EQ (probe (item, { 190, 26 }), juce::Colours::black.overlaidWith (juce::Colour (0x1AFFFFFFu)));
}

} // namespace preset_menu_test
