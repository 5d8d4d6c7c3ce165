/*
 * Checks, for both plug-in formats, the parameters a host sees: their names and order, the text
 * shown for chosen values and, under VST3 only, their step counts and defaults. It then checks
 * that a settings file sets user defaults and latency, and that a first start writes every
 * preference to that file. Each test loads a plug-in through the fixture and asks it only through
 * the host-side interface.
 */
#include "plugin/PluginFixture.h"

namespace korvix::test
{
namespace
{
// The plug-in's own parameters in host order; under VST3 the wrapper's Bypass follows them.
const juce::StringArray hostOrder {
    "AB Switch", "A Stream Fader", "B Stream Fader", "Selected Tab", "Selected Track", "Selected Cue",
    "Track Gain", "Stereo Mode", "Stereo In Place", "Meter Zoom", "Mini Mode", "Loudness Match",
    "Loudness Match All", "UI Scale", "Filter Preset", "Filter Zoom Lock", "Filter Switch", "Filter Mode",
    "Filter Slope", "Filter Low Freq", "Filter High Freq", "PDC Switch", "PDC Value"
};
} // namespace

using PluginParameters = PluginTest;
// Runs every test here once per plug-in format, and isVst3() tells which one is running.
KORVIDAN_FOR_BOTH_FORMATS (PluginParameters);

TEST_P (PluginParameters, TwentyThreeHostParametersInOrder)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    juce::StringArray names;
    for (auto* p : plugin->getInstance().getParameters())
        names.add (host::HostedPlugin::nameOf (*p));

    auto expected = hostOrder;
    if (isVst3())
        expected.add ("Bypass"); // the VST3 wrapper's own
    EXPECT_EQ (names, expected);

    struct Text
    {
        const char* name;
        float value;
        const char* text;
    };
    // Values are normalised: for Selected Track, 0 and 1 are the two ends of its range, track 1
    // and track 16.
    const Text texts[] = {
        { "AB Switch", 0, "A" },
        { "AB Switch", 1, "B" },
        { "Selected Track", 0, "1" },
        { "Selected Track", 1, "16" },
        { "A Stream Fader", 0.75f, "+9.0 dB" },
        { "Filter Slope", 0, "12dB" },
        { "Filter Slope", 1, "48dB" },
        { "Filter Low Freq", 0.5f, "2637 Hz" },
        { "Stereo Mode", 1, "Sides" },
    };
    for (const auto& t : texts)
    {
        auto* p = plugin->findParameter (t.name);
        ASSERT_NE (p, nullptr) << t.name;
        EXPECT_EQ (plugin->textForValue (*p, t.value), t.text) << t.name << " at " << t.value;
    }

    // Step counts and defaults reach a host through VST3 only.
    if (! isVst3())
        return;

    struct Steps
    {
        const char* name;
        int steps;
        float defaultValue;
    };
    // Defaults are normalised: UI Scale has 4 steps (0, 1/3, 2/3, 1), so 1/3 is its second choice.
    const Steps steps[] = {
        { "Selected Tab", 6, 0 },
        { "Selected Track", 16, 0 },
        { "Selected Cue", 4, 0 },
        { "UI Scale", 4, 1.0f / 3.0f },
        { "Stereo Mode", 5, 0 },
        { "Filter Preset", 6, 1 },
        { "Filter Mode", 3, 0.5f },
        { "Filter Slope", 4, 0 },
        { "PDC Value", 100001, 0 },
    };
    for (const auto& s : steps)
    {
        auto* p = plugin->findParameter (s.name);
        ASSERT_NE (p, nullptr) << s.name;
        EXPECT_EQ (p->getNumSteps(), s.steps) << s.name;
        EXPECT_NEAR (p->getDefaultValue(), s.defaultValue, 1e-6) << s.name;
    }
    // PDC Switch is checked apart from the table: its default is the top of its range.
    EXPECT_FLOAT_EQ (plugin->findParameter ("PDC Switch")->getDefaultValue(), 1.0f);
}

TEST_P (PluginParameters, SettingsFileGivesUserDefaults)
{
    struct Case
    {
        const char* slope;
        const char* slopeText;
    };
    // The slope indexes 0..3 read 12..48dB. 2.5 ties to even at 2 (36dB), and 3.5 rounds to 4,
    // which the range then holds at 3 (48dB).
    const Case cases[] = { { "2.5", "36dB" }, { "3.5", "48dB" } }; // ties round to even, then the range

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slope);
        ScopedSettings settings ({ { "UI Scale", "2" }, { "Filter Slope", c.slope }, { "Graphics Latency", "1" } });
        auto plugin = loadPrepared();
        ASSERT_NE (plugin, nullptr);

        auto* ui = plugin->findParameter ("UI Scale");
        auto* slope = plugin->findParameter ("Filter Slope");
        ASSERT_TRUE (ui != nullptr && slope != nullptr);
        EXPECT_EQ (plugin->textForValue (*ui, ui->getValue()), "Large");
        if (isVst3())
        {
            // Index 2 of UI Scale's four steps, normalised to 2/3.
            EXPECT_NEAR (ui->getDefaultValue(), 2.0f / 3.0f, 1e-6);
            EXPECT_EQ (plugin->textForValue (*slope, slope->getDefaultValue()), c.slopeText);
        }
        EXPECT_EQ (plugin->getInstance().getLatencySamples(), 4800); // "Graphics Latency" at 48 kHz
    }
}

TEST_P (PluginParameters, FirstStartWritesEveryPreference)
{
    // With no file, load() is a first start. The inner scope destroys the plug-in before the file
    // is parsed.
    settingsFile().deleteFile();
    {
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
    }
    auto doc = juce::parseXML (settingsFile());
    ASSERT_NE (doc, nullptr) << settingsFile().getFullPathName();
    EXPECT_EQ (doc->getTagName(), "PROPERTIES");
    // One child element per preference.
    EXPECT_EQ (doc->getNumChildElements(), 41);
    settingsFile().deleteFile();
}
} // namespace korvix::test
