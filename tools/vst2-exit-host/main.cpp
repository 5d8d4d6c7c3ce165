// A raw VST2 host that quits through exit() with the plug-in's editor open, as a DAW does: a
// thread of its own keeps calling the editor's idle, in a tight loop, and its audio thread keeps
// processing, while the main thread runs the process's exit handlers, which destroy the plug-in's
// statics. An exit handler of the host's, registered before the plug-in is loaded and so run after
// the plug-in's, lingers as a host's own teardown does, so that those calls go on well past the
// destructors: without it a run mostly ends before the editor's next timer. A plug-in that calls
// back into the host meanwhile (its audio callback asks for the time) would reach a host whose own
// statics are going the same way: a run fails when the host hears from the plug-in while it
// lingers.
//
// Each run is a process of its own that loads the plug-in afresh. The host fails unless every run
// ended with the exit code it called (an AddressSanitizer report ends it with another, a crash
// with a signal). The runs check no leaks: the check at exit stops every thread, and an idle call
// reporting a bad access at that moment deadlocks with it; nothing is freed at exit anyway.
//
//   korvidan-vst2-exit-host PLUGIN.so [--runs N] [--idle-ms MS] [--linger-ms MS]
//
// Needs an X server ($DISPLAY); tools/xvfb-shard.sh gives it one.

#include "tools/host/X11Support.h"

#include <X11/Xlib.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffectx.h"
}

namespace
{
// The code each run exits with; neither the sanitizers' (1) nor a shell's for a signal.
constexpr int calledExitCode = 3;

struct Options
{
    std::string plugin;
    int runs = 4;
    int idleMs = 300;
    int lingerMs = 500;
};

// The code a run exits with when the plug-in called the host while it lingered.
constexpr int calledBackExitCode = 4;

int lingerMs = 0;
std::atomic<bool> lingering { false };
std::atomic<int> callsWhileLingering { 0 };

void lingerAsAHostsTeardown()
{
    lingering = true;
    std::this_thread::sleep_for (std::chrono::milliseconds (lingerMs));
    if (const int calls = callsWhileLingering.load(); calls > 0)
    {
        std::fprintf (stderr, "vst2-exit-host: the plug-in called the host %d times after its statics were destroyed\n", calls);
        std::fflush (stderr);
        _exit (calledBackExitCode);
    }
}

intptr_t hostCallback (Vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    if (lingering)
        ++callsWhileLingering;
    return opcode == Vst2::audioMasterVersion ? 2400 : 0;
}

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "vst2-exit-host: %s\n", what);
    std::fflush (stderr);
    _exit (90);
}

// One run: loads the plug-in, opens its editor in a window of the host's, idles it from a
// second thread and exits from the main thread with the editor open.
[[noreturn]] void runChild (const Options& options)
{
    lingerMs = options.lingerMs;
    std::atexit (lingerAsAHostsTeardown);

    korvix::host::prepareX11();
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        fail ("no X display");
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1200, 800, 0, 0, 0);
    XMapWindow (display, window);
    XSync (display, False);

    auto* library = dlopen (options.plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        fail (dlerror());
    using Entry = Vst2::AEffect* (*) (Vst2::audioMasterCallback);
    const auto entry = reinterpret_cast<Entry> (dlsym (library, "VSTPluginMain"));
    if (entry == nullptr)
        fail ("no VSTPluginMain");
    auto* effect = entry (reinterpret_cast<Vst2::audioMasterCallback> (&hostCallback));
    if (effect == nullptr)
        fail ("VSTPluginMain made no effect");

    const auto dispatch = [effect] (int opcode, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return effect->dispatcher (effect, opcode, 0, value, ptr, opt);
    };
    dispatch (Vst2::effOpen);
    dispatch (Vst2::effSetSampleRate, 0, nullptr, 48000.0f);
    dispatch (Vst2::effSetBlockSize, 512);
    dispatch (Vst2::effMainsChanged, 1);
    Vst2::ERect* bounds = nullptr;
    dispatch (Vst2::effEditGetRect, 0, &bounds);
    if (dispatch (Vst2::effEditOpen, 0, reinterpret_cast<void*> (window)) == 0)
        fail ("the editor did not open");

    std::thread ([effect] {
        for (;;)
            effect->dispatcher (effect, Vst2::effEditIdle, 0, 0, nullptr, 0.0f);
    }).detach();

    // Blocks of silence about as often as a device asks for them.
    std::thread ([effect] {
        static float left[512], right[512], outLeft[512], outRight[512];
        float* inputs[] = { left, right };
        float* outputs[] = { outLeft, outRight };
        for (;;)
        {
            effect->processReplacing (effect, inputs, outputs, 512);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }).detach();

    std::this_thread::sleep_for (std::chrono::milliseconds (options.idleMs));
    std::exit (calledExitCode);
}

bool parse (int argc, char** argv, Options& options)
{
    if (argc < 2)
        return false;
    options.plugin = argv[1];
    for (int i = 2; i + 1 < argc; i += 2)
    {
        const std::string name = argv[i];
        const int value = std::atoi (argv[i + 1]);
        if (name == "--runs")
            options.runs = value;
        else if (name == "--idle-ms")
            options.idleMs = value;
        else if (name == "--linger-ms")
            options.lingerMs = value;
        else
            return false;
    }
    return argc % 2 == 0 && options.runs > 0;
}

// Starts one run: this program again, told to take the run's part.
pid_t startRun (char** argv)
{
    std::fflush (nullptr);
    const auto child = fork();
    if (child != 0)
        return child;
    const std::string options = getenv ("ASAN_OPTIONS") != nullptr ? getenv ("ASAN_OPTIONS") : "";
    setenv ("ASAN_OPTIONS", (options + (options.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
    setenv ("KORVIDAN_EXIT_HOST_RUN", "1", 1);
    execv ("/proc/self/exe", argv);
    fail ("could not start a run");
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: %s PLUGIN.so [--runs N] [--idle-ms MS] [--linger-ms MS]\n", argv[0]);
        return 2;
    }
    if (getenv ("KORVIDAN_EXIT_HOST_RUN") != nullptr)
        runChild (options);

    // The plug-in writes its settings and log under the user's folders: the runs get their own.
    char folderName[] = "/tmp/korvidan-vst2-exit-XXXXXX";
    if (mkdtemp (folderName) == nullptr)
        return 2;
    setenv ("HOME", folderName, 1);
    setenv ("XDG_CONFIG_HOME", (std::string (folderName) + "/.config").c_str(), 1);

    int failures = 0;
    for (int run = 1; run <= options.runs; ++run)
    {
        const auto child = startRun (argv);
        if (child < 0)
            return 2;

        int status = 0;
        waitpid (child, &status, 0);
        if (WIFEXITED (status) && WEXITSTATUS (status) == calledExitCode)
            continue;
        ++failures;
        if (WIFSIGNALED (status))
            std::fprintf (stderr, "run %d of %d: ended by signal %d (%s)\n", run, options.runs, WTERMSIG (status), strsignal (WTERMSIG (status)));
        else
            std::fprintf (stderr, "run %d of %d: exit code %d, not the %d it called\n", run, options.runs, WEXITSTATUS (status), calledExitCode);
    }

    std::error_code ignored;
    std::filesystem::remove_all (folderName, ignored);
    std::printf ("%d of %d runs exited as called\n", options.runs - failures, options.runs);
    return failures == 0 ? 0 : 1;
}
