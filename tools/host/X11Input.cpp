#include "tools/host/X11Input.h"

#include "tools/host/X11Support.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace korvix::host
{
bool clickAt (int screenX, int screenY, std::string& error)
{
    prepareX11();
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        error = "no X display";
        return false;
    }

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    const bool ok = XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;
    if (ok)
    {
        XTestFakeMotionEvent (display, -1, screenX, screenY, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
    }
    else
        error = "the X server has no test extension";

    XCloseDisplay (display);
    return ok;
}
} // namespace korvix::host
