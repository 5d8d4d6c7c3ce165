/*
 * Sets up Xlib once per process, tells whether an X server and a given extension are there, and
 * copies a window's on-screen pixels into opaque ARGB values. Each function opens its own
 * short-lived display connection and closes it before returning, so no connection is shared
 * between calls. prepareX11 runs at the start of each function, so the thread setup and the error
 * handler are in place before any connection opens. grabWindow reads the pixels with XGetImage and
 * rescales each colour channel from the bit masks the image reports.
 */
#include "tools/host/X11Support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <mutex>

namespace korvix::host
{
namespace
{
// Returning 0 lets the failing request's caller go on instead of ending the process, so a call on
// a vanished window just reports failure through its own return value.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

// Counts the zero bits below a mask's lowest set bit, so 0xff00 gives 8; a mask of 0 gives 0.
int maskShift (unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1ul) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Scales one channel to 0..255 with rounding. With a 5-bit red mask 0xf800, shift is 11 and max is
// 31, so a raw value of 16 gives (16*255+15)/31 = 132 and 31 gives 255.
std::uint32_t channelTo8Bit (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    const auto shift = maskShift (mask);
    const auto max = mask >> shift;
    const auto value = (pixel & mask) >> shift;
    return (std::uint32_t) ((value * 255ul + max / 2) / max);
}
} // namespace

void prepareX11()
{
    static std::once_flag once;
    // call_once keeps repeated and concurrent calls from installing the handler or initialising
    // threads twice.
    std::call_once (once, [] {
        XInitThreads();
        XSetErrorHandler (ignoreXError);
    });
}

bool isDisplayAvailable()
{
    prepareX11();
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay (display);
    return true;
}

bool hasXExtension (const char* name)
{
    prepareX11();
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    int opcode = 0, eventBase = 0, errorBase = 0;
    const bool found = XQueryExtension (display, name, &opcode, &eventBase, &errorBase) != 0;
    XCloseDisplay (display);
    return found;
}

bool grabWindow (unsigned long windowId, WindowPixels& result, std::string& error, std::optional<WindowArea> area)
{
    prepareX11();
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        error = "no X display";
        return false;
    }

    bool ok = false;
    XWindowAttributes attributes {};
    XImage* image = nullptr;
    if (XGetWindowAttributes (display, (Window) windowId, &attributes) == 0)
        error = "the window does not exist";
    else if (attributes.map_state != IsViewable)
        error = "the window is not mapped";
    else if (attributes.width <= 0 || attributes.height <= 0)
        error = "the window has no area";
    else
    {
        // Without an area the whole window is grabbed. Otherwise the area is clipped: {-10, 5,
        // 100, 50} in an 80x40 window gives right 80 and bottom 40, then x 0 and y 5, so 80x35.
        // The edges are computed before the origin is clamped, so a negative origin shrinks the
        // width.
        auto grabbed = area.value_or (WindowArea { 0, 0, attributes.width, attributes.height });
        const auto right = std::min (grabbed.x + grabbed.width, attributes.width);
        const auto bottom = std::min (grabbed.y + grabbed.height, attributes.height);
        grabbed.x = std::max (grabbed.x, 0);
        grabbed.y = std::max (grabbed.y, 0);
        grabbed.width = right - grabbed.x;
        grabbed.height = bottom - grabbed.y;
        if (grabbed.width <= 0 || grabbed.height <= 0)
            error = "the area lies outside the window";
        else if ((image = XGetImage (display, (Window) windowId, grabbed.x, grabbed.y, (unsigned) grabbed.width,
                                     (unsigned) grabbed.height, AllPlanes, ZPixmap))
                 == nullptr)
            error = "XGetImage failed";
    }

    if (image != nullptr)
    {
        result.width = image->width;
        result.height = image->height;
        // The size is multiplied in size_t so that a large window cannot overflow int.
        result.argb.resize ((size_t) result.width * (size_t) result.height);

        for (int y = 0; y < result.height; ++y)
            for (int x = 0; x < result.width; ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                // Alpha is always 0xff, because the grab carries no transparency.
                result.argb[(size_t) y * (size_t) result.width + (size_t) x] =
                    0xff000000u | (channelTo8Bit (pixel, image->red_mask) << 16)
                    | (channelTo8Bit (pixel, image->green_mask) << 8) | channelTo8Bit (pixel, image->blue_mask);
            }

        XDestroyImage (image);
        ok = true;
    }

    // The display is closed on every path, failed ones included; the image is already destroyed
    // above.
    XCloseDisplay (display);
    return ok;
}
} // namespace korvix::host
