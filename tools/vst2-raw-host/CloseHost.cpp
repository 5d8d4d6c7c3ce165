// A raw VST2 host that closes the plug-in while one of its windows is open, as a DAW does when
// the user removes it, closes the session or quits: the editor is open in a window of the host's
// and idled, a window of the plug-in's is opened by the user's clicks (or by itself), the host
// stops idling the editor, then sends effEditClose and effClose from its main thread.
//
// The cases: the window (the chooser of a playlist row's "Load Audio File...", the question box
// of "Open Default Preset" when there is none, the missing-files window of a restored state whose
// file is gone) times the thread that idled the editor (a thread of the host's own, as Ardour's
// VST2 event loop, or the closing thread itself, as Qtractor's GUI thread). A run fails when the
// close does not return (the run is killed), the process crashes, or a window of the plug-in is
// still on screen after the editor's close or after the plug-in's.
//
// Two more cases close the plug-in on a thread of the host's while the thread that idles the
// editor waits for that close, without idling, as MusE closes a plug-in in its audio callback while
// its GUI thread waits: the closed instance's own editor open (no effEditClose comes), or the
// editor of another instance. A run fails when the close does not return.
//
//   korvidan-vst2-close-host PLUGIN.so [--runs N]
//
// Runs every case N times. Needs an X server ($DISPLAY) without a window manager, whose
// top-level windows are then the host's and the plug-in's own; tools/xvfb-shard.sh gives it one.

#include "tools/vst2-raw-host/EditorClicks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace korvix::rawhost;
using korvix::host::ScreenWindow;
using Clock = std::chrono::steady_clock;

intptr_t hostCallback (Vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == Vst2::audioMasterVersion ? 2400 : 0;
}

constexpr const char* missingFile = "/nonexistent-korvidan-reference/reference.wav";

// The mapped windows other than the host's.
std::vector<ScreenWindow> pluginWindows (unsigned long hostWindow)
{
    auto windows = korvix::host::screenWindows();
    windows.erase (std::remove_if (windows.begin(), windows.end(), [&] (const ScreenWindow& w) { return w.id == hostWindow; }),
                   windows.end());
    return windows;
}

// The host's state block with the first track's file gone: "VC2!", the text's length, the text.
std::vector<char> stateWithMissingFile (const Plugin& plugin)
{
    void* data = nullptr;
    const auto size = plugin.dispatch (Vst2::effGetChunk, 0, &data);
    if (data == nullptr || size <= 8)
        fail ("no state");
    std::string text (static_cast<const char*> (data) + 8, (size_t) size - 8);
    text.resize (std::strlen (text.c_str()));

    const std::string sample = std::string ("<Sample index=\"0\" path=\"") + missingFile + "\"/>";
    const auto at = text.find ("<SampleManager");
    const auto end = at == std::string::npos ? at : text.find ('>', at);
    if (end == std::string::npos)
        fail ("the state has no track list");
    if (text[end - 1] == '/')
        text.replace (end - 1, 2, ">" + sample + "</SampleManager>");
    else
        text.insert (end + 1, sample);

    std::vector<char> block { 'V', 'C', '2', '!' };
    const auto length = (uint32_t) text.size() + 1;
    for (int i = 0; i < 4; ++i)
        block.push_back ((char) ((length >> (8 * i)) & 0xff));
    block.insert (block.end(), text.c_str(), text.c_str() + length);
    return block;
}

struct Case
{
    std::string name;
    Idler::From idledFrom;
    // Before the editor opens.
    std::function<void (const Plugin&)> prepare;
    // Opens the window; returns its title.
    std::function<std::string (Idler&)> openWindow;
};

void noPreparation (const Plugin&) {}

void restoreStateWithMissingFile (const Plugin& plugin)
{
    auto block = stateWithMissingFile (plugin);
    plugin.dispatch (Vst2::effSetChunk, (intptr_t) block.size(), block.data());
}

std::string waitForMissingFilesWindow (Idler& idler)
{
    return waitForWindow (idler, "Korvidan: 1 file(s) could not be found").title;
}

std::vector<Case> cases()
{
    std::vector<Case> list;
    for (const auto from : { Idler::From::ownThread, Idler::From::waitingThread })
    {
        const std::string idled = from == Idler::From::ownThread ? ", idled from a thread of the host's" : ", idled from the closing thread";
        list.push_back ({ "the chooser" + idled, from, noPreparation, openChooser });
        list.push_back ({ "a question box" + idled, from, noPreparation, openQuestionBox });
        list.push_back ({ "the missing-files window" + idled, from, restoreStateWithMissingFile, waitForMissingFilesWindow });
    }
    return list;
}

