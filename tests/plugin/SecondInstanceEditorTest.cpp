// Runs under Xvfb of its own (CTest test plugin.SecondInstanceEditor).
//
// Two instances of the plug-in in one process, as on two tracks of a DAW: A's editor shows while
// both play, and a second instance B comes and goes in each order a user can make. A's editor
// must keep working afterwards: it repaints a parameter change, takes a click, and keeps logging
// its draws.

#include "plugin/HostToolRunner.h"
#include "plugin/PluginFixture.h"

#include "tools/host/EditorSnapshot.h"
#include "tools/host/WavRenderer.h"
#include "tools/host/X11Input.h"

#include <cmath>
#include <functional>
#include <tuple>

namespace korvix::test
{
// What becomes of the second instance while the first one's editor shows.
enum class SecondInstance
{
    editorClosedInstanceKept,
    editorClosedThenInstanceDeleted,
    instanceDeletedWithItsEditor,
    neverGivenAnEditor
};

namespace
{
// The tab buttons along the top of the editor (its own pixels; B's editor opens below them).
juce::Rectangle<int> tabButton (int index)
{
    return { 307 + 105 * index, 17, 88, 65 };
}

int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

// One instance set up to play a file in real time on an audio thread of its own.
struct PlayingInstance
{
    PlayingInstance (PluginFormat format, const juce::File& input)
    {
        juce::String error;
        plugin = host::HostedPlugin::load (pluginFile (format), 48000.0, 512, error);
        if (plugin == nullptr)
        {
            ADD_FAILURE() << error;
            return;
        }
        playback = host::LivePlayback::prepare (*plugin, input, 48000.0, 512, {}, error);
        if (playback == nullptr)
        {
            ADD_FAILURE() << error;
            plugin.reset();
            return;
        }
        plugin->getTransport().setPlaying (true);
    }

    void play() { playback->start(); }

    ~PlayingInstance() { remove(); }

    // As a DAW removes a plug-in: the audio stops, then the instance goes.
    void remove()
    {
        playback.reset();
        plugin.reset();
    }

    std::unique_ptr<host::HostedPlugin> plugin;
    std::unique_ptr<host::LivePlayback> playback;
};

std::string caseName (const ::testing::TestParamInfo<std::tuple<PluginFormat, SecondInstance>>& info)
{
    const auto format = std::get<0> (info.param) == PluginFormat::vst3 ? "VST3" : "VST2";
    switch (std::get<1> (info.param))
    {
        case SecondInstance::editorClosedInstanceKept: return format + std::string ("_EditorClosedInstanceKept");
        case SecondInstance::editorClosedThenInstanceDeleted: return format + std::string ("_EditorClosedThenInstanceDeleted");
        case SecondInstance::instanceDeletedWithItsEditor: return format + std::string ("_InstanceDeletedWithItsEditor");
        case SecondInstance::neverGivenAnEditor: return format + std::string ("_NeverGivenAnEditor");
    }
    return format;
}
} // namespace

class SecondInstanceEditor : public ::testing::TestWithParam<std::tuple<PluginFormat, SecondInstance>>
{
};

INSTANTIATE_TEST_SUITE_P (FormatsAndOrders, SecondInstanceEditor,
                          ::testing::Combine (::testing::Values (PluginFormat::vst3, PluginFormat::vst2),
                                              ::testing::Values (SecondInstance::editorClosedInstanceKept,
                                                                 SecondInstance::editorClosedThenInstanceDeleted,
                                                                 SecondInstance::instanceDeletedWithItsEditor,
                                                                 SecondInstance::neverGivenAnEditor)),
                          caseName);

TEST_P (SecondInstanceEditor, LeavesTheFirstInstancesEditorWorking)
{
    const auto [format, second] = GetParam();
    const ScratchFolder scratch;

    // Long enough to play through the whole test on a loaded machine.
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> tone (2, (int) (60 * rate));
    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            tone.setSample (c, i, 0.1f * std::sin (juce::MathConstants<float>::twoPi * 440.0f * (float) i / (float) rate));
    const auto input = scratch.folder.getChildFile ("tone.wav");
    ASSERT_TRUE (writeWav (input, tone, rate));

    PlayingInstance a (format, input);
    ASSERT_NE (a.plugin, nullptr);
    auto* tab = a.plugin->findParameter ("Selected Tab");
    ASSERT_NE (tab, nullptr);
    const auto spectrum = a.plugin->parseValue (*tab, "Spectrum");
    ASSERT_TRUE (spectrum);
    juce::String error;
    ASSERT_TRUE (a.plugin->setParameter ("Selected Tab", "Playback", error)) << error;

    auto editorA = host::EditorSnapshot::open (*a.plugin, error);
    ASSERT_NE (editorA, nullptr) << error;
    a.play();
    juce::Image shown;
    ASSERT_TRUE (pumpUntil ([&] {
        shown = editorA->grab (error);
        if (! shown.isValid())
            return false;
        const auto area = tabButton (0);
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (shown.getPixelAt (x, y) != shown.getPixelAt (area.getX(), area.getY()))
                    return true;
        return false;
    })) << "A's editor never painted: "
        << error;

    {
        PlayingInstance b (format, input);
        ASSERT_NE (b.plugin, nullptr);
        b.play();
        std::unique_ptr<juce::AudioProcessorEditor> editorB;
        if (second != SecondInstance::neverGivenAnEditor)
        {
            editorB.reset (b.plugin->getInstance().createEditorIfNeeded());
            ASSERT_NE (editorB, nullptr);
            editorB->setTopLeftPosition (40, 200);
            editorB->setVisible (true);
            editorB->addToDesktop (0);
        }
        host::EditorSnapshot::pump (1.0);

        switch (second)
        {
            case SecondInstance::editorClosedInstanceKept:
                editorB.reset();
                break;
            case SecondInstance::editorClosedThenInstanceDeleted:
                editorB.reset();
                host::EditorSnapshot::pump (0.5);
                b.remove();
                break;
            case SecondInstance::instanceDeletedWithItsEditor:
                b.playback.reset();
                editorB.reset();
                b.plugin.reset();
                break;
            case SecondInstance::neverGivenAnEditor:
                break;
        }
        host::EditorSnapshot::pump (0.5);

        const auto logged = logFile().getSize();
        const auto before = editorA->grab (error);
        ASSERT_TRUE (before.isValid()) << error;

        // A host automation change of the page shows on A's tab buttons, and the page's timed
        // drawers log their draws.
        tab->setValueNotifyingHost (*spectrum);
        EXPECT_TRUE (pumpUntil ([&] {
            const auto now = editorA->grab (error);
            return now.isValid() && differingPixels (now, before, tabButton (1)) > 100;
        })) << "A's editor did not repaint the page change";
        // (Any change of size: a log that has just been moved aside starts again smaller.)
        EXPECT_TRUE (pumpUntil ([&] { return logFile().getSize() != logged; })) << "A's editor logged nothing";

        // A click on another tab reaches A's editor, which tells the host.
        const auto clicked = tabButton (4).getCentre();
        std::string clickError;
        ASSERT_TRUE (host::clickAt (clicked.x, clicked.y, clickError)) << clickError;
        EXPECT_TRUE (pumpUntil ([&] { return tab->getCurrentValueAsText() == "Dynamics"; }))
            << "A's editor ignored the click; the page is " << tab->getCurrentValueAsText();

        EXPECT_FALSE (a.playback->isFinished()) << "the audio stopped before the checks ended";
        if (b.playback != nullptr)
            EXPECT_FALSE (b.playback->isFinished());
    }

    editorA.reset();
}
} // namespace korvix::test
