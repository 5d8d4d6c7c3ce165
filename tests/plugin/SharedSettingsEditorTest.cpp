// Runs under Xvfb (CTest test plugin.Editor).
//
// The VST3 and VST2 builds loaded side by side in one host process share nothing in memory and
// meet only in the per-user settings file. A user turns one setting on in one build's editor and
// another in the other's: both stay on, and an instance made afterwards starts with both.

#include "plugin/PluginFixture.h"

#include "tools/host/EditorSnapshot.h"
#include "tools/host/X11Input.h"

#include <cmath>

namespace korvix::test
{
namespace
{
// Where a user clicks in an editor opened at the screen's top left: the settings button, and the
// tick boxes of two switches on the settings page (the page at (287, 92), its first section at
// (10, 5) in it, the switches at x 10 and y 35 and 95 in the section).
const juce::Point<int> settingsButtonCentre { 1162, 70 };
const juce::Point<int> tooltipsTick { 287 + 10 + 10 + 12, 92 + 5 + 35 + 12 };
const juce::Point<int> graphicsLatencyTick { 287 + 10 + 10 + 12, 92 + 5 + 95 + 12 };

// The key's value in the settings file now; NaN when it has none.
double settingNow (const juce::String& key)
{
    if (auto doc = juce::parseXML (settingsFile()))
        for (auto* v : doc->getChildWithTagNameIterator ("VALUE"))
            if (v->getStringAttribute ("name") == key)
                return v->getStringAttribute ("val").getDoubleValue();
    return std::nan ("");
}

// Opens the instance's editor, opens its settings page and clicks a switch, as a user does.
void switchOnInEditor (host::HostedPlugin& plugin, juce::Point<int> tick, const juce::String& key)
{
    SCOPED_TRACE (key.toStdString());
    juce::String error;
    auto editor = host::EditorSnapshot::open (plugin, error);
    ASSERT_NE (editor, nullptr) << error;
    host::EditorSnapshot::pump (1.0);

    std::string clickError;
    ASSERT_TRUE (host::clickAt (settingsButtonCentre.x, settingsButtonCentre.y, clickError)) << clickError;
    host::EditorSnapshot::pump (0.5);
    ASSERT_TRUE (host::clickAt (tick.x, tick.y, clickError)) << clickError;
    EXPECT_TRUE (pumpUntil ([&] { return settingNow (key) == 1.0; })) << "the click did not reach the settings file";
}
} // namespace

TEST (SharedSettingsEditor, BuildsSideBySideInOneHostKeepEachOthersSettings)
{
    const ScopedSettings fresh ({ { "Tooltips", "0" }, { "Graphics Latency", "0" } });

    // Both instances exist, and have read the file, before either changes it.
    juce::String error;
    auto vst3 = host::HostedPlugin::load (pluginFile (PluginFormat::vst3), 48000.0, 512, error);
    ASSERT_NE (vst3, nullptr) << error;
    auto vst2 = host::HostedPlugin::load (pluginFile (PluginFormat::vst2), 48000.0, 512, error);
    ASSERT_NE (vst2, nullptr) << error;

    switchOnInEditor (*vst3, tooltipsTick, "Tooltips");
    switchOnInEditor (*vst2, graphicsLatencyTick, "Graphics Latency");
    EXPECT_EQ (settingNow ("Tooltips"), 1.0);
    EXPECT_EQ (settingNow ("Graphics Latency"), 1.0);
    vst3.reset();
    vst2.reset();

    // "Graphics Latency" shows in the latency a new instance reports.
    auto third = host::HostedPlugin::load (pluginFile (PluginFormat::vst3), 48000.0, 512, error);
    ASSERT_NE (third, nullptr) << error;
    third->prepare (48000.0, 512);
    EXPECT_EQ (third->getInstance().getLatencySamples(), 4800);
    EXPECT_EQ (settingNow ("Tooltips"), 1.0);
}
} // namespace korvix::test
