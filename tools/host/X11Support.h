#pragma once

#include <cstdint>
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

/** Reads the on-screen pixels of a mapped window, child windows included (hosted editors are
    embedded child windows, so a component snapshot would show only the host's empty frame). */
struct WindowPixels
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb; // row-major, opaque
};

bool grabWindow (unsigned long windowId, WindowPixels& result, std::string& error);
} // namespace korvix::host
