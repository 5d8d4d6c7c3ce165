// Runs under Xvfb (CTest test plugin.Editor): every suite here has "Editor" in its name.

#include "plugin/HostToolRunner.h"
#include "plugin/PluginFixture.h"

#include "tools/host/EditorSnapshot.h"

#include <set>

namespace korvix::test
{
namespace
{
int countColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return (int) colours.size();
}
} // namespace

using PluginEditor = PluginTest;
KORVIDAN_FOR_BOTH_FORMATS (PluginEditor);

TEST_P (PluginEditor, OpensAtFullSizeAndPaints)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);

    // Opened and closed again, as a user does, without the plug-in going away.
    for (int round = 0; round < 3; ++round)
    {
        juce::String error;
        auto editor = host::EditorSnapshot::open (*plugin, error);
        ASSERT_NE (editor, nullptr) << error;
        host::EditorSnapshot::pump (round == 0 ? 1.0 : 0.3);

        EXPECT_EQ (editor->getBounds().getWidth(), 1200);
        EXPECT_EQ (editor->getBounds().getHeight(), 746);
        // Under load the first paint can come late: keep pumping until it shows, for a while.
        auto image = editor->grab (error);
        for (int tries = 0; tries < 50 && image.isValid() && countColours (image) < 2; ++tries)
        {
            host::EditorSnapshot::pump (0.2);
            image = editor->grab (error);
        }
        ASSERT_TRUE (image.isValid()) << error;
        EXPECT_EQ (image.getWidth(), 1200);
        EXPECT_EQ (image.getHeight(), 746);
        EXPECT_GE (countColours (image), 2) << "the plug-in's own pixels are missing";
    }
}

TEST_P (PluginEditor, HostToolWritesThePicture)
{
    const ScratchFolder scratch;
    const auto png = scratch.folder.getChildFile ("editor.png");
    const auto result = runHostTool ({ "editor", pluginFile (GetParam()).getFullPathName(), png.getFullPathName(), "--wait", "3" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1200);
    EXPECT_EQ (image.getHeight(), 746);
    EXPECT_GE (countColours (image), 2);
}
} // namespace korvix::test