std::string describe (const std::vector<ScreenWindow>& windows)
{
    std::string text;
    for (const auto& w : windows)
        text += (text.empty() ? "\"" : ", \"") + w.title + "\" " + std::to_string (w.width) + "x" + std::to_string (w.height);
    return text;
}

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

// A box or a menu goes once the plug-in's own message loop runs again after the editor's close.
constexpr double windowsGoWithin = 1.0;

// One run: the case's window open, then the close. Exits 0 when the close returned, nothing of
// the plug-in's is left on screen, and nothing crashed half a second on.
[[noreturn]] void runCase (const Case& c, const std::string& pluginPath)
{
    const auto hostWindow = openHostWindow (1200, 800);
    const auto plugin = loadPlugin (pluginPath, &hostCallback);
    c.prepare (plugin);
    openEditor (plugin, hostWindow);

    {
        Idler idler (plugin, c.idledFrom);
        idler.pause (0.5);
        const auto title = c.openWindow (idler);
        std::fprintf (stderr, "\"%s\" open; closing\n", title.c_str());
    }

    const auto start = Clock::now();
    plugin.dispatch (Vst2::effEditClose);
    std::fprintf (stderr, "editor closed in %.2f s\n", secondsSince (start));

    // A host may keep the instance once its editor is closed (Qtractor does at the editor
    // window's close button): the windows the editor opened go with it.
    std::vector<ScreenWindow> left;
    while (! (left = pluginWindows (hostWindow)).empty() && secondsSince (start) < windowsGoWithin)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    if (! left.empty())
        fail ("on screen after the editor's close: " + describe (left));
    std::fprintf (stderr, "windows gone %.2f s after the editor's close\n", secondsSince (start));

    const auto closing = Clock::now();
    plugin.dispatch (Vst2::effMainsChanged, 0);
    plugin.dispatch (Vst2::effClose);
    std::fprintf (stderr, "closed in %.2f s\n", secondsSince (closing));

    if (const auto left = pluginWindows (hostWindow); ! left.empty())
        fail ("left on screen after the close: " + describe (left));
    // A window left to a message loop would be painted, or fail, meanwhile.
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    if (const auto left = pluginWindows (hostWindow); ! left.empty())
        fail ("on screen half a second after the close: " + describe (left));
    std::fflush (stderr);
    _exit (0);
}

struct WaitingCase
{
    std::string name;
    bool ownEditorOpen;
};

std::vector<WaitingCase> waitingCases()
{
    return { { "closed on another thread while the idling thread waits, its editor open", true },
             { "closed on another thread while the idling thread waits, another's editor open", false } };
}

[[noreturn]] void runWaitingCase (const WaitingCase& c, const std::string& pluginPath)
{
    const auto hostWindow = openHostWindow (1200, 800);
    const auto shown = loadPlugin (pluginPath, &hostCallback);
    const auto closed = c.ownEditorOpen ? shown : loadPlugin (pluginPath, &hostCallback);
    openEditor (shown, hostWindow);
    {
        // Idled from this thread, which then runs the plug-in's messages.
        Idler idler (shown, Idler::From::waitingThread);
        idler.pause (0.5);
    }

    const auto start = Clock::now();
    std::thread closer ([&] {
        closed.dispatch (Vst2::effMainsChanged, 0);
        closed.dispatch (Vst2::effClose);
    });
    closer.join();
    std::fprintf (stderr, "closed on another thread in %.2f s\n", secondsSince (start));

    if (! c.ownEditorOpen)
    {
        // The other instance's editor goes on, then goes as usual.
        Idler idler (shown, Idler::From::waitingThread);
        idler.pause (0.3);
        shown.dispatch (Vst2::effEditClose);
        shown.dispatch (Vst2::effMainsChanged, 0);
        shown.dispatch (Vst2::effClose);
    }
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    if (const auto left = pluginWindows (hostWindow); ! left.empty())
        fail ("left on screen after the close: " + describe (left));
    std::fflush (stderr);
    _exit (0);
}
} // namespace

int main (int argc, char** argv)
{
    const int numRuns = runCount (argc, argv);
    if (numRuns == 0)
        return 2;

    const auto all = cases();
    const auto waiting = waitingCases();
    if (const auto name = Runs::current(); ! name.empty())
    {
        for (const auto& c : all)
            if (name == c.name)
                runCase (c, argv[1]);
        for (const auto& c : waiting)
            if (name == c.name)
                runWaitingCase (c, argv[1]);
        fail ("no case \"" + name + "\"");
    }

    std::vector<std::string> names;
    for (const auto& c : all)
        names.push_back (c.name);
    for (const auto& c : waiting)
        names.push_back (c.name);

    Runs runs;
    const int total = (int) names.size() * numRuns;
    const int failures = runs.runEach (argv, names, numRuns, 20);
    std::printf ("%d of %d runs closed\n", total - failures, total);
    return failures == 0 ? 0 : 1;
}
