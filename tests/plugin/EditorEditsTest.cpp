// Runs under Xvfb of its own (CTest test plugin.EditorEdits).
//
// A host takes every gesture and value a plug-in reports as the user's edit: it marks the session
// modified and, while it writes automation, records a point. Opening the editor must report
// nothing, nor change what plays; a click on a control reports exactly its own edit; an edit that only the plug-in's state
// holds (no host parameter) reaches the host as a notice that the state changed.

#include "common/PositionFile.h"
#include "plugin/EditorPoints.h"
#include "plugin/EditorWindows.h"
#include "plugin/HostToolRunner.h"
#include "plugin/PluginFixture.h"

#include "tools/host/EditorSnapshot.h"
#include "tools/host/X11Input.h"
#include "tools/host/X11Support.h"

#include <functional>
#include <optional>
#include <vector>

namespace korvix::test
{
namespace
{
// What the plug-in reports to its host, as the host hears it.
struct EditSpy : juce::AudioProcessorListener
{
    EditSpy (juce::AudioProcessor& p, bool isVst3) : processor (p), vst3 (isVst3) { processor.addListener (this); }
    ~EditSpy() override { processor.removeListener (this); }

    juce::String nameOf (int index) const { return processor.getParameters()[index]->getName (100); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        reports.add ("value " + nameOf (index) + " " + juce::String (value));
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { reports.add ("begin " + nameOf (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { reports.add ("end " + nameOf (index)); }

    // The VST3 plug-in's "dirty" call reaches the host as a change to state that is no
    // parameter's, the VST2 plug-in's display update as a program and parameter-info change
    // (which the host's own restore of a VST3 state also sends).
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (vst3 ? details.nonParameterStateChanged : details.programChanged && details.parameterInfoChanged)
        {
            reports.add ("state changed");
            ++stateNotices;
        }
    }

    // The reports less the VST3 host's own readings of every parameter: after a state or a
    // notice of changed values the framework's hosting reads each value in turn and tells its
    // listeners of each, as it does of an edit.
    juce::StringArray edits() const
    {
        const auto& parameters = processor.getParameters();
        const auto readsAll = [&] (int first) {
            if (! vst3 || first + parameters.size() > reports.size())
                return false;
            for (int i = 0; i < parameters.size(); ++i)
                if (! reports[first + i].startsWith ("value " + nameOf (i) + " "))
                    return false;
            return true;
        };
        juce::StringArray result;
        for (int k = 0; k < reports.size();)
        {
            if (readsAll (k))
                k += parameters.size();
            else
                result.add (reports[k++]);
        }
        return result;
    }

    juce::AudioProcessor& processor;
    const bool vst3;
    juce::StringArray reports;
    int stateNotices = 0;
};

// The tab buttons along the top of an editor opened at the screen's top left.
juce::Point<int> tabCentre (int index)
{
    return { 307 + 105 * index + 44, 17 + 32 };
}

// Sets a parameter's value in a state document, by scope element and parameter name.
void setInDocument (juce::XmlElement& document, const char* scope, const char* name, double value)
{
    for (auto* p : document.getChildByName ("ParameterManager")->getChildByName (scope)->getChildWithTagNameIterator ("Parameter"))
        if (p->getStringAttribute ("name") == name)
            p->setAttribute ("mapped", value);
}

// A state of a fresh instance with the selected page and track 0's playback mode, and a
// reference in track 0 when one is given.
juce::MemoryBlock stateWith (host::HostedPlugin& plugin, int page, int mode, const juce::File& reference)
{
    auto document = stateDocument (plugin.getState());
    if (document == nullptr)
        return {};
    if (reference != juce::File())
    {
        auto* sample = document->getChildByName ("SampleManager")->createNewChildElement ("Sample");
        sample->setAttribute ("index", 0);
        sample->setAttribute ("path", reference.getFullPathName());
    }
    setInDocument (*document, "Global", "Selected Tab", page);
    setInDocument (*document, "Track0", "Track Sync", mode);
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*document, state);
    return state;
}

// The framework's popup menus here: a 2-pixel border and rows 22 pixels high.
int menuRowCentre (int row)
{
    return 2 + 22 * row + 11;
}

// The framework's file chooser, which opens 600 x 500: its path box, the first row of its file
// list and its file name box, from its top left.
const juce::Point<int> chooserPathBox { 276, 61 };
const juce::Point<int> chooserFirstRow { 100, 93 };
const juce::Point<int> chooserFileNameBox { 325, 500 - 61 };

// Whether a window shows light text on its dark background in the area (its own coordinates).
bool showsText (const host::ScreenWindow& window, juce::Rectangle<int> area)
{
    host::WindowPixels pixels;
    std::string error;
    if (! host::grabWindow (window.id, pixels, error))
        return false;
    area = area.getIntersection ({ pixels.width, pixels.height });
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if ((pixels.argb[(size_t) y * (size_t) pixels.width + (size_t) x] & 0xff) > 0xc0)
                return true;
    return false;
}

// Whether the playback page's detail view draws a waveform along its middle: the views take a
// reference's waveform some time after its state is restored.
bool showsWaveform (host::EditorSnapshot& editor)
{
    juce::String error;
    const auto strip = editor.grab (error, { detailWaveform.x - 200, detailWaveform.y - 5, 400, 10 });
    const auto wave = juce::Colour (0xFFD18952u);
    for (int y = 0; y < strip.getHeight(); ++y)
        for (int x = 0; x < strip.getWidth(); ++x)
        {
            const auto c = strip.getPixelAt (x, y);
            if (std::abs (c.getRed() - wave.getRed()) < 16 && std::abs (c.getGreen() - wave.getGreen()) < 16
                && std::abs (c.getBlue() - wave.getBlue()) < 16)
                return true;
        }
    return false;
}

// A host parameter's value as the host shows it.
juce::String hostText (host::HostedPlugin& plugin, const juce::String& name)
{
    for (auto* p : plugin.getInstance().getParameters())
        if (p->getName (100) == name)
            return p->getCurrentValueAsText();
    ADD_FAILURE() << "no host parameter " << name;
    return {};
}

// A file chooser once it has drawn its path.
std::optional<host::ScreenWindow> waitForChooser (const std::string& title)
{
    auto chooser = waitForWindow (title);
    if (chooser && ! pumpUntil ([&] { return showsText (*chooser, { 16, chooserPathBox.y - 9, 200, 18 }); }))
        chooser.reset();
    return chooser;
}

// The user's mouse and keyboard through the X server, as assertions.
struct User
{
    ::testing::AssertionResult click (juce::Point<int> at) { return taken (host::clickAt (at.x, at.y, error)); }
    // At a point of a window, from its top left.
    ::testing::AssertionResult clickIn (const std::optional<host::ScreenWindow>& window, juce::Point<int> at)
    {
        if (! window)
            return ::testing::AssertionFailure() << "the window never showed";
        return click (at + juce::Point<int> (window->x, window->y));
    }
    ::testing::AssertionResult scroll (juce::Point<int> at, int notches) { return taken (host::scrollAt (at.x, at.y, notches, error)); }
    ::testing::AssertionResult type (const juce::String& text) { return taken (host::typeText (text.toStdString(), error)); }

private:
    ::testing::AssertionResult taken (bool ok) { return ok ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << error; }
    std::string error;
};

// The path of the file in track 0 in the state, or an empty string.
juce::String firstTrackPath (host::HostedPlugin& plugin)
{
    if (const auto document = stateDocument (plugin.getState()))
        if (auto* samples = document->getChildByName ("SampleManager"))
            for (auto* sample : samples->getChildWithTagNameIterator ("Sample"))
                if (sample->getIntAttribute ("index", -1) == 0)
                    return sample->getStringAttribute ("path");
    return {};
}
} // namespace

using PluginEditorEdits = PluginTest;
KORVIDAN_FOR_BOTH_FORMATS (PluginEditorEdits);

// Every page and every playback mode, with and without a reference loaded: the editor opens twice
// (the second time from the state the first left) and reports nothing either time. Nor does it
// set a cue: in Sync the pane's sync cue reached the host as the fourth cue, whose echo set that
// cue where the reference stood.
TEST_P (PluginEditorEdits, OpeningTheEditorReportsNothingAndChangesNoCue)
{
    const ScratchFolder scratch;
    const auto reference = scratch.folder.getChildFile ("reference.wav");
    ASSERT_TRUE (writeWav (reference, noise (2, 48000), 48000.0));

    const char* modes[] = { "Latch", "Cue", "Sync", "Manual" };
    for (const bool loaded : { false, true })
        for (int mode = 0; mode < 4; ++mode)
        {
            const int page = (mode + (loaded ? 3 : 0)) % 6;
            SCOPED_TRACE (juce::String (modes[mode]) + ", page " + juce::String (page) + (loaded ? ", a reference loaded" : ", no reference"));

            auto plugin = loadPrepared();
            ASSERT_NE (plugin, nullptr);
            {
                EditSpy spy (plugin->getInstance(), isVst3());
                plugin->setState (stateWith (*plugin, page, mode, loaded ? reference : juce::File()));
                host::EditorSnapshot::pump (0.3);
                EXPECT_EQ (spy.stateNotices, 0) << "restoring: " << spy.reports.joinIntoString (", ");
            }

            for (int opening = 0; opening < 2; ++opening)
            {
                EditSpy spy (plugin->getInstance(), isVst3());
                juce::String error;
                auto editor = host::EditorSnapshot::open (*plugin, error);
                ASSERT_NE (editor, nullptr) << error;
                host::EditorSnapshot::pump (0.5);
                editor.reset();
                host::EditorSnapshot::pump (0.1);

                EXPECT_TRUE (spy.reports.isEmpty()) << "opening " << opening + 1 << ": " << spy.reports.joinIntoString (", ");
            }
            for (int cue = 1; cue <= 4; ++cue)
                EXPECT_EQ (stateValue (*plugin, "Track0", "Cue " + juce::String (cue) + " Active"), 0.0) << "cue " << cue;
        }
}

// A host restores what it saved: the restore, and the preparing and playing after it, report no
// gesture and no value (the host would take each as the user's edit: the session marked
// modified, an undo step), and the host reads the restored values afterwards. Each state is
// restored over the one before it, so every host parameter named changes both ways.
TEST_P (PluginEditorEdits, RestoringAStateReportsNoEditAndTheHostReadsTheRestoredValues)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    struct Saved
    {
        const char* name;
        int page, cue; // "Selected Tab" and "Selected Cue", from 0
        juce::MemoryBlock state;
    };
    Saved states[] = { { "the defaults", 0, 0, {} },
                       { "the Spectrum page", 1, 0, {} },
                       { "cue 2 selected of cues 1 and 2", 0, 1, {} },
                       { "the Stereo Image page and cue 2", 3, 1, {} } };
    for (auto& saved : states)
    {
        auto document = stateDocument (plugin->getState());
        ASSERT_NE (document, nullptr);
        setInDocument (*document, "Global", "Selected Tab", saved.page);
        setInDocument (*document, "Global", "Selected Cue", saved.cue);
        setInDocument (*document, "Track0", "Selected Cue", saved.cue);
        if (saved.cue != 0)
            for (const char* name : { "Cue 1", "Cue 2" })
            {
                setInDocument (*document, "Track0", (juce::String (name) + " Active").toRawUTF8(), 1.0);
                setInDocument (*document, "Track0", (juce::String (name) + " Frame").toRawUTF8(), name[4] == '1' ? 4800.0 : 9600.0);
            }
        juce::AudioProcessor::copyXmlToBinary (*document, saved.state);
    }

