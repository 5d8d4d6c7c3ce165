#pragma once

#include <functional>
#include <string>
#include <vector>

// Xlib stays out of this header: its macros (None, Bool, Status ...) clash with JUCE names.
namespace korvix::host
{
/** Clicks the left mouse button at a point of the screen through the X server's test extension,
    as a user's mouse does: whichever window lies under the point gets the press and release,
    embedded plug-in windows included. */
bool clickAt (int screenX, int screenY, std::string& error);

/** Drags with the left mouse button from one point of the screen to another, as a user's hand
    does: a press, moves in steps, a release. After each event the server has taken, settle runs
    (the caller's message loop): a drag and drop follows the pointer through those events. */
bool dragBetween (int fromX, int fromY, int toX, int toY, int steps, const std::function<void()>& settle, std::string& error);

/** Turns the mouse wheel at a point of the screen by notches, up (positive) or down. */
bool scrollAt (int screenX, int screenY, int notches, std::string& error);

/** Types the text on the keyboard into the window that has the X input focus, shift held where
    the keyboard map needs it; a line feed presses Return. Printable ASCII only. */
bool typeText (const std::string& text, std::string& error);

/** A window on the screen: the plug-in's menus and dialogs are windows of their own. */
struct ScreenWindow
{
    unsigned long id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::string title;
};

/** The mapped top-level windows, bottom to top of the stack; none without an X display. */
std::vector<ScreenWindow> screenWindows();
} // namespace korvix::host
