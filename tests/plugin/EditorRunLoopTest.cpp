// Runs under an X server of its own without the shared-memory extension (CTest test
// plugin.EditorRunLoop).
//
// A VST3 host runs the editor's events in its run loop, which calls the plug-in's handler back
// only for a descriptor it finds readable; the framework's hosting, which the test host pumps,
// does so from its message loop. A menu closed over the editor goes from a message, and the
// framework waits for the server as it destroys the window: the server's Expose for the editor
// beneath comes before the reply, Xlib reads it into its queue and the plug-in's X socket has
// nothing left to read. The area the menu uncovered kept its pixels until the next X event came
// (in Ardour, for up to 2 s).
//
// The editor's meters paint 25 times a second. With the shared-memory extension the server tells
// of each paint's completion, an X event that hands the queued Expose on by chance, within a paint
// or two; without it painting brings no events, and only the closing's own events can.

#include "plugin/EditorPoints.h"
#include "plugin/EditorWindows.h"
#include "plugin/PluginFixture.h"

#include "tools/host/EditorSnapshot.h"
#include "tools/host/X11Support.h"

#include <cstdlib>

namespace korvix::test
{
namespace
{
bool isMenuShown()
{
    for (const auto& window : host::screenWindows())
        if (window.title == "menu")
            return true;
    return false;
}
} // namespace

// VST3 only: the VST2 editor's events run in the host's idle calls (tests/gui/PluginEventLoopTest.cpp).
using PluginEditorRunLoop = PluginTest;
INSTANTIATE_TEST_SUITE_P (Formats, PluginEditorRunLoop, ::testing::Values (PluginFormat::vst3), formatLabel);

TEST_P (PluginEditorRunLoop, AnAreaUncoveredByAClosingMenuRepaintsWithNoFurtherXEvent)
{
    ASSERT_FALSE (host::hasXExtension ("MIT-SHM")) << "run under an X server without MIT-SHM (Xvfb -extension MIT-SHM), as CTest does";
    const ScopedSettings noTooltips ({ { "Tooltips", "0" } }); // no tooltip window comes or goes
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    juce::String error;
    auto editor = host::EditorSnapshot::open (*plugin, error);
    ASSERT_NE (editor, nullptr) << error;
    // Under load the first paint comes late.
    juce::Image before;
    pumpUntil ([&] {
        before = editor->grab (error);
        for (int y = 0; y < before.getHeight(); y += 4)
            for (int x = 0; x < before.getWidth(); x += 4)
                if (before.getPixelAt (x, y) != before.getPixelAt (0, 0))
                    return true;
        return false;
    });
    host::EditorSnapshot::pump (0.5);
    before = editor->grab (error);
    ASSERT_TRUE (before.isValid()) << error;

    std::string inputError;
    ASSERT_TRUE (host::clickAt (firstTrackMenu.x, firstTrackMenu.y, inputError)) << inputError;
    const auto menu = waitForMenu();
    ASSERT_TRUE (menu.has_value()) << "the track's menu never showed";
    const auto area = juce::Rectangle<int> (menu->x, menu->y, menu->width, menu->height).getIntersection (before.getBounds());
    ASSERT_FALSE (area.isEmpty()) << "the menu lies beside the editor";
    // Pixels of the area unlike the editor's own, but for a shade: a repaint of part of the
    // editor draws the edges of its clip region a little differently.
    const auto menuPixels = [&] {
        const auto now = editor->grab (error, area);
        if (! now.isValid())
            return -1;
        int count = 0;
        for (int y = 0; y < now.getHeight(); ++y)
            for (int x = 0; x < now.getWidth(); ++x)
            {
                const auto a = now.getPixelAt (x, y), b = before.getPixelAt (area.getX() + x, area.getY() + y);
                count += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) > 24 ? 1 : 0;
            }
        return count;
    };
    ASSERT_TRUE (pumpUntil ([&] { return menuPixels() > area.getWidth() * area.getHeight() / 2; })) << "the menu never painted";
    host::EditorSnapshot::pump (0.3);

    // A second click on the button closes its menu from a message (the framework dismisses it
    // later, lest the click open it again), and another message deletes the dismissed menu. Then
    // only the host's loop runs, for 100 ms and ten of its turns at least (a loaded machine
    // stretches each turn), and no further X event reaches the plug-in.
    ASSERT_TRUE (host::clickAt (firstTrackMenu.x, firstTrackMenu.y, inputError)) << inputError;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    int left = 0, turns = 0;
    do
    {
        host::EditorSnapshot::pump (0.01);
        ++turns;
        left = menuPixels();
    } while (left != 0 && (turns < 10 || juce::Time::getMillisecondCounterHiRes() < start + 100.0));
    ASSERT_FALSE (isMenuShown()) << "the second click did not close the menu";
    EXPECT_EQ (left, 0) << "the uncovered area still shows " << left << " of the menu's pixels after "
                        << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - start) << " ms and " << turns << " turns";
}
} // namespace korvix::test
