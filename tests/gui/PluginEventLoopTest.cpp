// The plug-in's own event loops on X, as the VST2 and VST3 wrappers compile them (the patched copy
// of the framework's header): the host's idle calls, which run the VST2 editor's events, and the
// plug-in's message thread. A window that one of the plug-in's windows uncovers on closing (the
// editor under a menu) repaints without waiting for another X event. The framework waits for the
// server when it destroys a window, and the server's Expose for the window beneath comes before
// the reply: Xlib reads it into its queue and the socket has nothing left to read. The VST3
// editor's loop, the host's run loop, is met through the built plug-in's wrapper in
// tests/plugin/EditorRunLoopTest.cpp.
//
// Also what the host's X error handler hears of the plug-in's requests: Xlib has one handler per
// process, a plug-in installs none, and a toolkit's ends the host's process at the first error.

#include "tools/host/X11Support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// Last, with Xlib's names (GoogleTest has names of its own that they would clash with), which the
// framework's window system brings; this file stays out of unity batches for that.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include KORVIDAN_PLUGIN_MESSAGE_THREAD_HEADER

namespace korvix::gui
{
namespace
{
struct Pane : juce::Component
{
    explicit Pane (juce::Colour c) : colour (c) { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    juce::Colour colour;
};

// The host-driven loop stays for the rest of the process: its end would start the plug-in's
// message thread again, and that thread's end stops the process's message dispatch for good.
juce::HostDrivenEventLoop& hostDrivenLoop()
{
    static auto* loop = new juce::SharedResourcePointer<juce::HostDrivenEventLoop>();
    return **loop;
}

int eventsInXlibsQueue()
{
    return juce::X11Symbols::getInstance()->xEventsQueued (juce::XWindowSystem::getInstance()->getDisplay(), QueuedAlready);
}

// For the setup, which must not hang on the loops under test: opening windows leaves events in
// Xlib's queue too. Hands them to the connection's callback as the next X event would.
void handOnXlibsQueue()
{
    if (eventsInXlibsQueue() > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (juce::XWindowSystem::getInstance()->getDisplay()));
}

// The host's X error handler, counting the errors it is handed.
int hostErrors = 0;
int countHostError (Display*, XErrorEvent*)
{
    ++hostErrors;
    return 0;
}

// The colour on screen at a point of the window, read over a connection of its own.
juce::uint32 pixelAt (unsigned long window, juce::Point<int> at)
{
    host::WindowPixels pixels;
    std::string error;
    if (! host::grabWindow (window, pixels, error) || ! juce::isPositiveAndBelow (at.x, pixels.width) || ! juce::isPositiveAndBelow (at.y, pixels.height))
        return 0;
    return pixels.argb[(size_t) (at.y * pixels.width + at.x)];
}
} // namespace

TEST (PluginEventLoop, AWindowUncoveredByAClosingWindowRepaintsWithNoFurtherXEvent)
{
    const juce::uint32 editorColour = 0xffff0000, menuColour = 0xff0000ff;
    // Points of the editor's window under the menu and beside it.
    const juce::Point<int> covered { 80, 60 }, uncovered { 10, 10 };

    for (const bool onMessageThread : { false, true })
    {
        SCOPED_TRACE (onMessageThread ? "the plug-in's message thread" : "the host's idle calls");
        // Held for the host's idle calls as the VST2 wrapper holds it: the plug-in's message
        // thread rests and the host's thread is the message thread.
        auto& loop = hostDrivenLoop();
        juce::SharedResourcePointer<juce::MessageThread> messageThread;
        std::unique_ptr<Pane> editor, menu;

        // onLoop runs a function on the loop's thread, run lets the loop go on for that long.
        std::function<void (std::function<void()>)> onLoop = [] (std::function<void()> f) { f(); };
        std::function<void (int)> run = [&loop] (int milliseconds) {
            // A host calls about every 10 ms and never touches the plug-in's X connection.
            for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds; juce::Time::getMillisecondCounter() < end;)
            {
                loop.processPendingEvents();
                juce::Thread::sleep (10);
            }
        };
        if (onMessageThread)
        {
            messageThread->start();
            onLoop = [] (std::function<void()> f) {
                juce::WaitableEvent done;
                juce::MessageManager::callAsync ([&] {
                    f();
                    done.signal();
                });
                ASSERT_TRUE (done.wait (10000)) << "the message thread did not run it";
            };
            run = [] (int milliseconds) { juce::Thread::sleep (milliseconds); };
        }
        // Before the windows go, and on a failure too: the test's own thread is the process's
        // message thread again.
        const juce::ScopeGuard stop { [&] {
            if (onMessageThread)
            {
                onLoop ([&] {
                    menu = nullptr;
                    editor = nullptr;
                });
                messageThread->stop();
                juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
            }
        } };

        // The menu is a temporary window over the editor, as the framework's menus are.
        unsigned long editorWindow = 0, menuWindow = 0;
        onLoop ([&] {
            editor = std::make_unique<Pane> (juce::Colour (editorColour));
            editor->setBounds (40, 40, 200, 150);
            editor->addToDesktop (0);
            editor->setVisible (true);
            editorWindow = (unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
            menu = std::make_unique<Pane> (juce::Colour (menuColour));
            menu->setBounds (80, 70, 100, 60);
            menu->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            menu->setVisible (true);
            menuWindow = (unsigned long) (juce::pointer_sized_uint) menu->getPeer()->getNativeHandle();
        });
        const auto settle = [&] (int milliseconds) {
            run (milliseconds);
            onLoop (handOnXlibsQueue);
        };
        for (int waited = 0; waited < 5000 && (pixelAt (menuWindow, { 50, 30 }) != menuColour || pixelAt (editorWindow, uncovered) != editorColour); waited += 20)
            settle (20);
        ASSERT_EQ (pixelAt (menuWindow, { 50, 30 }), menuColour) << "the menu never painted";
        ASSERT_EQ (pixelAt (editorWindow, uncovered), editorColour) << "the editor never painted";
        // Past the last paint's completion: the connection is quiet.
        settle (300);
        ASSERT_EQ (eventsInXlibsQueue(), 0);

        // Closed from a message, as a menu closes itself; then only the loop runs, for 100 ms and
        // ten of its turns at least: a loaded machine stretches each turn (the repaint takes three
        // of the host's idle calls), and without a further X event none ever comes.
        juce::MessageManager::callAsync ([&] { menu = nullptr; });
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 100.0;
        juce::uint32 shown = 0;
        int left = 0, turns = 0;
        do
        {
            run (10);
            ++turns;
            shown = pixelAt (editorWindow, covered);
            left = eventsInXlibsQueue();
        } while ((shown != editorColour || left != 0) && (turns < 10 || juce::Time::getMillisecondCounterHiRes() < deadline));
        EXPECT_EQ (shown, editorColour) << "the uncovered area still shows " << juce::String::toHexString ((int) shown) << " after 100 ms and " << turns << " turns";
        EXPECT_EQ (left, 0) << "events left in Xlib's queue";
    }
}


// A window of the plug-in that loses the focus asks whether the window that has it lies inside it,
// walking up from that window, another client's, which may be gone by then (a file chooser closed
// with Escape, the host's window closing): Ardour quit at the BadWindow of that walk.
TEST (PluginXErrors, AWindowAnotherClientDestroyedIsLookedUpWithNoErrorForTheHost)
{
    Pane window (juce::Colours::black);
    window.setBounds (40, 40, 100, 100);
    window.addToDesktop (0);
    const auto ours = (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();

    auto* other = XOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);
    const auto gone = XCreateSimpleWindow (other, DefaultRootWindow (other), 0, 0, 10, 10, 0, 0, 0);
    XSync (other, False);
    XDestroyWindow (other, gone);
    XSync (other, False);

    const auto previous = XSetErrorHandler (countHostError);
    hostErrors = 0;
    EXPECT_FALSE (juce::XWindowSystem::getInstance()->isParentWindowOf (ours, gone));
    EXPECT_EQ (hostErrors, 0) << "the plug-in's error reached the host's handler";

    // The host's own errors still reach it.
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    EXPECT_EQ (XQueryTree (other, gone, &root, &parent, &children, &count), 0);
    EXPECT_EQ (hostErrors, 1);
    XSetErrorHandler (previous);
    XCloseDisplay (other);
}
} // namespace korvix::gui
