// Runs under Xvfb of its own (CTest test plugin.Editor).
//
// Keys go where the user clicked into. The framework gives the plug-in's window the X keyboard
// at every click into it; a click on a control that takes no keys must hand them to no control
// of the editor, which draws no focus to show one (Return clicked "Listen A + B" after a click on
// the delay box). The field the user opens takes them.

#include "plugin/EditorPoints.h"
#include "plugin/PluginFixture.h"

#include "tools/host/EditorSnapshot.h"
#include "tools/host/X11Input.h"

namespace korvix::test
{
using PluginEditorKeys = PluginTest;
KORVIDAN_FOR_BOTH_FORMATS (PluginEditorKeys);

TEST_P (PluginEditorKeys, KeysAfterAClickOnAControlThatTakesNoneChangeNothingAndTheFieldOpenedTakesThem)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    {
        // Track 0 in Sync, where the playback page shows "PDC".
        auto document = stateDocument (plugin->getState());
        ASSERT_NE (document, nullptr);
        for (auto* p : document->getChildByName ("ParameterManager")->getChildByName ("Track0")->getChildWithTagNameIterator ("Parameter"))
            if (p->getStringAttribute ("name") == "Track Sync")
                p->setAttribute ("mapped", 2);
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*document, state);
        plugin->setState (state);
    }
    juce::String error;
    auto editor = host::EditorSnapshot::open (*plugin, error);
    ASSERT_NE (editor, nullptr) << error;
    host::EditorSnapshot::pump (0.5);
    const auto stateText = [&] { return stateDocument (plugin->getState())->toString(); };

    std::string inputError;
    ASSERT_TRUE (host::clickAt (pdcButton.x, pdcButton.y, inputError)) << inputError;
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
        ASSERT_TRUE (host::clickAt (c.at.x, c.at.y, inputError)) << inputError;
        host::EditorSnapshot::pump (0.3);
        const auto before = stateText();
        ASSERT_TRUE (host::typeText ("55\n", inputError)) << inputError;
        host::EditorSnapshot::pump (0.3);
        EXPECT_EQ (stateText(), before) << "the keys changed the state";
        EXPECT_TRUE (host::screenWindows().size() == 1) << "a menu or dialog opened";
    }

    // A double-click opens the delay box's field, which takes what is typed.
    ASSERT_TRUE (host::clickAt (delayBox.x, delayBox.y, inputError)) << inputError;
    ASSERT_TRUE (host::clickAt (delayBox.x, delayBox.y, inputError)) << inputError;
    host::EditorSnapshot::pump (0.3);
    ASSERT_TRUE (host::typeText ("480\n", inputError)) << inputError;
    EXPECT_TRUE (pumpUntil ([&] { return stateValue (*plugin, "Analysis", "PDC Value") == 480.0; }, 2.0));
}
} // namespace korvix::test
