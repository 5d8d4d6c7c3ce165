#include "gui/GuiHarness.h"

// After every JUCE header: Xlib's macros would clash with its names. This file is kept out of
// unity batches for the same reason.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace korvix::gui
{

RealMouse::RealMouse()
{
    auto* d = XOpenDisplay (nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (d != nullptr && ! XTestQueryExtension (d, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (d);
        d = nullptr;
    }
    display = d;
}

RealMouse::~RealMouse()
{
    if (display == nullptr)
        return;
    // Parked in the screen's far corner: a graph that later tests paint where the pointer was left
    // would draw its hover read-out over what they look at.
    auto* d = (Display*) display;
    XTestFakeMotionEvent (d, -1, DisplayWidth (d, DefaultScreen (d)) - 1, DisplayHeight (d, DefaultScreen (d)) - 1, CurrentTime);
    XSync (d, False);
    XCloseDisplay (d);
}

void RealMouse::moveTo (juce::Point<int> screen)
{
    if (display != nullptr)
        XTestFakeMotionEvent ((Display*) display, -1, screen.x, screen.y, CurrentTime);
    deliver (25);
}

void RealMouse::press()
{
    if (display != nullptr)
        XTestFakeButtonEvent ((Display*) display, 1, True, CurrentTime);
    deliver (40);
}

void RealMouse::release()
{
    if (display != nullptr)
        XTestFakeButtonEvent ((Display*) display, 1, False, CurrentTime);
    deliver (40);
}

void RealMouse::deliver (int milliseconds)
{
    // Once the server has taken the event, the message loop reads what it sends back.
    if (display != nullptr)
        XSync ((Display*) display, False);
    pump (milliseconds);
}

void RealMouse::drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    moveTo (from);
    press();
    for (int i = 1; i <= steps; ++i)
        moveTo (from + (to - from) * i / steps);
    release();
}

} // namespace korvix::gui