    const char* const pages[] = { "Playback", "Spectrum", "Correlation", "Stereo Image", "Dynamics", "Loudness" };
    for (int round = 0; round < 2; ++round)
        for (const auto& saved : states)
        {
            SCOPED_TRACE (juce::String (saved.name) + ", round " + juce::String (round + 1));
            EditSpy spy (plugin->getInstance(), isVst3());
            plugin->setState (saved.state);
            plugin->prepare (48000.0, 512);
            juce::AudioBuffer<float> silence (2, 4800);
            silence.clear();
            renderInRealTime (*plugin, silence);
            host::EditorSnapshot::pump (0.2);
            plugin->release();

            EXPECT_TRUE (spy.edits().isEmpty()) << spy.edits().joinIntoString (", ");
            EXPECT_EQ (plugin->findParameter ("Selected Tab")->getCurrentValueAsText(), pages[saved.page]);
            EXPECT_EQ (plugin->findParameter ("Selected Cue")->getCurrentValueAsText(), juce::String (saved.cue + 1));
            EXPECT_EQ (stateValue (*plugin, "Global", "Selected Tab"), saved.page);
            EXPECT_EQ (stateValue (*plugin, "Global", "Selected Cue"), saved.cue);
        }
}

TEST_P (PluginEditorEdits, AClickOnAControlReportsExactlyItsOwnEdit)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    juce::String error;
    auto editor = host::EditorSnapshot::open (*plugin, error);
    ASSERT_NE (editor, nullptr) << error;
    host::EditorSnapshot::pump (0.5);

