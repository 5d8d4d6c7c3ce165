#include <gtest/gtest.h>

#include "ParameterTestSupport.h"
#include "SharedFileWriters.h"
#include "core/Constants.h"
#include "core/Korvidan_PreferenceManager.h"
#include "core/SettingsStore.h"

#include <atomic>
#include <thread>

using namespace korvix;
using namespace korvix::test;

namespace
{
struct Preferences : ::testing::Test
{
    void build()
    {
        manager.createParameters (preferences);
        preferences.createPreferences();
    }

    // The settings file as written now: key -> value text.
    juce::StringPairArray saved() const
    {
        juce::StringPairArray values;
        if (auto doc = juce::parseXML (home.settingsFile()))
        {
            EXPECT_EQ (doc->getTagName(), "PROPERTIES");
            for (auto* v : doc->getChildWithTagNameIterator ("VALUE"))
                values.set (v->getStringAttribute ("name"), v->getStringAttribute ("val"));
        }
        return values;
    }

    double pref (int index) { return manager.getValue ({ preferencesSection, index }); }

    ScopedHome home;
    TreeHost host;
    ParameterManager manager { &host.tree };
    Korvidan_PreferenceManager preferences { manager, preferencesSection, brandName, productName };
};

// Another plug-in instance's preferences, built on the settings file as it is now.
struct OtherInstance
{
    OtherInstance()
    {
        manager.createParameters (preferences);
        preferences.createPreferences();
    }

    double pref (int index) { return manager.getValue ({ preferencesSection, index }); }

    TreeHost host;
    ParameterManager manager { &host.tree };
    Korvidan_PreferenceManager preferences { manager, preferencesSection, brandName, productName };
    ManagerDelegate editor { manager };
};

namespace pref_index
{
constexpr int tooltips = 3, matchReference = 9, subLow = 19, subHigh = 20;
}
}

