#pragma once

#include <string>

// Xlib stays out of this header: its macros (None, Bool, Status ...) clash with JUCE names.
namespace korvix::host
{
/** Clicks the left mouse button at a point of the screen through the X server's test extension,
    as a user's mouse does: whichever window lies under the point gets the press and release,
    embedded plug-in windows included. */
bool clickAt (int screenX, int screenY, std::string& error);
} // namespace korvix::host
