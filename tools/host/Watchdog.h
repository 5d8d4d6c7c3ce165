#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace korvix::host
{
/** Ends the process when a hosted plug-in hangs, so that a test run or a script never waits
    forever. The process exits with code 124 (as timeout(1) does) and names what was running. */
class Watchdog
{
public:
    Watchdog (double seconds, std::string what);
    ~Watchdog();

    Watchdog (const Watchdog&) = delete;
    Watchdog& operator= (const Watchdog&) = delete;

    static constexpr int exitCode = 124;

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool cancelled = false;
    std::thread thread;
};
} // namespace korvix::host