TEST_F (Preferences, FirstStartWritesEveryPreferenceWithItsFallback)
{
    build();
    ASSERT_EQ (preferences.getSettingsFile(), home.settingsFile());
    const auto file = saved();
    const auto& specs = *manager.getScopeInfo (preferencesSection).specs;
    ASSERT_EQ (specs.size(), 41u);
    EXPECT_EQ (file.size(), 41);

    for (auto& spec : specs)
    {
        ASSERT_TRUE (file.containsKey (spec.name)) << spec.name;
        EXPECT_EQ (file[spec.name].getDoubleValue(), spec.getDefaultValue()) << spec.name;
        EXPECT_FALSE (spec.isHostParameter()) << spec.name;
    }

    struct Case
    {
        int index;
        const char* name;
        double value;
    };
    const Case cases[] = {
        { 0, "LoadPresetOnStartup", 0 },
        { 6, "Track Sync", 0 },
        { 7, "UI Scale", 1 },
        { 9, "Loudness Match Reference", -14 },
        { 12, "FFT Window Size", 4 },
        { 18, "Filter Slope", 0 },
        { 20, "Filter Sub High", 60 },
        { 28, "Filter High High", 22050 },
        { 31, "Spectrum Average Time", 1000 },
        { 35, "Pan Peak Decay", 36 },
        { 40, "Plot Type Spectral Pan", 0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (specs[(size_t) c.index].name, c.name);
        EXPECT_EQ (pref (c.index), c.value) << c.name;
    }

    // A mirror is a copy of its source without the host flag.
    EXPECT_EQ (specs[7].choices.size(), 4u);
    EXPECT_EQ (specs[7].flags, ParameterSpec::metaFlag);
}

TEST_F (Preferences, StoredValuesBecomeUserDefaults)
{
    home.writeSettings ([] {
        juce::StringPairArray s;
        s.set ("UI Scale", "2");
        s.set ("Track Sync", "2");
        s.set ("FFT Window Size", "9"); // outside its range
        s.set ("Tooltips", "1");
        s.set ("Filter Slope", "3.5");
        return s;
    }());
    build();

    EXPECT_EQ (manager.getValue ({ globalSection, 7 }), 2.0);
    EXPECT_EQ (manager.getSpec ({ globalSection, 7 }).getDefaultValue(), 2.0);
    EXPECT_EQ (pref (7), 2.0);

    for (int n = 0; n < 16; ++n)
        EXPECT_EQ (manager.getValue ({ trackScopeName (n), 0 }), 2.0) << n;
    EXPECT_EQ (manager.getSpec ({ "Track0", 0 }).getDefaultValue(), 2.0);
    EXPECT_EQ (manager.getSpec ({ "Track1", 0 }).getDefaultValue(), 0.0);

    // Values as read; defaults clamped into the range; uses that index clamp.
    const auto& windowSize = manager.getSpec ({ analysisSection, 3 });
    EXPECT_EQ (manager.getValue ({ analysisSection, 3 }), 9.0);
    EXPECT_EQ (pref (12), 9.0);
    EXPECT_EQ (windowSize.getDefaultValue(), 5.0);
    EXPECT_EQ (manager.getSpec ({ preferencesSection, 12 }).getDefaultValue(), 5.0);
    EXPECT_EQ (windowSize.toIndex (manager.getValue ({ analysisSection, 3 })), 5);

    EXPECT_EQ (manager.getSpec ({ analysisSection, 43 }).getDefaultValue(), 3.0);
    EXPECT_EQ (manager.getSpec ({ analysisSection, 43 }).factoryDefault, 4.0);
    EXPECT_EQ (manager.getValue ({ analysisSection, 43 }), 3.5); // as read; only its default is rounded into the range

    EXPECT_EQ (pref (3), 1.0);
    EXPECT_EQ (saved()["FFT Window Size"], "5.0"); // written when registered, before the value is set
}

TEST_F (Preferences, ChangesAreSavedAtOnce)
{
    build();
    ManagerDelegate editor (manager);

    editor.setValue ({ preferencesSection, 3 }, 1.0, nullptr); // "Tooltips" from the editor
    EXPECT_EQ (saved()["Tooltips"], "1.0");

    // The model's own changes reach the file with the editor's next flush.
    manager.setValue ({ preferencesSection, 9 }, -16.0, nullptr, changeSourceModel);
    EXPECT_EQ (saved()["Loudness Match Reference"], "-14.0");
    manager.flushPendingNotifications();
    EXPECT_EQ (saved()["Loudness Match Reference"], "-16.0");

    // Other scopes never reach the file.
    preferences.parameterChanged ({ globalSection, 7 }, 3.0);
    EXPECT_EQ (saved()["UI Scale"], "1.0");
}

TEST_F (Preferences, UnreadableFileCountsAsEmpty)
{
    home.settingsFile().getParentDirectory().createDirectory();
    home.settingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"UI Scale\" val=\"2\"");
    build();

    EXPECT_EQ (manager.getValue ({ globalSection, 7 }), 1.0);
    EXPECT_EQ (saved().size(), 41); // replaced by a fresh document
}

TEST_F (Preferences, TheFileLivesInTheConfigurationFolderAndNothingLandsInHome)
{
    // Without XDG_CONFIG_HOME the folder is ~/.config; with it, that folder.
    unsetenv ("XDG_CONFIG_HOME");
    {
        TreeHost otherHost;
        ParameterManager other { &otherHost.tree };
        Korvidan_PreferenceManager fallback { other, preferencesSection, brandName, productName };
        EXPECT_EQ (fallback.getSettingsFile(), home.folder.getChildFile (".config/ZARVO/Korvidan/Korvidan.settings"));
    }
    const auto elsewhere = home.folder.getChildFile ("elsewhere");
    setenv ("XDG_CONFIG_HOME", elsewhere.getFullPathName().toRawUTF8(), 1);
    {
        TreeHost otherHost;
        ParameterManager other { &otherHost.tree };
        Korvidan_PreferenceManager configured { other, preferencesSection, brandName, productName };
        other.createParameters (configured);
        configured.createPreferences();
        EXPECT_EQ (configured.getSettingsFile(), elsewhere.getChildFile ("ZARVO/Korvidan/Korvidan.settings"));
        EXPECT_TRUE (configured.getSettingsFile().existsAsFile());
    }
    setenv ("XDG_CONFIG_HOME", home.configFolder().getFullPathName().toRawUTF8(), 1);

    build();
    ManagerDelegate editor (manager);
    editor.setValue ({ preferencesSection, 3 }, 1.0, nullptr);
    EXPECT_EQ (saved()["Tooltips"], "1.0");

    juce::StringArray top;
    for (const auto& entry : juce::RangedDirectoryIterator (home.folder, false, "*", juce::File::findFilesAndDirectories))
        top.add (entry.getFile().getFileName());
    top.sort (false);
    EXPECT_EQ (top.joinIntoString (" "), ".config elsewhere");
}

