#include "plugin/PluginFixture.h"

#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

namespace korvix::test
{
namespace
{
// Voluntary context switches (times a thread went to sleep) of every thread of this process but
// the calling one whose name is the process's: the framework's plug-in message thread keeps the
// name it inherits (its own is too long for the system), while the plug-in's other threads
// (analysis and disk workers, timers) carry names of their own.
std::map<juce::String, juce::int64> unnamedThreadSleeps()
{
    const auto process = juce::File ("/proc/self/comm").loadFileAsString().trim();
    const auto self = juce::String ((int) gettid());
    std::map<juce::String, juce::int64> sleeps;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        if (task.getFileName() == self || task.getChildFile ("comm").loadFileAsString().trim() != process)
            continue;
        for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
            if (line.startsWith ("voluntary_ctxt_switches:"))
                sleeps[task.getFileName()] = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    }
    return sleeps;
}

class PluginMessageThread : public PluginTest
{
};
} // namespace

KORVIDAN_FOR_BOTH_FORMATS (PluginMessageThread);

TEST_P (PluginMessageThread, SleepsWhileNothingHappens)
{
    // With no host run loop and no editor, the plug-in's message thread has only its timers'
    // messages to handle (a few tens a second). The framework's own loop looked for messages
    // every millisecond: a thousand wake-ups a second, however loaded the machine, hundreds.
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    std::this_thread::sleep_for (std::chrono::milliseconds (500));

    const auto before = unnamedThreadSleeps();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for (std::chrono::seconds (2));
    const auto after = unnamedThreadSleeps();
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    ASSERT_FALSE (after.empty()) << "no message thread found";
    juce::int64 wakeUps = 0;
    for (const auto& [thread, count] : after)
        wakeUps += count - (before.count (thread) != 0 ? before.at (thread) : 0);
    EXPECT_LT ((double) wakeUps / seconds, 150.0) << wakeUps << " wake-ups in " << seconds << " s";
}
} // namespace korvix::test
