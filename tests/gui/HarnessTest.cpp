// The harness's own parts that later tests lean on: the dialog service (fake and real), the
// launcher seam, generated files, the recording delegate, real mouse drags through the root.

#include "gui/GuiHarness.h"

#include "tracks/SampleManager.h"
#include "ui/widgets/ToggleButton.h"

namespace korvix::gui
{

// Each queued answer goes to the next request, in order, and is delivered only on a later
// message-loop turn. Result 1 maps to true for askOkCancel, and 2 passes straight through for
// askYesNoCancel. A text prompt answered with result 0 gives an empty optional, so its handler
// records "none". For the menu, the result is the chosen item id.
TEST (DialogClient, TypedRequestsReachTheServiceAndAnswersTheirHandlers)
{
    FakeDialogService service;
    korvix::DialogClient dialogs;
    using K = korvix::DialogRequest::Kind;

    std::vector<juce::String> results;
    service.queueAnswer ({ 1 });
    dialogs.askOkCancel ("Overwrite?", "The file exists.", [&] (bool ok) { results.push_back (ok ? "ok" : "cancel"); });
    service.queueAnswer ({ 2 });
    dialogs.askYesNoCancel ("Save?", "Keep the changes?", [&] (int r) { results.push_back (juce::String (r)); });
    service.queueAnswer ({ 1, {}, "My Folder" });
    dialogs.promptText ("New Folder", "Name:", "Untitled", [&] (std::optional<juce::String> t) { results.push_back (t.value_or ("none")); });
    service.queueAnswer ({ 0 });
    dialogs.promptText ("New Folder", "Name:", "", [&] (std::optional<juce::String> t) { results.push_back (t.value_or ("none")); });
    service.queueAnswer ({ 1, juce::File ("/tmp/a.kvd") });
    dialogs.chooseFileToSave ("Save Preset", {}, "*.kvd", [&] (juce::File f) { results.push_back (f.getFullPathName()); });
    service.queueAnswer ({ 7 });
    dialogs.showMenu ({}, nullptr, [&] (int id) { results.push_back ("item " + juce::String (id)); });

    // The six requests are recorded in call order, so entries[i] is the i-th dialog asked for.
    ASSERT_EQ (service.entries.size(), 6u);
    EXPECT_EQ (service.entries[0].request.kind, K::okCancel);
    EXPECT_EQ (service.entries[0].request.title, "Overwrite?");
    EXPECT_EQ (service.entries[0].request.text, "The file exists.");
    EXPECT_EQ (service.entries[2].request.initialText, "Untitled");
    EXPECT_EQ (service.entries[4].request.filePatterns, "*.kvd");
    EXPECT_EQ (service.entries[5].request.kind, K::menu);
    EXPECT_TRUE (results.empty()) << "answered before the message loop ran";
    // The client counts a request as open until its handler has run.
    EXPECT_EQ (dialogs.getNumOpen(), 6);

    pump();
    EXPECT_EQ (results, (std::vector<juce::String> { "ok", "2", "My Folder", "none", "/tmp/a.kvd", "item 7" }));
    EXPECT_EQ (dialogs.getNumOpen(), 0);

    // An answer runs its handler once.
    service.answer (0, 0);
    EXPECT_EQ (results.size(), 6u);
}

// Without a service, the client falls back to the framework's own modal alert window. That box
// either exits with a result, which reaches the handler, or disappears when its client is
// destroyed, in which case the handler never runs.
TEST (DialogClient, FrameworkBoxIsAnsweredOrTakenDownWithItsClient)
{
    // Clears any current service so that the fallback path is taken.
    korvix::DialogService::setCurrent (nullptr);
    auto& modal = *juce::ModalComponentManager::getInstance();

    std::optional<bool> answered;
    {
        korvix::DialogClient dialogs;
        dialogs.askOkCancel ("Delete Preset", "Sure?", [&] (bool ok) { answered = ok; });
        ASSERT_EQ (modal.getNumModalComponents(), 1);
        auto* box = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0));
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), "Delete Preset");
        EXPECT_EQ (box->getNumButtons(), 2);
        box->exitModalState (1); // what the OK button does
        pump();
        EXPECT_EQ (answered, std::optional<bool> (true));
    }

    // The second case destroys the client while its box is still modal.
    answered.reset();
    {
        korvix::DialogClient dialogs;
        dialogs.askYesNo ("Replace?", "", [&] (bool yes) { answered = yes; });
        ASSERT_EQ (modal.getNumModalComponents(), 1);
    }
    // Lets the box's teardown finish before the checks.
    pump();
    EXPECT_EQ (modal.getNumModalComponents(), 0);
    EXPECT_FALSE (answered.has_value());
}

