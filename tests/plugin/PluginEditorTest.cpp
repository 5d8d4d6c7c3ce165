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

        // The host builds the editor on its own thread (the VST3 wrapper, under the message
        // manager's lock): the settings page's "FFT Size" box must not write its first item, 512,
        // into the state.
        EXPECT_EQ (stateValue (*plugin, "Analysis", "FFT Window Size"), 4.0) << round; // 8192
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

namespace korvix::test
{
namespace
{
// Pixels of a playlist row's text area (left of its menu button) unlike the row's own fill.
int rowTextPixels (const juce::Image& editor, int row)
{
    const juce::Rectangle<int> area (287 + 18 + 220 * row + 4, 620 + 1 + 3, 170, 15);
    const auto fill = editor.getPixelAt (area.getX() - 2, area.getCentreY());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = editor.getPixelAt (x, y);
            count += std::abs (c.getRed() - fill.getRed()) + std::abs (c.getGreen() - fill.getGreen())
                                 + std::abs (c.getBlue() - fill.getBlue())
                             > 90
                         ? 1
                         : 0;
        }
    return count;
}
} // namespace

// The host's editor command with audio: a state holding two tracks, 5 s of a tone played in real
// time while the editor shows every tab in turn, a picture of each (for a person to look at: the
// checks here are that each tab came up and the tracks are named).
TEST_P (PluginEditor, HostToolPlaysAudioIntoTheEditorAndPicturesEveryTab)
{
    const ScratchFolder scratch;
    const auto& folder = scratch.folder;
    constexpr double rate = 48000.0;

    juce::AudioBuffer<float> tone (2, (int) (5 * rate));
    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            tone.setSample (c, i, 0.2f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) i / (float) rate));
    const auto input = folder.getChildFile ("tone.wav");
    ASSERT_TRUE (writeWav (input, tone, rate));

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto document = stateDocument (plugin->getState());
    ASSERT_NE (document, nullptr);
    plugin.reset();
    auto* tracks = document->getChildByName ("SampleManager");
    ASSERT_NE (tracks, nullptr);
    for (const int track : { 0, 1 })
    {
        juce::AudioBuffer<float> reference (2, (int) rate);
        for (int i = 0; i < reference.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                reference.setSample (c, i, 0.1f * std::sin ((float) i * (track == 0 ? 0.01f : 0.03f)));
        const auto file = folder.getChildFile ("reference " + juce::String (track + 1) + ".wav");
        ASSERT_TRUE (writeWav (file, reference, rate));
        auto* sample = tracks->createNewChildElement ("Sample");
        sample->setAttribute ("index", track);
        sample->setAttribute ("path", file.getFullPathName());
    }
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*document, state);
    const auto stateFile = folder.getChildFile ("two-tracks.state");
    ASSERT_TRUE (stateFile.replaceWithData (state.getData(), state.getSize()));

    // Tab t from 0.8 t s on, its picture 0.6 s later; the last picture when the input has played.
    const juce::StringArray tabs { "Playback", "Spectrum", "Correlation", "Stereo Image", "Dynamics", "Loudness" };
    juce::StringArray arguments { "editor", pluginFile (GetParam()).getFullPathName(), folder.getChildFile ("end.png").getFullPathName(),
                                  "--state-in", stateFile.getFullPathName(), "--input", input.getFullPathName(), "--playing" };
    for (int t = 0; t < tabs.size(); ++t)
    {
        arguments.addArray ({ "--param-at", juce::String (0.8 * t) + ":Selected Tab=" + tabs[t] });
        arguments.addArray ({ "--picture-at", juce::String (0.8 * t + 0.6) + ":" + folder.getChildFile ("tab" + juce::String (t) + ".png").getFullPathName() });
    }
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto result = runHostTool (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 5000.0) << "the input plays in real time";

    juce::Image previous;
    for (int t = 0; t <= tabs.size(); ++t)
    {
        SCOPED_TRACE (t);
        const auto image = juce::ImageFileFormat::loadFrom (folder.getChildFile (t < tabs.size() ? "tab" + juce::String (t) + ".png" : "end.png"));
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), 1200);
        EXPECT_EQ (image.getHeight(), 746);
        EXPECT_GE (countColours (image), 50);
        // Both tracks of the state are named in the playlist; the third row is empty.
        EXPECT_GT (rowTextPixels (image, 0), 20);
        EXPECT_GT (rowTextPixels (image, 1), 20);
        EXPECT_LT (rowTextPixels (image, 2), 3);
        // The tab shown is lit: its button differs from the picture before.
        if (previous.isValid() && t < tabs.size())
        {
            int differing = 0;
            for (int y = 17; y < 17 + 65; ++y)
                for (int x = 307 + 105 * t; x < 307 + 105 * t + 88; ++x)
                    differing += image.getPixelAt (x, y) != previous.getPixelAt (x, y) ? 1 : 0;
            EXPECT_GT (differing, 100) << tabs[t];
        }
        previous = image;
    }
}
} // namespace korvix::test