    EditSpy spy (plugin->getInstance(), isVst3());
    std::string clickError;
    ASSERT_TRUE (host::clickAt (tabCentre (2).x, tabCentre (2).y, clickError)) << clickError;
    pumpUntil ([&] { return spy.reports.size() >= 3; }, 5.0);
    host::EditorSnapshot::pump (0.3);
    EXPECT_EQ (spy.reports.joinIntoString (", "), "begin Selected Tab, value Selected Tab 0.4, end Selected Tab");
}

// Cue 3's button dragged onto the waveform sets cue 3 there and selects it, and the host hears of
// the selection as of a click: one gesture on "Selected Cue", whose value is then the lit cue's.
// The next opening lights the same cue and has nothing to tell; it told the host the selection
// the drag had kept from it.
TEST_P (PluginEditorEdits, ACueDraggedOntoTheWaveformIsSelectedForTheHostAndTheNextOpeningReportsNothing)
{
    const ScratchFolder scratch;
    const auto reference = scratch.folder.getChildFile ("reference.wav");
    ASSERT_TRUE (writeWav (reference, noise (2, 96000), 48000.0));

    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    plugin->setState (stateWith (*plugin, 0, 0, reference)); // Latch, the playback page
    ASSERT_EQ (hostText (*plugin, "Selected Cue"), "1");
    juce::String error;
    auto editor = host::EditorSnapshot::open (*plugin, error);
    ASSERT_NE (editor, nullptr) << error;
    ASSERT_TRUE (pumpUntil ([&] { return showsWaveform (*editor); })) << "the waveform never showed";
    host::EditorSnapshot::pump (0.3);

    {
        EditSpy spy (plugin->getInstance(), isVst3());
        std::string dragError;
        ASSERT_TRUE (host::dragBetween (
            thirdCueButton.x, thirdCueButton.y, detailWaveform.x, detailWaveform.y, 12,
            [] { host::EditorSnapshot::pump (0.025); }, dragError))
            << dragError;
        ASSERT_TRUE (pumpUntil ([&] { return stateValue (*plugin, "Track0", "Cue 3 Active") == 1.0; }, 5.0))
            << "the drop set no cue";
        host::EditorSnapshot::pump (0.3);

        const auto frame = stateValue (*plugin, "Track0", "Cue 3 Frame");
        EXPECT_GT (frame, 0.3 * 96000.0) << "not where it was dropped";
        EXPECT_LT (frame, 0.7 * 96000.0) << "not where it was dropped";
        EXPECT_EQ (stateValue (*plugin, "Track0", "Selected Cue"), 2.0) << "the track's selected cue";
        EXPECT_EQ (hostText (*plugin, "Selected Cue"), "3");
        juce::StringArray gestures;
        for (const auto& r : spy.reports)
            if (r.startsWith ("begin "))
                gestures.add (r);
        EXPECT_EQ (gestures.joinIntoString (", "), "begin Selected Cue") << spy.reports.joinIntoString (", ");
    }

    editor.reset();
    host::EditorSnapshot::pump (0.1);
    EditSpy spy (plugin->getInstance(), isVst3());
    editor = host::EditorSnapshot::open (*plugin, error);
    ASSERT_NE (editor, nullptr) << error;
    host::EditorSnapshot::pump (0.5);
    editor.reset();
    host::EditorSnapshot::pump (0.1);
    EXPECT_TRUE (spy.reports.isEmpty()) << "opening: " << spy.reports.joinIntoString (", ");
    EXPECT_EQ (hostText (*plugin, "Selected Cue"), "3");
}

// The host switches to a track whose selected cue is another than the one it holds, the editor
// closed: the editor's next opening (B silent, so the opening places B at the track's cue)
// reports nothing. The VST2's host hears at the switch that its "Selected Cue" follows the track;
// the framework's VST3 wrapper passes on no change a plug-in makes while it applies one of the
// host's.
TEST_P (PluginEditorEdits, ATrackSwitchedByTheHostBringsItsCueAndTheNextOpeningReportsNothing)
{
    const ScratchFolder scratch;
    const auto reference = scratch.folder.getChildFile ("reference.wav");
    ASSERT_TRUE (writeWav (reference, noise (2, 96000), 48000.0));

    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    {
        auto document = stateDocument (stateWith (*plugin, 0, 0, reference));
        ASSERT_NE (document, nullptr);
        setInDocument (*document, "Track0", "Cue 3 Active", 1.0);
        setInDocument (*document, "Track0", "Cue 3 Frame", 48000.0);
        setInDocument (*document, "Track0", "Selected Cue", 2.0);
        setInDocument (*document, "Global", "Selected Track", 1.0);
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*document, state);
        plugin->setState (state);
    }
    ASSERT_EQ (hostText (*plugin, "Selected Cue"), "1");

