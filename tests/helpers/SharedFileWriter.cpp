// A second process for the tests of the files that every process shares (the settings file and
// the log). It waits until a start file exists, so that the writers the test starts get going
// together, then writes as an instance of the plug-in would:
//
//   korvidan_shared_file_writer settings START INDEX FIRST COUNT
//       sets the preference {"Preferences", INDEX} to FIRST, FIRST + 1, ... (COUNT values) the way
//       the editor does, with the settings file of HOME / XDG_CONFIG_HOME; before each change and
//       at the end it reads the file, and prints how often it did not hold the value set last
//       ("lost: N");
//   korvidan_shared_file_writer log START FILE NAME COUNT LIMIT
//       writes the lines "NAME line 0" to "NAME line COUNT-1" to the log FILE, moved aside past
//       LIMIT bytes; after each line it looks at the moved-aside file, and prints the smallest
//       size it saw ("smallest moved-aside log: BYTES", -1 when it saw none).
//
// Exit code 0 when it ran, 2 on wrong usage, 3 when the start file never came.

#include "core/Constants.h"
#include "core/Korvidan_PreferenceManager.h"
#include "core/KorvixLogger.h"
#include "core/LogLineWriter.h"
#include "core/ParameterTestSupport.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>
#include <thread>

namespace
{
// The key's value in a settings file, NaN when it has none.
double storedValue (const juce::File& file, const juce::String& key)
{
    if (auto doc = juce::parseXML (file))
        for (auto* v : doc->getChildWithTagNameIterator ("VALUE"))
            if (v->getStringAttribute ("name") == key)
                return v->getStringAttribute ("val").getDoubleValue();
    return std::nan ("");
}

bool waitForStart (const juce::File& start)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 30000.0;
    while (! start.exists())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

int writeSettings (const juce::File& start, int index, int first, int count)
{
    using namespace korvix;
    test::TreeHost host;
    ParameterManager manager { &host.tree };
    Korvidan_PreferenceManager preferences { manager, preferencesSection, brandName, productName };
    manager.createParameters (preferences);
    preferences.createPreferences();
    test::ManagerDelegate editor (manager);

    if (! waitForStart (start))
        return 3;

    const auto file = preferences.getSettingsFile();
    const auto key = manager.getSpec ({ preferencesSection, index }).getName();
    int lost = 0;
    for (int n = 0; n <= count; ++n)
    {
        if (n > 0 && storedValue (file, key) != (double) (first + n - 1))
            ++lost;
        if (n < count)
            editor.setValue ({ preferencesSection, index }, (double) (first + n), nullptr);
    }
    std::cout << "lost: " << lost << std::endl;
    return 0;
}

int writeLog (const juce::File& start, const juce::File& file, const juce::String& name, int count, juce::int64 limit)
{
    orvel::TimestampFileLogger logger (file, "writer " + name);
    logger.setSizeLimit (limit);
    if (! waitForStart (start))
        return 3;
    std::cout << "smallest moved-aside log: " << korvix::test::writeLogLines (logger, name, count) << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args (argv + 1, argc - 1);

    if (args.size() == 5 && args[0] == "settings")
        return writeSettings (juce::File (args[1]), args[2].getIntValue(), args[3].getIntValue(), args[4].getIntValue());
    if (args.size() == 6 && args[0] == "log")
        return writeLog (juce::File (args[1]), juce::File (args[2]), args[3], args[4].getIntValue(), args[5].getLargeIntValue());

    std::cerr << "usage: korvidan_shared_file_writer settings START INDEX FIRST COUNT\n"
                 "       korvidan_shared_file_writer log START FILE NAME COUNT LIMIT\n";
    return 2;
}
