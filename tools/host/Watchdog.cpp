#include "tools/host/Watchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace korvix::host
{
Watchdog::Watchdog (double seconds, std::string what)
{
    if (! (seconds > 0.0))
        return;

    const auto deadline = std::chrono::steady_clock::now()
                          + std::chrono::duration_cast<std::chrono::steady_clock::duration> (
                              std::chrono::duration<double> (seconds));

    thread = std::thread ([this, deadline, seconds, what = std::move (what)] {
        std::unique_lock lock (mutex);
        if (wake.wait_until (lock, deadline, [this] { return cancelled; }))
            return;

        std::fprintf (stderr, "watchdog: %s did not finish within %g s, giving up\n", what.c_str(), seconds);
        std::fflush (stderr);
        std::_Exit (exitCode);
    });
}

Watchdog::~Watchdog()
{
    if (! thread.joinable())
        return;
    {
        std::lock_guard lock (mutex);
        cancelled = true;
    }
    wake.notify_all();
    thread.join();
}
} // namespace korvix::host