// The folder name holds shell substitution, backticks and quotes. Both calls must hand the opener
// the whole path as a single argument. Revealing a file opens the folder that holds it, so the
// recorder expects the same vector twice.
TEST (Launcher, RevealStartsTheOpenerWithTheFolderAsOneArgument)
{
    TempFolder temp;
    LauncherRecorder launcher;
    const auto folder = temp.folder.getChildFile ("a $(touch pwned) `b` \"c\"");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("x.kvd");
    ASSERT_TRUE (file.replaceWithText ("x"));

    EXPECT_TRUE (korvix::platform::revealInFileManager (folder));
    EXPECT_TRUE (korvix::platform::revealInFileManager (file));
    // A path that does not exist returns false and launches nothing, which is why exactly two
    // launches are expected.
    EXPECT_FALSE (korvix::platform::revealInFileManager (temp.folder.getChildFile ("missing/y.kvd")));

    const std::vector<std::string> expected { "xdg-open", folder.getFullPathName().toStdString() };
    EXPECT_EQ (launcher.launches, (std::vector<std::vector<std::string>> { expected, expected }));
}

// Expected frames are rate times duration. For example, rate200k's 0.5 s at 200000 Hz gives 100000
// frames. The corrupt file must yield no reader at all.
TEST (WavFixtures, FilesHoldWhatTheirNamesSay)
{
    TempFolder temp;
    const WavFixtures wavs (temp.folder);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const struct
    {
        const juce::File* file;
        int channels;
        double rate;
        juce::int64 frames;
    } cases[] = {
        { &wavs.mono, 1, 44100.0, 44100 },
        { &wavs.stereo, 2, 48000.0, 48000 },
        { &wavs.threeChannels, 3, 48000.0, 24000 },
        { &wavs.rate200k, 2, 200000.0, 100000 },
        { &wavs.silent, 2, 48000.0, 48000 },
        { &wavs.halfSecond, 2, 48000.0, 24000 },
        { &wavs.zeroLength, 2, 48000.0, 0 },
        { &wavs.tone, 2, 48000.0, 96000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file->getFileName());
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (*c.file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((int) reader->numChannels, c.channels);
        EXPECT_EQ (reader->sampleRate, c.rate);
        EXPECT_EQ (reader->lengthInSamples, c.frames);
    }
    EXPECT_EQ (std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (wavs.corrupt)), nullptr);

    // The tone's level, measured independently of how it was written: peak and RMS of a sine.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wavs.tone));
    juce::AudioBuffer<float> audio (2, 96000);
    // Both reader channels are used, filling the two buffer channels.
    reader->read (&audio, 0, 96000, 0, true, true);
    // Peak comes from channel 0 and RMS from channel 1, so the check covers both channels.
    const auto peak = juce::Decibels::gainToDecibels (audio.getMagnitude (0, 0, 96000));
    const auto rms = juce::Decibels::gainToDecibels (audio.getRMSLevel (1, 0, 96000));
    EXPECT_NEAR (peak, WavFixtures::toneLevelDb, 0.01);
    // A sine's RMS is its peak divided by √2, which is 3.0103 dB lower. A -6 dB peak therefore
    // gives an RMS of about -9.01 dB.
    EXPECT_NEAR (rms, WavFixtures::toneLevelDb - 3.0103, 0.01);
    const auto silent = std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (wavs.silent));
    juce::AudioBuffer<float> zeros (2, 48000);
    silent->read (&zeros, 0, 48000, 0, true, true);
    // The two-argument getMagnitude spans all channels, so every sample of the silent file must be
    // exactly zero.
    EXPECT_EQ (zeros.getMagnitude (0, 48000), 0.0f);
}

