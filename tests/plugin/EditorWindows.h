#pragma once

#include "tools/host/X11Input.h"

#include <optional>
#include <string>

namespace korvix::test
{
/** The plug-in's menus and choosers are windows of their own, found by title: the topmost with
    that title once one shows (the message loop runs meanwhile, for a while), or none. */
std::optional<host::ScreenWindow> waitForWindow (const std::string& title);

/** A popup menu once it takes a click: the framework ignores a release in a menu's first 250 ms. */
std::optional<host::ScreenWindow> waitForMenu();
} // namespace korvix::test