TEST_F (Preferences, AFileAtTheEarlierPlaceIsReadOnceAndKept)
{
    // Earlier builds wrote ~/ZARVO/Korvidan/Korvidan.settings.
    const auto earlier = home.folder.getChildFile ("ZARVO/Korvidan/Korvidan.settings");
    earlier.getParentDirectory().createDirectory();
    earlier.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                             "  <VALUE name=\"UI Scale\" val=\"2.0\"/>\n  <VALUE name=\"Tooltips\" val=\"1.0\"/>\n"
                             "  <VALUE name=\"Loudness Match Reference\" val=\"-18.0\"/>\n</PROPERTIES>\n");
    const auto earlierText = earlier.loadFileAsString();

    build();
    EXPECT_EQ (manager.getValue ({ globalSection, 7 }), 2.0);
    EXPECT_EQ (pref (3), 1.0);
    EXPECT_EQ (pref (9), -18.0);

    // The new file holds the earlier values and every other key; the old one is untouched.
    const auto file = saved();
    EXPECT_EQ (file.size(), 41);
    EXPECT_EQ (file["UI Scale"], "2.0");
    EXPECT_EQ (file["Loudness Match Reference"], "-18.0");
    EXPECT_EQ (earlier.loadFileAsString(), earlierText);

    // Once the new file exists the old one is no longer read.
    ManagerDelegate editor (manager);
    editor.setValue ({ preferencesSection, 3 }, 0.0, nullptr);
    earlier.replaceWithText (earlierText.replace ("-18.0", "-20.0"));
    {
        TreeHost otherHost;
        ParameterManager other { &otherHost.tree };
        Korvidan_PreferenceManager next { other, preferencesSection, brandName, productName };
        other.createParameters (next);
        next.createPreferences();
        EXPECT_EQ (other.getValue ({ preferencesSection, 3 }), 0.0);
        EXPECT_EQ (other.getValue ({ preferencesSection, 9 }), -18.0);
    }
}

TEST_F (Preferences, InstancesKeepEachOthersChangesAndTakeThemUpWhenTheirEditorOpens)
{
    using namespace pref_index;
    OtherInstance first, second;
    first.editor.setValue ({ preferencesSection, tooltips }, 1.0, nullptr);
    second.editor.setValue ({ preferencesSection, matchReference }, -20.0, nullptr);
    EXPECT_EQ (saved()["Tooltips"], "1.0");
    EXPECT_EQ (saved()["Loudness Match Reference"], "-20.0");
    {
        OtherInstance third;
        EXPECT_EQ (third.pref (tooltips), 1.0);
        EXPECT_EQ (third.pref (matchReference), -20.0);
    }

    // The second takes up the first's change; its widgets hear of it with the next notices.
    RecordingListener widget;
    second.editor.addListener ({ preferencesSection, tooltips }, &widget);
    widget.take();
    second.preferences.refresh();
    EXPECT_EQ (second.pref (tooltips), 1.0);

    // That value's notice, delivered after the first changed it again, is no change to write.
    first.editor.setValue ({ preferencesSection, tooltips }, 0.0, nullptr);
    second.manager.flushPendingNotifications();
    const auto told = widget.take();
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].value, 1.0);
    EXPECT_EQ (saved()["Tooltips"], "0.0");

    // A change of the second's own that is still waiting for the notices wins over the file's.
    second.manager.setValue ({ preferencesSection, matchReference }, -16.0, nullptr, changeSourceModel);
    first.editor.setValue ({ preferencesSection, matchReference }, -18.0, nullptr);
    second.preferences.refresh();
    EXPECT_EQ (second.pref (matchReference), -16.0);
    second.manager.flushPendingNotifications();
    EXPECT_EQ (saved()["Loudness Match Reference"], "-16.0");
    second.editor.removeListener ({ preferencesSection, tooltips }, &widget);
}