    juce::String error;
    ASSERT_TRUE (plugin->setParameter ("Selected Track", "text:1", error)) << error;
    juce::AudioBuffer<float> silence (2, 4800);
    silence.clear();
    renderInRealTime (*plugin, silence);
    ASSERT_TRUE (pumpUntil ([&] { return stateValue (*plugin, "Global", "Selected Track") == 0.0; }, 5.0));
    if (! isVst3())
        EXPECT_TRUE (pumpUntil ([&] { return hostText (*plugin, "Selected Cue") == "3"; }, 2.0)) << hostText (*plugin, "Selected Cue");

    EditSpy spy (plugin->getInstance(), isVst3());
    auto editor = host::EditorSnapshot::open (*plugin, error);
    ASSERT_NE (editor, nullptr) << error;
    host::EditorSnapshot::pump (0.5);
    editor.reset();
    host::EditorSnapshot::pump (0.1);
    EXPECT_TRUE (spy.reports.isEmpty()) << "opening: " << spy.reports.joinIntoString (", ");
    EXPECT_EQ (stateValue (*plugin, "Track0", "Cue 3 Frame"), 48000.0);
}

// Edits that only the plug-in holds reach the host as a change of its state, made as a user makes
// them in the editor, one after another, each from a state where it changes something: nothing
// is reported before them, and each is reported.
TEST_P (PluginEditorEdits, EachEditHeldOnlyInTheStateReachesTheHost)
{
    const ScopedSettings noTooltips ({ { "Tooltips", "0" } }); // no tooltip windows among the menus
    const ScratchFolder scratch;
    const auto reference = scratch.folder.getChildFile ("reference.wav");
    ASSERT_TRUE (writeWav (reference, noise (2, 48000), 48000.0));
    // The reference's chooser starts in the music folder while the track holds no file: kept
    // empty, it lists a file only once the folder typed is read.
    ASSERT_TRUE (juce::File::getSpecialLocation (juce::File::userMusicDirectory).createDirectory());

    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);

    // A preset in the plug-in's preset folder: the fresh state with another gain on track 0.
    const auto preset = configFolder().getChildFile ("VST3 Presets/Halvoria/ZARVO Korvidan/Notice.kvd");
    const juce::ScopeGuard removePreset { [&] { preset.deleteFile(); } };
    {
        auto document = stateDocument (plugin->getState());
        ASSERT_NE (document, nullptr);
        setInDocument (*document, "Track0", "Track Gain", -6.0);
        ASSERT_TRUE (preset.getParentDirectory().createDirectory());
        ASSERT_TRUE (document->writeTo (preset));
    }

    EditSpy spy (plugin->getInstance(), isVst3());
    juce::String error;
    auto editor = host::EditorSnapshot::open (*plugin, error);
    ASSERT_NE (editor, nullptr) << error;
    host::EditorSnapshot::pump (0.5);
    ASSERT_EQ (spy.stateNotices, 0) << "opening: " << spy.reports.joinIntoString (", ");

    User user;
    const auto trackValue = [&] (const char* name) { return stateValue (*plugin, "Track0", name); };
    struct Edit
    {
        const char* name;
        std::function<void()> make; // fails the test when a window or a list never shows
        std::function<bool()> done; // the state holds the edit
    };
    const Edit edits[] = {
        { "a reference loaded from the track's menu",
          [&] {
              ASSERT_TRUE (user.click (firstTrackMenu));
              ASSERT_TRUE (user.clickIn (waitForMenu(), { 100, menuRowCentre (0) })); // "Load Audio File..."
              // Its file name box takes no text (several files may be chosen): the folder goes
              // into the path box, and a double-click on the file opens it.
              const auto chooser = waitForChooser ("Load Audio File");
              ASSERT_TRUE (user.clickIn (chooser, chooserPathBox));
              ASSERT_TRUE (user.type (scratch.folder.getFullPathName() + "\n"));
              ASSERT_TRUE (pumpUntil ([&] { return showsText (*chooser, { 30, chooserFirstRow.y - 8, 170, 16 }); }))
                  << "the chooser never listed the file";
              ASSERT_TRUE (user.clickIn (chooser, chooserFirstRow));
              ASSERT_TRUE (user.clickIn (chooser, chooserFirstRow));
          },
          [&] { return firstTrackPath (*plugin) == reference.getFullPathName(); } },
        { "cue 1 set in Latch",
          [&] { ASSERT_TRUE (user.click (firstCueButton)); },
          [&] { return trackValue ("Cue 1 Active") == 1.0; } },
        { "the track's gain raised by the wheel",
          [&] { ASSERT_TRUE (user.scroll (gainBox, 3)); },
          [&] { return trackValue ("Track Gain") > 1.0; } },
        { "the playback mode changed from Latch to Sync",
          [&] {
              ASSERT_TRUE (user.click (modeBox));
              ASSERT_TRUE (user.clickIn (waitForMenu(), { 30, menuRowCentre (2) }));
          },
          [&] { return trackValue ("Track Sync") == 2.0; } },
        // A notch moves the pane's fine boxes by about a millisecond, cut to whole ones: 5 make 4.
        { "the sync point moved by the wheel on its milliseconds",
          [&] { ASSERT_TRUE (user.scroll (syncMillisecondsBox, 5)); },
          [&] { return trackValue ("Cue Sync Box Frame") > 0.0; } },
        { "a preset opened from the preset menu",
          [&] {
              ASSERT_TRUE (user.click (presetBox));
              ASSERT_TRUE (user.clickIn (waitForMenu(), { 60, menuRowCentre (1) })); // "Open Preset..."
              ASSERT_TRUE (user.clickIn (waitForChooser ("Open Preset"), chooserFileNameBox));
              // The first return picks the file the path names, the second opens it.
              ASSERT_TRUE (user.type (preset.getFullPathName() + "\n\n"));
          },
          [&] { return trackValue ("Track Gain") == -6.0; } },
    };

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.name);
        spy.stateNotices = 0;
        edit.make();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE (pumpUntil (edit.done)) << "the edit never reached the state";
        EXPECT_TRUE (pumpUntil ([&] { return spy.stateNotices > 0; }, 5.0)) << "the host heard of no change to the state";
    }
}

