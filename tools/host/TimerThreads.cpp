#include "tools/host/TimerThreads.h"

#include "tools/host/EditorSnapshot.h"

#include <algorithm>

namespace korvix::host
{
std::vector<int> findTimerThreads()
{
    std::vector<int> ids;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == "JUCE Timer")
            ids.push_back (task.getFileName().getIntValue());
    std::sort (ids.begin(), ids.end());
    return ids;
}

namespace
{
struct Idle : juce::Timer
{
    void timerCallback() override {}
};

// Runs the message loop in short steps until the condition holds or the time is over.
template <typename Condition>
bool pumpUntil (Condition condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        EditorSnapshot::pump (0.01);
    }
    return true;
}
} // namespace

std::vector<int> startHostTimerThread()
{
    // The thread is started from the message loop once the first timer runs, and stays.
    Idle idle;
    idle.startTimer (1000);
    pumpUntil ([] { return ! findTimerThreads().empty(); }, 2000);
    idle.stopTimer();
    return findTimerThreads();
}

int waitForNewTimerThread (const std::vector<int>& known, int timeoutMs)
{
    int found = 0;
    pumpUntil (
        [&] {
            for (const int id : findTimerThreads())
                if (std::find (known.begin(), known.end(), id) == known.end())
                    found = id;
            return found != 0;
        },
        timeoutMs);
    return found;
}
} // namespace korvix::host
