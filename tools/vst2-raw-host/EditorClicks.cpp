#include "tools/vst2-raw-host/EditorClicks.h"

namespace korvix::rawhost
{
namespace
{
// The framework's popup menus: a 2-pixel border and rows 22 pixels high; a separator is 8.
int menuRowCentre (int rows, int separators)
{
    return 2 + 22 * rows + 8 * separators + 11;
}
} // namespace

void click (int x, int y)
{
    std::string error;
    if (! host::clickAt (x, y, error))
        fail ("no click: " + error);
}

std::optional<host::ScreenWindow> findWindow (const std::string& title)
{
    for (const auto& window : host::screenWindows())
        if (window.title == title)
            return window;
    return std::nullopt;
}

host::ScreenWindow waitForWindow (Idler& idler, const std::string& title)
{
    std::optional<host::ScreenWindow> found;
    if (! idler.waitFor ([&] { return (found = findWindow (title)).has_value(); }))
        fail ("the window \"" + title + "\" never showed");
    // Shown and painted; a menu ignores a release in its first 250 ms.
    idler.pause (0.4);
    return *found;
}

std::string openChooser (Idler& idler)
{
    click (firstTrackMenuX, firstTrackMenuY);
    const auto menu = waitForWindow (idler, "menu");
    click (menu.x + 100, menu.y + menuRowCentre (0, 0)); // "Load Audio File..."
    return waitForWindow (idler, "Load Audio File").title;
}

std::string openQuestionBox (Idler& idler)
{
    click (presetBoxX, presetBoxY);
    const auto menu = waitForWindow (idler, "menu");
    // "New Preset", "Open Preset...", "Save Preset", "Save Preset As...", "Presets", then
    // "Open Default Preset", two separators down.
    click (menu.x + 60, menu.y + menuRowCentre (5, 2));
    return waitForWindow (idler, "ZARVO Korvidan").title;
}
} // namespace korvix::rawhost
