// A raw VST2 host that loads the plug-in as Audacity does, with RTLD_DEEPBIND, from an executable
// that writes to std::cout itself. Such an executable holds copies of the standard stream objects
// of its own, which libstdc++ constructs; the plug-in's references bind first to its own
// dependencies, libstdc++'s original objects, which nobody constructs, and any write of the
// plug-in's to std::cout, std::cerr or std::clog crashes the host.
//
// The cases: with the editor open, the user opens a window that blocks the editor (the chooser
// of a playlist row's "Load Audio File...", or the question box of "Open Default Preset" when
// there is none), then clicks the editor outside it (the A/B switch): the framework answers a
// click that the window blocks with its alert sound, written to the standard output. A run fails
// when the process crashes or the alert sound never comes out on the standard output.
//
//   korvidan-vst2-deepbind-host PLUGIN.so [--runs N]
//
// Runs every case N times. Needs an X server ($DISPLAY) without a window manager;
// tools/xvfb-shard.sh gives it one. Not for a sanitizer build: their runtimes refuse
// RTLD_DEEPBIND.

#include "tools/vst2-raw-host/EditorClicks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace
{
using namespace korvix::rawhost;

intptr_t hostCallback (Vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == Vst2::audioMasterVersion ? 2400 : 0;
}

struct Case
{
    std::string name;
    // Opens the window; returns its title.
    std::function<std::string (Idler&)> openWindow;
};

// The run's standard output from here on, readable by the run itself.
class CapturedOutput
{
public:
    CapturedOutput()
    {
        int ends[2];
        if (pipe (ends) != 0)
            fail ("no pipe");
        std::cout.flush();
        std::fflush (stdout);
        dup2 (ends[1], STDOUT_FILENO);
        close (ends[1]);
        readEnd = ends[0];
        fcntl (readEnd, F_SETFL, O_NONBLOCK);
    }

    // What was written since the last call.
    std::string take()
    {
        std::fflush (stdout);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read (readEnd, buffer, sizeof (buffer))) > 0;)
            text.append (buffer, (size_t) n);
        return text;
    }

private:
    int readEnd = -1;
};

[[noreturn]] void runCase (const Case& c, const std::string& pluginPath)
{
    CapturedOutput output;
    const auto hostWindow = openHostWindow (1200, 800);
    const auto plugin = loadPlugin (pluginPath, &hostCallback, true);
    openEditor (plugin, hostWindow);

    // Idled from the thread the clicks come from, as a host's GUI thread does.
    Idler idler (plugin, Idler::From::waitingThread);
    idler.pause (0.5);
    const auto title = c.openWindow (idler);
    const auto window = findWindow (title);
    if (! window.has_value())
        fail ("\"" + title + "\" went before the click");
    if (abSwitchX >= window->x && abSwitchX < window->x + window->width && abSwitchY >= window->y && abSwitchY < window->y + window->height)
        fail ("\"" + title + "\" covers the A/B switch");

    // The host's own writes, before and after.
    std::cout << "\"" << title << "\" open; clicking the editor outside it" << std::endl;
    output.take();
    click (abSwitchX, abSwitchY);
    std::string written;
    idler.waitFor ([&] { return (written += output.take()).find ('\a') != std::string::npos; }, 10.0);
    std::cout << "clicked" << std::endl;
    idler.pause (0.3);
    if (written.find ('\a') == std::string::npos)
        fail ("the blocked click played no alert sound on the standard output");
    std::fflush (nullptr);
    _exit (0);
}

std::vector<Case> cases()
{
    return { { "the chooser", openChooser }, { "a question box", openQuestionBox } };
}
} // namespace

int main (int argc, char** argv)
{
    const int numRuns = runCount (argc, argv);
    if (numRuns == 0)
        return 2;

    const auto all = cases();
    if (const auto name = Runs::current(); ! name.empty())
    {
        for (const auto& c : all)
            if (name == c.name)
                runCase (c, argv[1]);
        fail ("no case \"" + name + "\"");
    }

    std::vector<std::string> names;
    for (const auto& c : all)
        names.push_back (c.name);
    Runs runs;
    const int total = (int) names.size() * numRuns;
    const int failures = runs.runEach (argv, names, numRuns, 60);
    std::cout << total - failures << " of " << total << " runs went on after the click" << std::endl;
    return failures == 0 ? 0 : 1;
}
