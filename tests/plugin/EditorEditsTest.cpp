// Runs under Xvfb of its own (CTest test plugin.EditorEdits).
//
// A host takes every gesture and value a plug-in reports as the user's edit: it marks the session
// modified and, while it writes automation, records a point. Opening the editor must report
// nothing; a click on a control reports exactly its own edit.

#include "plugin/HostToolRunner.h"
#include "plugin/PluginFixture.h"

#include "tools/host/EditorSnapshot.h"
#include "tools/host/X11Input.h"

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
    const auto setIn = [&] (const char* scope, const char* name, double value) {
        for (auto* p : document->getChildByName ("ParameterManager")->getChildByName (scope)->getChildWithTagNameIterator ("Parameter"))
            if (p->getStringAttribute ("name") == name)
                p->setAttribute ("mapped", value);
    };
    setIn ("Global", "Selected Tab", page);
    setIn ("Track0", "Track Sync", mode);
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*document, state);
    return state;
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
} // namespace korvix::test
