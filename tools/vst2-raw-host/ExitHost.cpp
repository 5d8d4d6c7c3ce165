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
// The cases differ in what the editor did before the exit, and in when the host made statics of
// its own while it ran (an exit handler that lingers, run before the destructors of everything
// made before it): destructors of statics that the editor made after the plug-in last closed its
// gate would run while the host's thread still paints with them.
//
// The host also watches the process's exit handlers as the plug-in registers them: a run fails
// when, just before the exit, the plug-in holds a static made after the last registration of its
// own handler (the gate), whose destructor would run before it. That holds whatever the timing,
// where a read of the freed static shows only when a paint falls between the two.
//
// Each run is a process of its own that loads the plug-in afresh. The host fails unless every run
// ended with the exit code it called (an AddressSanitizer report ends it with another, a crash
// with a signal). The runs check no leaks (see RawHost.cpp).
//
//   korvidan-vst2-exit-host PLUGIN.so [--runs N] [--idle-ms MS] [--linger-ms MS]
//
// Runs every case N times. Needs an X server ($DISPLAY); tools/xvfb-shard.sh gives it one.

#include "tools/vst2-raw-host/RawHost.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace
{
using namespace korvix::rawhost;

// The code each run exits with; neither the sanitizers' (1) nor a shell's for a signal.
constexpr int calledExitCode = 3;
// The code a run exits with when the plug-in called the host while it lingered.
constexpr int calledBackExitCode = 4;
// The code a run exits with when the plug-in made a static after its exit handler.
constexpr int staticAfterHandlerExitCode = 5;

// Every exit handler registered in the process, in order: the function and its argument (the
// static's address for a destructor, none for a plain handler).
struct Registration
{
    void (*function) (void*);
    void* argument;
};
std::mutex registrationLock;
Registration registrations[8192];
int numRegistrations = 0;

bool liesIn (const void* address, const void* objectBase)
{
    Dl_info info {};
    return address != nullptr && dladdr (address, &info) != 0 && info.dli_fbase == objectBase;
}

// Fails the run when the plug-in made a static after it last registered its own plain handler.
void checkNoStaticAfterThePluginsHandler (const Plugin& plugin)
{
    Dl_info info {};
    if (dladdr (reinterpret_cast<const void*> (plugin.effect->dispatcher), &info) == 0)
        fail ("the plug-in's code lies in no loaded object");
    const void* base = info.dli_fbase;

    const std::lock_guard<std::mutex> lock (registrationLock);
    int lastHandler = -1;
    for (int i = 0; i < numRegistrations; ++i)
        if (registrations[i].argument == nullptr && liesIn (reinterpret_cast<const void*> (registrations[i].function), base))
            lastHandler = i;
    if (lastHandler < 0)
        fail ("the plug-in registered no exit handler");

    int after = 0;
    for (int i = lastHandler + 1; i < numRegistrations; ++i)
    {
        if (! liesIn (registrations[i].argument, base))
            continue;
        ++after;
        std::fprintf (stderr, "vst2-exit-host: a static of the plug-in (at offset 0x%zx) made after its exit handler\n",
                      (size_t) ((const char*) registrations[i].argument - (const char*) base));
    }
    if (after > 0)
    {
        std::fflush (stderr);
        _exit (staticAfterHandlerExitCode);
    }
}

struct Options
{
    std::string plugin;
    int runs = 4;
    int idleMs = 300;
    int lingerMs = 500;
};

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

// A static of the host's, made while it runs: its teardown takes a while, and the plug-in's
// statics made before it are still there meanwhile.
void lingerAsAHostsStatic()
{
    std::this_thread::sleep_for (std::chrono::milliseconds (lingerMs));
}

intptr_t hostCallback (Vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    if (lingering)
        ++callsWhileLingering;
    return opcode == Vst2::audioMasterVersion ? 2400 : 0;
}

// The editor's idle from a thread of the host's, in a tight loop; runs into the exit unless stopped.
Idler* idleInATightLoop (const Plugin& plugin)
{
    return new Idler (plugin, Idler::From::ownThread, std::chrono::milliseconds (0));
}

// Each analysis page, through the host parameter that selects it, for a while; the spectrum's
// last, which paints the most and keeps painting into the exit.
void showEachAnalysisPage (const Plugin& plugin, int idleMs)
{
    const int tab = plugin.parameterIndex ("Selected Tab");
    constexpr int numPages = 6; // "Playback" first, then "Spectrum"
    for (int page = numPages - 1; page >= 1; --page)
    {
        plugin.effect->setParameter (plugin.effect, tab, (float) page / (float) (numPages - 1));
        std::this_thread::sleep_for (std::chrono::milliseconds (idleMs));
    }
}

struct Case
{
    const char* name;
    void (*beforeExit) (const Plugin&, unsigned long window, const Options&);
};

const Case cases[] = {
    { "editor open", [] (const Plugin& plugin, unsigned long window, const Options& options) {
         openEditor (plugin, window);
         idleInATightLoop (plugin);
         std::this_thread::sleep_for (std::chrono::milliseconds (options.idleMs));
     } },
    { "each analysis page shown after the host made a static", [] (const Plugin& plugin, unsigned long window, const Options& options) {
         openEditor (plugin, window);
         idleInATightLoop (plugin);
         std::this_thread::sleep_for (std::chrono::milliseconds (options.idleMs));
         std::atexit (lingerAsAHostsStatic);
         showEachAnalysisPage (plugin, options.idleMs);
     } },
    { "a second opening after the host made a static", [] (const Plugin& plugin, unsigned long window, const Options& options) {
         openEditor (plugin, window);
         auto* idle = idleInATightLoop (plugin);
         showEachAnalysisPage (plugin, options.idleMs);
         idle->stop();
         plugin.dispatch (Vst2::effEditClose);

         std::atexit (lingerAsAHostsStatic);
         openEditor (plugin, window);
         idleInATightLoop (plugin);
         std::this_thread::sleep_for (std::chrono::milliseconds (options.idleMs));
     } },
};

// One run: loads the plug-in, processes from an audio thread, opens its editor in a window of the
// host's as the case says and exits from the main thread with the editor open.
[[noreturn]] void runCase (const Case& c, const Options& options)
{
    lingerMs = options.lingerMs;
    std::atexit (lingerAsAHostsTeardown);

    const auto window = openHostWindow (1200, 800);
    const auto plugin = loadPlugin (options.plugin, &hostCallback);

    // Blocks of a tone about as often as a device asks for them: the analysis pages draw it.
    std::thread ([plugin] {
        static float left[512], right[512], outLeft[512], outRight[512];
        for (int i = 0; i < 512; ++i)
            left[i] = right[i] = 0.25f * (float) std::sin (2.0 * M_PI * 1500.0 * i / 48000.0);
        float* inputs[] = { left, right };
        float* outputs[] = { outLeft, outRight };
        for (;;)
        {
            plugin.effect->processReplacing (plugin.effect, inputs, outputs, 512);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }).detach();

    c.beforeExit (plugin, window, options);
    checkNoStaticAfterThePluginsHandler (plugin);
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
} // namespace

// Every registration of the process passes through here (the host exports it, and the loaded
// plug-in's calls bind to it) on its way to the runtime's.
extern "C" int __cxa_atexit (void (*function) (void*), void* argument, void* dso)
{
    using Register = int (*) (void (*) (void*), void*, void*);
    static const auto next = reinterpret_cast<Register> (dlsym (RTLD_NEXT, "__cxa_atexit"));
    {
        const std::lock_guard<std::mutex> lock (registrationLock);
        if (numRegistrations < (int) std::size (registrations))
            registrations[numRegistrations++] = { function, argument };
    }
    return next (function, argument, dso);
}

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: %s PLUGIN.so [--runs N] [--idle-ms MS] [--linger-ms MS]\n", argv[0]);
        return 2;
    }
    if (const auto name = Runs::current(); ! name.empty())
    {
        for (const auto& c : cases)
            if (name == c.name)
                runCase (c, options);
        fail ("no case \"" + name + "\"");
    }

    Runs runs;
    int failures = 0, total = 0;
    for (const auto& c : cases)
    {
        for (int run = 1; run <= options.runs; ++run, ++total)
        {
            const auto end = runs.run (argv, c.name);
            if (end.exitCode == calledExitCode)
                continue;
            ++failures;
            std::fprintf (stderr, "%s, run %d of %d: %s, not the exit code %d it called\n", c.name, run, options.runs,
                          end.describe().c_str(), calledExitCode);
        }
    }
    std::printf ("%d of %d runs exited as called\n", total - failures, total);
    return failures == 0 ? 0 : 1;
}
