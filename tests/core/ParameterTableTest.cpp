/*
 * Checks the parameter tables the manager builds, once createParameters and createPreferences have
 * run. It covers which parameters reach the host and in what order, their steps, defaults and
 * text, and the size and names of every scope. It also covers the order in which the state XML
 * lists scopes and parameters, and how defaults come from a settings file written into a temporary
 * home folder. Each test makes its own Tables, so the home folder, tree state and manager are
 * fresh every time. The settings have to exist before createParameters runs, because the defaults
 * are read there.
 */
#include <gtest/gtest.h>

#include "ParameterTestSupport.h"
#include "core/Constants.h"
#include "core/KorvidanAudioProcessor.h"
#include "core/Korvidan_PreferenceManager.h"

#include <set>

using namespace korvix;
using namespace korvix::test;

namespace
{
// Member order matters. The manager is built on &host.tree and the preferences on the manager, and
// ScopedHome comes first, so the redirected home is in place before anything is constructed and is
// restored only after everything else is destroyed.
struct Tables
{
    // Writing in the constructor puts the file in place before build or createParameters can read
    // it. An empty set writes no file, which gives the test its no-file case.
    explicit Tables (const juce::StringPairArray& settings = {})
    {
        if (settings.size() > 0)
            home.writeSettings (settings);
    }

    // Parameters come before preferences. DefaultsReadFromTheSettingsFile calls createParameters
    // alone, so it sees the defaults before the preferences clamp them.
    void build()
    {
        manager.createParameters (preferences);
        preferences.createPreferences();
    }

    ScopedHome home;
    TreeHost host;
    ParameterManager manager { &host.tree };
    Korvidan_PreferenceManager preferences { manager, preferencesSection, brandName, productName };
};

// Turns literal key/value pairs into a StringPairArray. Because set replaces an existing key, a
// repeated key keeps its last value.
juce::StringPairArray settings (std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    juce::StringPairArray a;
    for (auto& [k, v] : pairs)
        a.set (k, v);
    return a;
}

// These are the 23 names the host must list, in this exact order. Both the bare manager and the
// full processor are checked against it.
const juce::StringArray hostOrder {
    "AB Switch", "A Stream Fader", "B Stream Fader", "Selected Tab", "Selected Track", "Selected Cue",
    "Track Gain", "Stereo Mode", "Stereo In Place", "Meter Zoom", "Mini Mode", "Loudness Match",
    "Loudness Match All", "UI Scale", "Filter Preset", "Filter Zoom Lock", "Filter Switch", "Filter Mode",
    "Filter Slope", "Filter Low Freq", "Filter High Freq", "PDC Switch", "PDC Value"
};
}

