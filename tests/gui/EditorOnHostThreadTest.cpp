#include "gui/GuiHarness.h"

#include "core/Constants.h"
#include "core/Korvidan.h"

#include <atomic>
#include <thread>

using namespace korvix::gui;

// On Linux the framework's VST3 wrapper builds the editor on the host's thread while the
// plug-in's own message thread is still its message thread, holding the message manager's
// lock. Opening the editor that way must change no parameter: the settings page's choice boxes
// once wrote their first item, "FFT Window Size" 512 among them, into the state.
using EditorOnHostThread = EditorFixture;

TEST_F (EditorOnHostThread, BuildingTheEditorOutsideTheMessageThreadChangesNoParameter)
{
    auto& parameters = model().getParameterManager();
    // Values away from the first items, so a box that wrote its first item shows.
    parameters.setValue ({ korvix::analysisSection, 2 }, 2.0, nullptr, korvix::changeSourceModel); // window type
    parameters.setValue ({ korvix::analysisSection, 4 }, 5.0, nullptr, korvix::changeSourceModel); // weighting
    pump();
    const auto before = allValues (parameters);
    ASSERT_EQ (before.at (korvix::analysisSection)[3], 4.0); // "FFT Window Size" 8192

    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
    std::atomic<bool> built { false };
    std::thread host ([&] {
        const juce::MessageManagerLock lock;
        editor = std::make_unique<KorvidanAudioProcessorEditor> (processor());
        built = true;
    });
    const bool done = pumpUntil ([&] { return built.load(); }, 30000);
    host.join();
    ASSERT_TRUE (done);

    // The boxes' pending notices and the editor's flushes.
    pump (300);
    const auto after = allValues (parameters);
    for (const auto& [scope, values] : before)
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ (after.at (scope)[i], values[i]) << scope << " " << i << " "
                                                       << parameters.getSpec ({ scope, (int) i }).name;

    editor.reset();
    pump();
}
