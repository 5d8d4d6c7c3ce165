/*
 * Loads a VST2 plug-in by hand with dlopen, opens and resumes it, puts its editor into a bare X11
 * window, and calls the editor's idle from a helper thread or from the waiting thread. Runs starts
 * this same program again through /proc/self/exe for each case and repetition, with the case name
 * in an environment variable and HOME pointed at a scratch folder. It then polls the child until
 * it exits or its time runs out. A child learns its case from Runs::current, and fail ends any
 * process at once with exit code 90, which the parent reports like any other non-zero exit.
 */
#include "tools/vst2-raw-host/RawHost.h"

#include "tools/host/X11Support.h"

#include <X11/Xlib.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace korvix::rawhost
{
namespace
{
// Set only in the environment of the children that Runs::run starts; its value is the case name.
constexpr const char* runVariable = "KORVIDAN_RAW_HOST_RUN";
}

void fail (const std::string& what)
{
    std::fprintf (stderr, "vst2 raw host: %s\n", what.c_str());
    std::fflush (stderr);
    // _exit skips atexit handlers and static destructors, so nothing else runs once a step has
    // failed; stderr is flushed by hand for that reason.
    _exit (90);
}

int Plugin::parameterIndex (const std::string& name) const
{
    // Linear scan over every parameter; when two parameters share a name, the lowest index wins.
    for (int i = 0; i < effect->numParams; ++i)
    {
        // Zeroed so the comparison still sees a terminated string when the plug-in writes nothing.
        char text[256] = {};
        // The index goes last in dispatch's argument order but reaches the dispatcher as its index
        // argument.
        dispatch (Vst2::effGetParamName, 0, text, 0.0f, i);
        if (name == text)
            return i;
    }
    // fail never returns, so no value is needed after the loop.
    fail ("no host parameter \"" + name + "\"");
}

Plugin loadPlugin (const std::string& path, Vst2::audioMasterCallback callback, bool deepBind)
{
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here through dlerror
    // rather than later inside a call.
    auto* library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL | (deepBind ? RTLD_DEEPBIND : 0));
    if (library == nullptr)
        fail (dlerror());
    using Entry = Vst2::AEffect* (*) (Vst2::audioMasterCallback);
    const auto entry = reinterpret_cast<Entry> (dlsym (library, "VSTPluginMain"));
    if (entry == nullptr)
        fail ("no VSTPluginMain");

    Plugin plugin;
    plugin.effect = entry (callback);
    if (plugin.effect == nullptr)
        fail ("VSTPluginMain made no effect");

    // Opened first, then given 48 kHz and 512 frames, and only then resumed with effMainsChanged
    // 1, the order a host follows before processing.
    plugin.dispatch (Vst2::effOpen);
    plugin.dispatch (Vst2::effSetSampleRate, 0, nullptr, 48000.0f);
    plugin.dispatch (Vst2::effSetBlockSize, 512);
    plugin.dispatch (Vst2::effMainsChanged, 1);
    return plugin;
}

unsigned long openHostWindow (int width, int height)
{
    // Runs before the first Xlib call; the display connection stays open for the rest of the
    // process.
    host::prepareX11();
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        fail ("no X display");
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, (unsigned) width, (unsigned) height, 0, 0, 0);
    XMapWindow (display, window);
    // XSync waits until the server has created and mapped the window, so the editor gets a window
    // that already exists.
    XSync (display, False);
    return window;
}

void openEditor (const Plugin& plugin, unsigned long window)
{
    Vst2::ERect* bounds = nullptr;
    plugin.dispatch (Vst2::effEditGetRect, 0, &bounds);
    if (plugin.dispatch (Vst2::effEditOpen, 0, reinterpret_cast<void*> (window)) == 0)
        fail ("the editor did not open");
}

//==============================================================================
Idler::Idler (const Plugin& p, From from, std::chrono::milliseconds g) : plugin (p), gap (g)
{
    // With waitingThread no thread starts, and pause does the idle calls on the caller's thread
    // instead.
    if (from == From::ownThread)
        thread = std::thread ([this] {
            // stopping is atomic because stop sets it from another thread; a zero gap makes this a
            // tight loop.
            while (! stopping)
            {
                plugin.dispatch (Vst2::effEditIdle);
                if (gap.count() > 0)
                    std::this_thread::sleep_for (gap);
            }
        });
}

Idler::~Idler()
{
    // Joins the thread before the members go, since destroying a joinable std::thread ends the
    // process.
    stop();
}