// The editor looks at the state on its 40 ms cycle and once more as it closes. An edit closed
// within a few milliseconds, before the cycle's next look, still reaches the host; over several
// rounds no cycle's look could have told of them all.
TEST_P (PluginEditorEdits, AnEditMadeJustBeforeTheEditorClosesReachesTheHost)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    const auto gain = [&] { return stateValue (*plugin, "Track0", "Track Gain"); };
    User user;
    for (int round = 1; round <= 5; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        juce::String error;
        auto editor = host::EditorSnapshot::open (*plugin, error);
        ASSERT_NE (editor, nullptr) << error;
        host::EditorSnapshot::pump (0.5);

        EditSpy spy (plugin->getInstance(), isVst3());
        const auto before = gain();
        ASSERT_TRUE (user.scroll (gainBox, 1));
        // Closed as soon as the state holds the edit.
        for (const auto deadline = juce::Time::getMillisecondCounterHiRes() + 5000.0;
             gain() == before && juce::Time::getMillisecondCounterHiRes() < deadline;)
            host::EditorSnapshot::pump (0.001);
        ASSERT_NE (gain(), before) << "the edit never reached the state";
        editor.reset();
        EXPECT_TRUE (pumpUntil ([&] { return spy.stateNotices > 0; }, 2.0)) << "the host heard of no change to the state";
    }
}

