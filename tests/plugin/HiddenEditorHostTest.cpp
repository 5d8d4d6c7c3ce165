// Runs under Xvfb (CTest test plugin.Editor): the suite has "Editor" in its name.
// A DAW may hide a closed plug-in window and keep the editor. Through the test host, the editor
// shown on the spectrum page while audio plays and then hidden stops drawing (its graph drawers
// log every draw), and draws again once it shows.

#include "plugin/HostToolRunner.h"
#include "plugin/PluginFixture.h"

namespace korvix::test
{

// VST3 only: the framework's VST2 hosting stops idling a plug-in whose window does not show, so
// there the host itself stops a hidden editor's timers.
using PluginHiddenEditor = PluginTest;
INSTANTIATE_TEST_SUITE_P (Formats, PluginHiddenEditor, ::testing::Values (PluginFormat::vst3), formatLabel);

TEST_P (PluginHiddenEditor, StopsDrawingWhileTheHostHidesItsWindowAndDrawsWhenShown)
{
    const ScratchFolder scratch;
    const auto input = scratch.folder.getChildFile ("noise.wav");
    ASSERT_TRUE (writeWav (input, noise (2, 6 * 48000), 48000.0));

    juce::StringArray command (KORVIDAN_TEST_HOST_TOOL);
    command.addArray ({ "editor", pluginFile (GetParam()).getFullPathName(), scratch.folder.getChildFile ("end.png").getFullPathName(),
                        "--input", input.getFullPathName(), "--playing", "--param", "Selected Tab=Spectrum", "--hide-at", "2" });
    juce::ChildProcess host;
    ASSERT_TRUE (host.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));

    // The host says when it hid the window.
    juce::String output;
    while (! output.contains ("Editor hidden"))
    {
        char c = 0;
        if (host.readProcessOutput (&c, 1) != 1)
            break;
        output += c;
    }
    ASSERT_TRUE (output.contains ("Editor hidden")) << output;
    const auto shownSize = logFile().getSize();

    juce::Thread::sleep (500);
    const auto hiddenFrom = logFile().getSize();
    juce::Thread::sleep (1500);
    const auto hiddenTo = logFile().getSize();

    output += host.readAllProcessOutput();
    ASSERT_TRUE (host.waitForProcessToFinish (60000)) << output;
    EXPECT_EQ (host.getExitCode(), 0u) << output;

    EXPECT_GT (shownSize, 0) << "the shown editor drew nothing";
    EXPECT_EQ (hiddenTo, hiddenFrom) << "the hidden editor drew";
    EXPECT_GT (logFile().getSize(), hiddenTo) << "the editor shown again did not draw";
}

} // namespace korvix::test
