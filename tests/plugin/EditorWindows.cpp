/*
 * Polls the screen's windows by title while the message loop runs, and returns a popup menu only
 * after a further 0.3 s of pumping, so it will take a click.
 */
#include "plugin/EditorWindows.h"

#include "plugin/PluginFixture.h"

#include "tools/host/EditorSnapshot.h"

namespace korvix::test
{
std::optional<host::ScreenWindow> waitForWindow (const std::string& title)
{
    std::optional<host::ScreenWindow> found;
    pumpUntil ([&] {
        for (const auto& window : host::screenWindows())
            if (window.title == title)
                found = window;
        return found.has_value();
    });
    return found;
}

std::optional<host::ScreenWindow> waitForMenu()
{
    const auto menu = waitForWindow ("menu");
    host::EditorSnapshot::pump (0.3);
    return menu;
}
} // namespace korvix::test
