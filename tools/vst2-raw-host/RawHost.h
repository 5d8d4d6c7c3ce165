#pragma once

// What the raw VST2 hosts share: they link no framework, load the plug-in as a host does and
// call it from threads as hosts do, each run in a process of its own.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffectx.h"
}

namespace korvix::rawhost
{
// Ends a run: the plug-in did not load or a step of the host's own failed.
[[noreturn]] void fail (const std::string& what);

// The loaded plug-in, opened, at 48 kHz, 512 frames, resumed.
struct Plugin
{
    Vst2::AEffect* effect = nullptr;

    intptr_t dispatch (int opcode, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f, int index = 0) const
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    // The index of the host parameter of that name; fails the run when there is none.
    int parameterIndex (const std::string& name) const;
};

// deepBind: the plug-in's own dependencies ahead of the process's symbols (RTLD_DEEPBIND), as
// Audacity loads VST2 plug-ins.
Plugin loadPlugin (const std::string& path, Vst2::audioMasterCallback callback, bool deepBind = false);

// A window of the host's at the screen's top left, mapped, for the editor to open in.
unsigned long openHostWindow (int width, int height);

// Opens the editor in the window; fails the run when it does not open.
void openEditor (const Plugin& plugin, unsigned long window);

// The editor's idle as a host calls it: from a thread of the host's own, with a gap between calls
// (none: a tight loop), or from the thread that waits here.
class Idler
{
public:
    enum class From
    {
        ownThread,
        waitingThread
    };

    Idler (const Plugin& plugin, From from, std::chrono::milliseconds gap = std::chrono::milliseconds (5));
    ~Idler();

    // Idles (on this thread, unless the host's own does) until the condition holds or time is up.
    bool waitFor (const std::function<bool()>& condition, double seconds = 20.0);
    void pause (double seconds);
    // No more idle calls once this returns.
    void stop();

private:
    Plugin plugin;
    std::chrono::milliseconds gap;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

// N of the arguments "PLUGIN.so [--runs N]", 1 without; 0, with the usage told, for others.
int runCount (int argc, char** argv);

// The runs: this program started again (its arguments, the environment variable set to the
// run's name), each in a process of its own that the plug-in writes its settings and log beside.
// A run that outlasts the time given is killed.
struct RunEnd
{
    bool timedOut = false;
    int exitCode = -1; // -1 when a signal ended it
    int signal = 0;

    std::string describe() const;
};

class Runs
{
public:
    // The name of this process's run, or empty in the parent.
    static std::string current();

    Runs();
    ~Runs();

    RunEnd run (char** argv, const std::string& name, int timeoutSeconds = 120);

    // Runs each case N times, telling each failed run on the standard error; returns how many
    // failed.
    int runEach (char** argv, const std::vector<std::string>& names, int numRuns, int timeoutSeconds);

private:
    std::string folder;
};
} // namespace korvix::rawhost