// Keys go where the user clicked into. The framework gives the plug-in's window the X keyboard at
// every click into it; after a click on a control that takes no keys, Return and digits edit
// nothing (Return clicked "Listen A + B" after a click on the delay box). The field the user
// opens takes them.
TEST_P (PluginEditorEdits, KeysTypedAfterAClickOnAControlThatTakesNoneEditNothingAndTheFieldOpenedTakesThem)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    plugin->setState (stateWith (*plugin, 0, 2, {})); // Sync, where the playback page shows "PDC"
    juce::String error;
    auto editor = host::EditorSnapshot::open (*plugin, error);
    ASSERT_NE (editor, nullptr) << error;
    host::EditorSnapshot::pump (0.5);
    const auto stateText = [&] { return stateDocument (plugin->getState())->toString(); };

    User user;
    ASSERT_TRUE (user.click (pdcButton));
    const struct
    {
        const char* name;
        juce::Point<int> at;
    } clicks[] = {
        { "the delay box", delayBox },
        { "the track's gain box", gainBox },
        { "the waveform", detailWaveform },
    };
    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (user.click (c.at));
        host::EditorSnapshot::pump (0.3);
        const auto before = stateText();
        ASSERT_TRUE (user.type ("55\n"));
        host::EditorSnapshot::pump (0.3);
        EXPECT_EQ (stateText(), before) << "the keys changed the state";
        EXPECT_EQ (host::screenWindows().size(), 1u) << "a menu or dialog opened";
    }

    // A double-click opens the delay box's field.
    ASSERT_TRUE (user.click (delayBox));
    ASSERT_TRUE (user.click (delayBox));
    host::EditorSnapshot::pump (0.3);
    ASSERT_TRUE (user.type ("480\n"));
    EXPECT_TRUE (pumpUntil ([&] { return stateValue (*plugin, "Analysis", "PDC Value") == 480.0; }, 2.0));
}

