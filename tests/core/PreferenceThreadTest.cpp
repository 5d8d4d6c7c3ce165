// Run under ThreadSanitizer (-DKORVIDAN_SANITIZE=thread) this test fails on any data race in the
// settings store that the instances of one process share.

#include <gtest/gtest.h>

#include "ParameterTestSupport.h"
#include "core/Constants.h"
#include "core/Korvidan_PreferenceManager.h"

#include <atomic>
#include <thread>

using namespace korvix;
using namespace korvix::test;

// Hosts build instances on threads of their own, while an open editor changes a setting on the
// message thread: every instance reads and writes the one store of the process.
TEST (PreferenceThreads, InstancesBuiltOnAnotherThreadShareTheStoreWithAnEditor)
{
    const ScopedHome home;
    const auto build = [] (ParameterManager& manager, Korvidan_PreferenceManager& preferences) {
        manager.createParameters (preferences);
        preferences.createPreferences();
    };

    TreeHost host;
    ParameterManager manager { &host.tree };
    Korvidan_PreferenceManager preferences { manager, preferencesSection, brandName, productName };
    build (manager, preferences);
    ManagerDelegate editor (manager);

    std::atomic<bool> built { false };
    std::thread builder ([&] {
        for (int n = 0; n < 4; ++n)
        {
            TreeHost otherHost;
            ParameterManager other { &otherHost.tree };
            Korvidan_PreferenceManager otherPreferences { other, preferencesSection, brandName, productName };
            build (other, otherPreferences);
        }
        built = true;
    });
    // "Loudness Match Reference" changes for as long as instances are being built.
    int changes = 0;
    while (! built.load() || changes < 10)
    {
        ++changes;
        editor.setValue ({ preferencesSection, 9 }, -(double) (changes % 48) / 2, nullptr);
    }
    builder.join();

    TreeHost lastHost;
    ParameterManager last { &lastHost.tree };
    Korvidan_PreferenceManager lastPreferences { last, preferencesSection, brandName, productName };
    build (last, lastPreferences);
    EXPECT_EQ (last.getValue ({ preferencesSection, 9 }), -(double) (changes % 48) / 2);
}
