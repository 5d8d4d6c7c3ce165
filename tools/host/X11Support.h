#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Xlib stays out of this header: its macros (None, Bool, Status ...) clash with JUCE names.
namespace korvix::host
{
/** Must run before anything else touches X in a program that is not a JUCEApplication:
    JUCE only enables Xlib threading and installs forgiving error handlers for those, and the
    default Xlib handler exits the process on the first harmless BadAtom or BadWindow. */
void prepareX11();

/** True when an X server answers on $DISPLAY. Hosted editors crash without one. */
bool isDisplayAvailable();

/** True when the X server on $DISPLAY offers the extension ("MIT-SHM", "XTEST" ...). */
bool hasXExtension (const char* name);

/** Reads the on-screen pixels of a mapped window, child windows included (hosted editors are
    embedded child windows, so a component snapshot would show only the host's empty frame). */
struct WindowPixels
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb; // row-major, opaque
};

/** A part of a window, in the window's own coordinates. */
struct WindowArea
{
    int x = 0, y = 0, width = 0, height = 0;
};

/** The whole window, or only the part of it in the area (clipped to the window): a few
    milliseconds where a large window takes a hundred. */
bool grabWindow (unsigned long windowId, WindowPixels& result, std::string& error, std::optional<WindowArea> area = {});
} // namespace korvix::host