// A host that builds the editor anew at each opening of the plug-in's window: the reference
// playing in Cue mode from its cue plays on as the editor opens, and after the opening's later
// notices, instead of going back to the cue.
TEST_P (PluginEditorEdits, AReferencePlayingFromItsCuePlaysOnAsTheEditorOpens)
{
    const ScratchFolder scratch;
    const auto reference = writePositionFile (scratch.folder.getChildFile ("position.wav"), 30 * 48000);
    constexpr double cueFrame = 24000.0;

    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    {
        auto document = stateDocument (stateWith (*plugin, 0, 1, reference));
        ASSERT_NE (document, nullptr);
        setInDocument (*document, "Track0", "Cue 1 Frame", cueFrame);
        setInDocument (*document, "Track0", "Cue 1 Active", 1.0);
        setInDocument (*document, "Track0", "Selected Cue", 0.0);
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*document, state);
        plugin->setState (state);
    }
    juce::String error;
    ASSERT_TRUE (plugin->setParameter ("AB Switch", "text:B", error)) << error;
    plugin->getTransport().setPlaying (true);

    // Silence at A; the output is kept.
    std::vector<float> left, right;
    const auto play = [&] (double seconds) {
        juce::AudioBuffer<float> silence (2, (int) (seconds * plugin->getSampleRate()));
        silence.clear();
        const auto heard = renderInRealTime (*plugin, silence);
        left.insert (left.end(), heard.getReadPointer (0), heard.getReadPointer (0) + heard.getNumSamples());
        right.insert (right.end(), heard.getReadPointer (1), heard.getReadPointer (1) + heard.getNumSamples());
    };

    const auto referencePlays = [&] {
        play (0.1);
        return fileFrameOf (left.back(), right.back()).has_value();
    };
    ASSERT_TRUE (pumpUntil (referencePlays, 20.0)) << "B never played the reference";
    play (1.0);

    for (int opening = 1; opening <= 2; ++opening)
    {
        SCOPED_TRACE ("opening " + juce::String (opening));
        const int from = (int) left.size() - 4096;
        auto editor = host::EditorSnapshot::open (*plugin, error);
        ASSERT_NE (editor, nullptr) << error;
        play (1.0);
        EXPECT_TRUE (playsConsecutiveFrames (left.data(), right.data(), from, (int) left.size()));
        editor.reset();
        play (0.3);
    }
    EXPECT_EQ (stateValue (*plugin, "Track0", "Cue 1 Frame"), cueFrame);
}
} // namespace korvix::test