TEST_F (Preferences, TwoProcessesWritingAtOnceLoseNothing)
{
    using namespace pref_index;
    constexpr int writes = 150;
    SharedFileWriters writers;
    ASSERT_TRUE (writers.add ({ "settings", juce::String (subLow), "1000", juce::String (writes) }));
    ASSERT_TRUE (writers.add ({ "settings", juce::String (subHigh), "5000", juce::String (writes) }));
    ASSERT_EQ (writers.run(), "");
    for (const auto& output : writers.outputs)
        EXPECT_EQ (output.trim(), "lost: 0") << "a writer's value went missing from the file";

    const auto file = saved();
    EXPECT_EQ (file.size(), 41);
    EXPECT_EQ (file["Filter Sub Low"], juce::String (1000 + writes - 1) + ".0");
    EXPECT_EQ (file["Filter Sub High"], juce::String (5000 + writes - 1) + ".0");

    build();
    EXPECT_EQ (pref (subLow), 1000.0 + writes - 1);
    EXPECT_EQ (pref (subHigh), 5000.0 + writes - 1);
}

// The VST3 and VST2 builds in one host process share no memory: each has a store of its own. A
// host may start both at once on a fresh install: each round both make their first change at the
// same moment while none of the settings folders exists yet, so both make them.
TEST_F (Preferences, TwoStoresOfOneProcessLoseNothing)
{
    constexpr int rounds = 10, writes = 15;
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    // Where the threads wait for each other they spin, never sleep: a thread woken from a sleep
    // starts some tens of microseconds after the one that woke it, which has made the folders by
    // then, and two threads that keep running soon get a core each.
    std::atomic<int> arrivals { 0 };
    const auto meet = [&arrivals] (int meeting) {
        arrivals.fetch_add (1);
        while (arrivals.load() < 2 * meeting)
        {
        }
    };

    // Each checks before its next change that the file still holds its last one.
    const auto write = [&] (const juce::String& key, int first, bool clears) {
        int lost = 0;
        for (int round = 0; round < rounds; ++round)
        {
            if (clears)
                EXPECT_TRUE (home.configFolder().deleteRecursively());
            SettingsStore store (home.settingsFile(), options, {});
            meet (2 * round + 1);
            for (int n = 0; n < writes; ++n)
            {
                if (n > 0 && saved()[key] != juce::String (first + n - 1))
                    ++lost;
                store.setValue (key, first + n);
            }
            meet (2 * round + 2);
        }
        return lost;
    };
    int lostBySecond = -1;
    std::thread other ([&] { lostBySecond = write ("Filter Sub High", 5000, false); });
    EXPECT_EQ (write ("Filter Sub Low", 1000, true), 0);
    other.join();
    EXPECT_EQ (lostBySecond, 0);

    EXPECT_EQ (saved()["Filter Sub Low"], juce::String (1000 + writes - 1));
    EXPECT_EQ (saved()["Filter Sub High"], juce::String (5000 + writes - 1));
}

namespace
{
// Preferences made one at a time, so that a test can act between the reading and the registering.
struct SteppedPreferences : PreferenceManager
{
    using PreferenceManager::PreferenceManager;
    void createPreferences() override {}
    void add (int index, const juce::String& name, double value)
    {
        addPreference ({ preferencesSection, index }, ParameterSpec (-24, 1, value, 0, 1, name, 0, {}));
    }
};
} // namespace

// An instance being built registers each preference with the value it has just read: another
// instance of this process, or another process, may have saved a newer one in between.
TEST_F (Preferences, RegisteringNeverReplacesWhatWasSavedSinceTheReading)
{
    build();
    TreeHost lateHost;
    ParameterManager lateManager { &lateHost.tree };
    SteppedPreferences late { lateManager, preferencesSection, brandName, productName };
    const double tooltipsRead = late.getValue ("Tooltips", 0.0);
    const double referenceRead = late.getValue ("Loudness Match Reference", -14.0);
    const double absentRead = late.getValue ("Not There Yet", -3.0);

    ManagerDelegate editor (manager);
    editor.setValue ({ preferencesSection, pref_index::tooltips }, 1.0, nullptr);
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    SettingsStore (home.settingsFile(), options, {}).setValue ("Loudness Match Reference", -20.0);

    late.add (0, "Tooltips", tooltipsRead);
    late.add (1, "Loudness Match Reference", referenceRead);
    late.add (2, "Not There Yet", absentRead);
    EXPECT_EQ (saved()["Tooltips"], "1.0");
    EXPECT_EQ (saved()["Loudness Match Reference"], "-20.0");
    EXPECT_EQ (saved()["Not There Yet"], "-3.0"); // a key still missing is added
}