// Checks the recording delegate's two rules. A write reaches every listener except its source, and
// a write from elsewhere reaches the bound button.
TEST (RecordingDelegate, BoundButtonWritesForOthersAndHearsTheirChanges)
{
    RecordingEditorDelegate delegate;
    korvix::ParameterSpec spec;
    spec.min = 0.0;
    spec.max = 1.0;
    delegate.define ({ "Global", 11 }, spec);

    RecordingListener other;
    delegate.addListener ({ "Global", 11 }, &other);
    korvix::ToggleButton button (&delegate, {});
    button.setParameter ({ "Global", 11 });
    // Registering a listener calls it back at once with the current value, so those calls are
    // cleared before the click.
    other.calls.clear();

    // The click toggles the value from 0 to 1. The delegate tells the other listener but skips the
    // button, which was the write's source.
    button.triggerClick();
    pump();
    ASSERT_EQ (other.calls.size(), 1u);
    EXPECT_EQ (other.calls[0].value, 1.0);
    const auto& write = delegate.calls.back();
    EXPECT_EQ (write.operation, "setValue");
    EXPECT_EQ (write.listener, &button) << "the button is the write's source, so it is not called back";

    // Here the other listener is the source, so only the button hears the change and turns off.
    delegate.setValue ({ "Global", 11 }, 0.0, &other);
    EXPECT_FALSE (button.getToggleState());
}

//==============================================================================
namespace harness_test
{
// Starts a drag only after the pointer has moved more than 5 pixels and no drag is already active.
// This gives one drag per gesture, which the test then asks the root container for.
struct DragSource : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::orange); }
    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (e.getDistanceFromDragStart() > 5)
            if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
                if (! container->isDragAndDropActive())
                    container->startDragging ("Korvidan_CueDrag", this);
    }
};

// Accepts any source and records the description and source component of whatever is dropped on
// it.
struct DropTarget : juce::Component, juce::DragAndDropTarget
{
    juce::String dropped;
    juce::Component* source = nullptr;
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::teal); }
    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDropped (const SourceDetails& details) override
    {
        dropped = details.description.toString();
        source = details.sourceComponent.get();
    }
};
} // namespace harness_test

using RealMouseDrag = EditorFixture;

TEST_F (RealMouseDrag, ADragStartedOnThePaneLandsInAnotherPane)
{
    RealMouse mouse;
    // Real pointer input needs XTest on the display. Without it the test is skipped rather than
    // failed.
    if (! mouse.isAvailable())
        GTEST_SKIP() << "no XTest on this display";

    auto editor = openEditor();
    auto& root = editor->getContent();
    harness_test::DragSource source;
    harness_test::DropTarget target;
    source.setBounds (100, 300, 60, 30);
    root.getLeftBackground().addAndMakeVisible (source);
    target.setBounds (100, 20, 200, 60);
    root.getPlaylistPane().addAndMakeVisible (target);
    EXPECT_EQ (juce::DragAndDropContainer::findParentDragContainerFor (&source), &root);

    showOnDesktop (*editor);
    // The target's centre is converted to screen coordinates, because the real mouse moves in
    // screen space.
    ASSERT_TRUE (dragWithRealMouse (mouse, source, target.localPointToGlobal (target.getLocalBounds().getCentre()), root));
    // The drop can arrive a few message-loop turns after the release, so the test waits up to 2 s
    // for it.
    pumpUntil ([&] { return target.dropped.isNotEmpty(); }, 2000);

    EXPECT_EQ (target.dropped, "Korvidan_CueDrag");
    EXPECT_EQ (target.source, &source);
    // Detaches the test's own components from the panes before they go out of scope.
    root.getLeftBackground().removeChildComponent (&source);
    root.getPlaylistPane().removeChildComponent (&target);
}

} // namespace korvix::gui