// Discrete parameters also have their step count checked. Defaults are the host's normalised
// values, so "UI Scale" at 1/3 of a 4-step range is the second step.
TEST (ParameterTable, HostSeesTwentyThreeParametersInOrder)
{
    Tables t;
    t.build();
    const auto& params = t.host.processor.getParameters();

    juce::StringArray names;
    for (auto* p : params)
        names.add (p->getName (100));
    EXPECT_EQ (names, hostOrder);

    struct Case
    {
        const char* name;
        bool meta;
        bool discrete;
        int steps;
        float defaultValue;
    };
    const Case cases[] = {
        { "AB Switch", false, false, 0, 0 },
        { "Selected Tab", false, true, 6, 0 },
        { "Selected Track", false, true, 16, 0 },
        { "Selected Cue", true, true, 4, 0 },
        { "Track Gain", true, false, 0, 0.5f },
        { "UI Scale", true, true, 4, 1.0f / 3.0f },
        { "Stereo Mode", false, true, 5, 0 },
        { "Filter Preset", true, true, 6, 1 },
        { "Filter Mode", false, true, 3, 0.5f },
        { "Filter Slope", false, true, 4, 0 },
        { "Filter High Freq", false, false, 0, 1 },
        { "PDC Switch", false, false, 0, 1 },
        { "PDC Value", false, true, 100001, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& p = t.host.hostParameter (c.name);
        EXPECT_TRUE (p.isAutomatable());
        EXPECT_EQ (p.isMetaParameter(), c.meta);
        EXPECT_EQ (p.isDiscrete(), c.discrete);
        if (c.discrete)
            EXPECT_EQ (p.getNumSteps(), c.steps);
        EXPECT_FLOAT_EQ (p.getDefaultValue(), c.defaultValue);
    }

    // A length limit of 100 keeps any label from being cut short. On the -18..18 fader, 0.75 gives
    // -18 + 0.75 * 36 = +9.0 dB.
    auto text = [&] (const char* name, float normalised) { return t.host.hostParameter (name).getText (normalised, 100); };
    EXPECT_EQ (text ("AB Switch", 0), "A");
    EXPECT_EQ (text ("AB Switch", 1), "B");
    EXPECT_EQ (text ("Selected Track", 0), "1");
    EXPECT_EQ (text ("Selected Track", 1), "16");
    EXPECT_EQ (text ("A Stream Fader", 0.75f), "+9.0 dB");
    EXPECT_EQ (text ("Filter Slope", 0), "12dB");
    EXPECT_EQ (text ("Filter Slope", 1), "48dB");
    EXPECT_EQ (text ("Filter Low Freq", 0.5f), "2637 Hz");
    EXPECT_EQ (text ("UI Scale", 1), "Extra Large");

    // A host write reaches the Analysis scope through the tree, where index 44 reads back as about
    // 2637.2, matching the text shown for 0.5.
    t.host.hostParameter ("Filter Low Freq").setValueNotifyingHost (0.5f);
    EXPECT_NEAR (t.manager.getValue ({ analysisSection, 44 }), 2637.2, 0.05);
}

// There are 20 scopes: Global, Analysis, Loudness, Preferences and 16 track scopes. Each scope
// needs non-empty, unique names, one label per step, and defaults inside the range.
TEST (ParameterTable, ScopesSizesNamesAndTrackDefaults)
{
    Tables t;
    t.build();

    const std::pair<std::string, int> sizes[] = { { globalSection, 16 }, { analysisSection, 61 }, { loudnessSection, 10 }, { preferencesSection, 41 } };
    for (auto& [scope, size] : sizes)
        EXPECT_EQ (t.manager.getScopeInfo (scope).specs->size(), (size_t) size) << scope;

    EXPECT_EQ (t.manager.getScopeNames().size(), 20u);

    for (auto& scope : t.manager.getScopeNames())
    {
        SCOPED_TRACE (scope);
        std::set<juce::String> names;
        for (auto& spec : *t.manager.getScopeInfo (scope).specs)
        {
            // The state document finds values by name.
            EXPECT_TRUE (spec.name.isNotEmpty());
            // insert returns false in .second when the name is already in the set, which flags a
            // duplicate.
            EXPECT_TRUE (names.insert (spec.name).second) << spec.name;
            // A label for every step, no more.
            if (! spec.choices.empty())
                EXPECT_EQ ((double) spec.choices.size(), spec.max - spec.min + 1) << spec.name;
            // Sample positions are the one exception to the range check. For example, "Cue 5 Loop
            // Frame" defaults to 10000 in every track scope.
            if (spec.type != ParameterSpec::samplePosition) // positions are unbounded
            {
                EXPECT_LE (spec.min, spec.getDefaultValue()) << spec.name;
                EXPECT_GE (spec.max, spec.getDefaultValue()) << spec.name;
            }
        }
    }

    EXPECT_EQ (t.manager.getSpec ({ globalSection, 15 }).name, "Listen A + B");
    EXPECT_EQ (trackScopeName (0), firstTrackSection);

    // Each of the 16 track scopes has 31 entries, and all of them start at 0 except index 29.
    for (int n = 0; n < 16; ++n)
    {
        const auto scope = trackScopeName (n);
        ASSERT_EQ (t.manager.getScopeInfo (scope).specs->size(), 31u);
        EXPECT_EQ (t.manager.getSpec ({ scope, 29 }).name, "Cue 5 Loop Frame");
        for (int i = 0; i < 31; ++i)
            EXPECT_EQ (t.manager.getValue ({ scope, i }), i == 29 ? 10000.0 : 0.0) << scope << " " << i;
    }
}

// The expected tag list is in plain string order, so Track10 comes before Track2. Preferences is
// not written, which leaves 19 of the 20 scopes. Inside each scope, children follow index order
// and carry the spec name.
TEST (ParameterTable, StateHoldsEveryScopeInIndexOrder)
{
    Tables t;
    t.build();
    t.manager.setValue ({ globalSection, 15 }, 1.0, nullptr, changeSourceModel); // "Listen A + B"

    juce::XmlElement root ("Korvidan");
    t.manager.writeXml (root);
    auto* pm = root.getChildByName ("ParameterManager");
    ASSERT_NE (pm, nullptr);

    juce::StringArray tags;
    for (auto* scope : pm->getChildIterator())
    {
        tags.add (scope->getTagName());
        const auto& specs = *t.manager.getScopeInfo (scope->getTagName().toStdString()).specs;
        ASSERT_EQ (scope->getNumChildElements(), (int) specs.size());
        for (int i = 0; i < (int) specs.size(); ++i)
            EXPECT_EQ (scope->getChildElement (i)->getStringAttribute ("name"), specs[(size_t) i].name);
    }
    EXPECT_EQ (tags.joinIntoString (","), "Analysis,Global,Loudness,Track0,Track1,Track10,Track11,Track12,Track13,"
                                          "Track14,Track15,Track2,Track3,Track4,Track5,Track6,Track7,Track8,Track9");

    // The A-and-B switch comes back on; "Settings" keeps its saved value.
    t.manager.setValue ({ globalSection, 15 }, 0.0, nullptr, changeSourceModel);
    // This write happens after saving, so readXml must bring index 14 back to the saved 0.0, just
    // as it brings index 15 back to 1.0.
    t.manager.setValue ({ globalSection, 14 }, 1.0, nullptr, changeSourceModel);
    t.manager.readXml (root);
    EXPECT_EQ (t.manager.getValue ({ globalSection, 15 }), 1.0);
    EXPECT_EQ (t.manager.getValue ({ globalSection, 14 }), 0.0);
}

// Each case writes "UI Scale" and "Filter Slope" to the settings file. The value read becomes the
// spec default, the factory default and, for UI Scale, the starting value. For example, "2.5"
// rounds to 2 and "3.5" rounds to 4, which lies past the slope's last step (3) of its 4 steps.
TEST (ParameterTable, DefaultsReadFromTheSettingsFile)
{
    struct Case
    {
        const char* uiScale;
        const char* slope;
        double uiDefault;
        double slopeDefault;
    };
    const Case cases[] = {
        { nullptr, nullptr, 1, 0 },
        { "2", "2.5", 2, 2 },   // ties to even
        { "2.0", "3.5", 2, 4 }, // outside the range until the preferences clamp it
        { "nan", "inf", 1, 0 }, // no finite number: the fallback
        { "abc", "1.5", 0, 2 }, // text without a number reads as 0
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.uiScale != nullptr ? c.uiScale : "no file");
        juce::StringPairArray s;
        if (c.uiScale != nullptr)
            s = settings ({ { "UI Scale", c.uiScale }, { "Filter Slope", c.slope } });
        Tables t (s);
        t.manager.createParameters (t.preferences);

        const auto& ui = t.manager.getSpec ({ globalSection, 7 });
        const auto& slope = t.manager.getSpec ({ analysisSection, 43 });
        EXPECT_EQ (ui.getDefaultValue(), c.uiDefault);
        EXPECT_EQ (ui.factoryDefault, c.uiDefault);
        EXPECT_EQ (t.manager.getValue ({ globalSection, 7 }), c.uiDefault);
        EXPECT_EQ (slope.getDefaultValue(), c.slopeDefault);
        EXPECT_EQ (slope.factoryDefault, c.slopeDefault);
    }

    // A factory reset goes back to the value read from the file, 2, not to the fallback 1.
    Tables t (settings ({ { "UI Scale", "2" } }));
    t.build();
    t.manager.restoreFactoryDefault ({ globalSection, 7 });
    EXPECT_EQ (t.manager.getValue ({ globalSection, 7 }), 2.0);
    EXPECT_EQ (t.manager.getSpec ({ globalSection, 7 }).getDefaultValue(), 2.0);
}

// The full processor builds its own manager and preferences. A "Graphics Latency" of 1 in the file
// shows up as Preferences index 1 and as 4410 latency samples.
TEST (ParameterTable, TheModelBuildsTablesAndPreferences)
{
    ScopedHome home;
    home.writeSettings (settings ({ { "Graphics Latency", "1" } }));
    auto processor = std::make_unique<KorvidanAudioProcessor>();

    juce::StringArray names;
    for (auto* p : processor->getParameters())
        names.add (p->getName (100));
    EXPECT_EQ (names, hostOrder);

    auto& manager = processor->getModel().getParameterManager();
    EXPECT_EQ (manager.getScopeNames().size(), 20u);
    EXPECT_EQ (manager.getValue ({ preferencesSection, 1 }), 1.0);
    EXPECT_EQ (processor->getModel().getLatencySamples(), 4410);
}
