#pragma once

// A user's clicks on the plug-in's editor, opened at the screen's top left, and the windows they
// open, for the raw hosts that need an X server without a window manager (whose top-level windows
// are then the host's and the plug-in's own).

#include "tools/host/X11Input.h"
#include "tools/vst2-raw-host/RawHost.h"

#include <optional>
#include <string>

namespace korvix::rawhost
{
// The three lines at the end of the first track's row, the preset menu's box, the A/B switch.
constexpr int firstTrackMenuX = 287 + 219 + 6, firstTrackMenuY = 620 + 1 + 10;
constexpr int presetBoxX = 84 + 61, presetBoxY = 20 + 11;
constexpr int abSwitchX = 50 + 93, abSwitchY = 405 + 93;

// Fails the run when the click cannot be made.
void click (int x, int y);

std::optional<host::ScreenWindow> findWindow (const std::string& title);

// Waits for a window of that title, shown and painted; fails the run when none shows.
host::ScreenWindow waitForWindow (Idler& idler, const std::string& title);

// A playlist row's menu › "Load Audio File...": the chooser; returns its title.
std::string openChooser (Idler& idler);

// The preset menu › "Open Default Preset" when there is none: a question box; returns its title.
std::string openQuestionBox (Idler& idler);
} // namespace korvix::rawhost
