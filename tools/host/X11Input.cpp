#include "tools/host/X11Input.h"

#include "tools/host/X11Support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>

namespace korvix::host
{
namespace
{
// Opens the display, sends the events through the test extension and waits until the server
// has taken them.
bool withTestExtension (std::string& error, const std::function<bool (Display*)>& send)
{
    prepareX11();
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        error = "no X display";
        return false;
    }

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    bool ok = XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;
    if (! ok)
        error = "the X server has no test extension";
    else if (! send (display))
    {
        error = "the keyboard map has no key for a character of the text";
        ok = false;
    }
    XSync (display, False);
    XCloseDisplay (display);
    return ok;
}

void pressAndRelease (Display* display, unsigned int button)
{
    XTestFakeButtonEvent (display, button, True, CurrentTime);
    XTestFakeButtonEvent (display, button, False, CurrentTime);
}
} // namespace

bool clickAt (int screenX, int screenY, std::string& error)
{
    return withTestExtension (error, [&] (Display* display) {
        XTestFakeMotionEvent (display, -1, screenX, screenY, CurrentTime);
        pressAndRelease (display, 1);
        return true;
    });
}

bool dragBetween (int fromX, int fromY, int toX, int toY, int steps, const std::function<void()>& settle, std::string& error)
{
    return withTestExtension (error, [&] (Display* display) {
        const auto take = [&] {
            XSync (display, False);
            settle();
        };
        XTestFakeMotionEvent (display, -1, fromX, fromY, CurrentTime);
        take();
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        take();
        for (int i = 1; i <= steps; ++i)
        {
            XTestFakeMotionEvent (display, -1, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps, CurrentTime);
            take();
        }
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        take();
        return true;
    });
}

bool scrollAt (int screenX, int screenY, int notches, std::string& error)
{
    return withTestExtension (error, [&] (Display* display) {
        XTestFakeMotionEvent (display, -1, screenX, screenY, CurrentTime);
        // X reports the wheel as buttons 4 (up) and 5 (down).
        for (int i = 0; i < (notches < 0 ? -notches : notches); ++i)
            pressAndRelease (display, notches > 0 ? 4 : 5);
        return true;
    });
}

bool typeText (const std::string& text, std::string& error)
{
    return withTestExtension (error, [&] (Display* display) {
        const KeyCode shift = XKeysymToKeycode (display, XK_Shift_L);
        for (const char c : text)
        {
            const KeySym symbol = c == '\n' ? XK_Return : (KeySym) (unsigned char) c;
            const KeyCode key = XKeysymToKeycode (display, symbol);
            if (key == 0)
                return false;
            int perKey = 0;
            KeySym* map = XGetKeyboardMapping (display, key, 1, &perKey);
            const bool shifted = map != nullptr && perKey > 1 && map[0] != symbol && map[1] == symbol;
            if (map != nullptr)
                XFree (map);

            if (shifted)
                XTestFakeKeyEvent (display, shift, True, CurrentTime);
            XTestFakeKeyEvent (display, key, True, CurrentTime);
            XTestFakeKeyEvent (display, key, False, CurrentTime);
            if (shifted)
                XTestFakeKeyEvent (display, shift, False, CurrentTime);
        }
        return true;
    });
}

std::vector<ScreenWindow> screenWindows()
{
    std::vector<ScreenWindow> windows;
    prepareX11();
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return windows;

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;

            ScreenWindow window;
            window.id = children[i];
            window.x = attributes.x;
            window.y = attributes.y;
            window.width = attributes.width;
            window.height = attributes.height;
            XTextProperty name {};
            if (XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
            {
                window.title.assign ((const char*) name.value, name.nitems);
                XFree (name.value);
            }
            windows.push_back (window);
        }
        if (children != nullptr)
            XFree (children);
    }
    XCloseDisplay (display);
    return windows;
}
} // namespace korvix::host