bool Idler::waitFor (const std::function<bool()>& condition, double seconds)
{
    // The seconds are truncated to whole milliseconds, so 0.0255 s gives 25 ms.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds ((int) (seconds * 1000.0));
    // The condition is checked before any idle call, so one that already holds returns true at
    // once.
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        pause (0.02);
    }
    return true;
}

void Idler::pause (double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds ((int) (seconds * 1000.0));
    while (std::chrono::steady_clock::now() < until)
    {
        // While the host's own thread idles, this only sleeps; otherwise it calls idle about every
        // 5 ms.
        if (! thread.joinable())
            plugin.dispatch (Vst2::effEditIdle);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

void Idler::stop()
{
    stopping = true;
    if (thread.joinable())
        thread.join();
}

//==============================================================================
std::string RunEnd::describe() const
{
    if (timedOut)
        return "did not end in time (killed)";
    if (exitCode < 0)
        return "ended by signal " + std::to_string (signal) + " (" + strsignal (signal) + ")";
    return "exit code " + std::to_string (exitCode);
}

int runCount (int argc, char** argv)
{
    int numRuns = 1;
    // Any other second argument leaves one run; a count that atoi cannot read gives 0 and so the
    // usage.
    if (argc == 4 && std::string (argv[2]) == "--runs")
        numRuns = std::atoi (argv[3]);
    if ((argc != 2 && argc != 4) || numRuns < 1)
    {
        std::fprintf (stderr, "usage: %s PLUGIN.so [--runs N]\n", argv[0]);
        return 0;
    }
    return numRuns;
}

std::string Runs::current()
{
    const char* name = getenv (runVariable);
    return name != nullptr ? name : "";
}

Runs::Runs()
{
    // The plug-in writes its settings and log under the user's folders: the runs get their own.
    char name[] = "/tmp/korvidan-vst2-raw-XXXXXX";
    if (mkdtemp (name) == nullptr)
        fail ("no scratch folder");
    folder = name;
    // Set in this process's environment, which every child started by execv inherits.
    setenv ("HOME", folder.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
}

Runs::~Runs()
{
    std::error_code ignored;
    // The error code keeps remove_all from throwing inside a destructor.
    std::filesystem::remove_all (folder, ignored);
}

RunEnd Runs::run (char** argv, const std::string& name, int timeoutSeconds)
{
    // Flushes every stream so that output buffered in the parent is not copied into the child.
    std::fflush (nullptr);
    const auto child = fork();
    if (child < 0)
        fail ("could not start a run");
    if (child == 0)
    {
        // The check for leaks at exit stops every thread, and a call into the plug-in that a
        // sanitizer reports at that moment deadlocks with it; nothing is freed at exit anyway.
        const std::string options = getenv ("ASAN_OPTIONS") != nullptr ? getenv ("ASAN_OPTIONS") : "";
        // Keeps any options already given and appends detect_leaks=0 after a colon.
        setenv ("ASAN_OPTIONS", (options + (options.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
        setenv (runVariable, name.c_str(), 1);
        // The same program and arguments again; only the environment tells the child which case it
        // is.
        execv ("/proc/self/exe", argv);
        fail ("could not start a run");
    }

    RunEnd end;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (timeoutSeconds);
    int status = 0;
    // Polls every 20 ms without blocking so the deadline can be checked between polls.
    while (waitpid (child, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > giveUp)
        {
            kill (child, SIGKILL);
            // The blocking wait reaps the killed child; exitCode stays -1 for a timed-out run.
            waitpid (child, &status, 0);
            end.timedOut = true;
            return end;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    if (WIFEXITED (status))
        end.exitCode = WEXITSTATUS (status);
    else if (WIFSIGNALED (status))
        end.signal = WTERMSIG (status);
    return end;
}

int Runs::runEach (char** argv, const std::vector<std::string>& names, int numRuns, int timeoutSeconds)
{
    int failures = 0;
    for (const auto& name : names)
    {
        for (int i = 1; i <= numRuns; ++i)
        {
            const auto end = run (argv, name, timeoutSeconds);
            // A timeout or a signal leaves exitCode at -1, so both count as failures here.
            if (end.exitCode == 0)
                continue;
            ++failures;
            std::fprintf (stderr, "%s, run %d of %d: %s\n", name.c_str(), i, numRuns, end.describe().c_str());
        }
    }
    return failures;
}
} // namespace korvix::rawhost
