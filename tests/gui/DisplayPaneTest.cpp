/*
 * Tests the editor's display pane against the model: its three-member layout group, its reset
 * button, and the analysis on/off and transport switches. The DisplayPane fixture opens a real
 * editor on the fixture's processor. Its helpers click a button and then pump the message loop,
 * push blocks of a sine tone straight through the model's processBlock, and read the largest meter
 * value over two streams. The reset tests put CountingLoudnessEngines in place of the loudness
 * engines so resets can be counted. They also attach a HostWrites listener to show that no
 * parameter write reaches the host.
 */
#include "gui/CountingLoudnessEngines.h"
#include "gui/GuiHarness.h"

#include "analysis/Analyzer.h"
#include "core/Korvidan.h"
#include "core/KorvidanAudioProcessor.h"
#include "tracks/MeterData.h"
#include "ui/GraphicsController.h"
#include "ui/KorvidanAudioProcessorEditor.h"
#include "ui/WorkspaceController.h"

#include <gtest/gtest.h>

using namespace korvix::gui;

namespace display_pane_test
{
// Counts every parameter change the processor reports to its listeners, so a test can show that an
// action wrote nothing the host would see; structural change notices are ignored.
struct HostWrites : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++writes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    int writes = 0;
};
} // namespace display_pane_test

class DisplayPane : public EditorFixture
{
protected:
    // Opening the editor in the constructor means each test starts with the content tree and its
    // controllers already built on the fixture's processor.
    DisplayPane() { editor = std::make_unique<KorvidanAudioProcessorEditor> (processor()); }

    KorvidanAudioProcessorEditorComponent& root() { return editor->getContent(); }
    korvix::GraphicsController& pane() { return root().getWorkspaceController().getGraphics(); }

    void click (juce::Button& button)
    {
        button.triggerClick();
        // Runs pending message-loop work after the click, so the notices and writes the click
        // posts are in place before the caller checks them.
        pump (30);
    }

    // Blocks of a loud tone through the model's callback, the host playing or not.
    void feed (int blocks, bool hostPlaying = false)
    {
        // 480 frames per block, with the same tone on both input channels; 0.5 * sin (0.13 i)
        // peaks near 0.5, for example i = 12 gives sin (1.56), about 1, so about 0.5.
        constexpr int frames = 480;
        std::vector<float> in (frames), outLeft (frames), outRight (frames);
        for (int i = 0; i < frames; ++i)
            in[(size_t) i] = 0.5f * std::sin (0.13f * (float) i);
        const float* inputs[] = { in.data(), in.data() };
        float* outputs[] = { outLeft.data(), outRight.data() };
        juce::AudioPlayHead::PositionInfo position;
        // Only the playing flag is set on the position; the transport test below depends on the
        // model reading it from the fed blocks.
        position.setIsPlaying (hostPlaying);
        for (int b = 0; b < blocks; ++b)
            model().processBlock (outputs, 2, inputs, 2, position, frames);
    }

    float largestMeterValue()
    {
        // Starts at 0 and takes running and held peak and RMS for two streams of two channels
        // each, so 0 means every meter was cleared.
        float largest = 0.0f;
        for (int stream = 0; stream < 2; ++stream)
        {
            const auto& v = model().getMeterData (stream).getValues();
            for (int ch = 0; ch < 2; ++ch)
                largest = std::max ({ largest, v.getPeak (ch), v.getPeakMaximum (ch), v.getLastRms (ch), v.getRmsMaximum (ch) });
        }
        return largest;
    }

    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
};

TEST_F (DisplayPane, LayoutMembersWriteTheirIndexAndShowStoredValuesWithoutWriting)
{
    auto& group = pane().getLayoutGroup();
    ASSERT_EQ (group.getNumButtons(), 3);
    EXPECT_TRUE (group.getButton (0)->getToggleState()) << "the default 0 lights Single";
    const juce::String tip = group.getButton (0)->getTooltip();
    EXPECT_TRUE (tip.startsWith ("Single = Current audio stream only."));
    // All three members share one tooltip, the one that begins with the Single description.
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ (group.getButton (i)->getTooltip(), tip);

    RecordingListener writes;
    root().addListener ({ "Analysis", 0 }, &writes);
    // Registering delivers the current value once; clearing drops that call so only the clicks are
    // counted.
    writes.calls.clear();
    // Member 2 is clicked twice to show that reselecting the lit member still writes.
    for (int member : { 1, 2, 2 })
        click (*group.getButton (member));
    ASSERT_EQ (writes.calls.size(), 3u);
    EXPECT_EQ (writes.calls[0].value, 1.0);
    EXPECT_EQ (writes.calls[1].value, 2.0);
    EXPECT_EQ (writes.calls[2].value, 2.0) << "the selected member writes again";

    // 1.6 lights member 1, so a fractional stored value is taken down rather than rounded to 2.
    for (const auto& [stored, shown] : { std::pair { 0.0, 0 }, std::pair { 2.0, 2 }, std::pair { 1.6, 1 } })
    {
        SCOPED_TRACE (stored);
        writes.calls.clear();
        setParameter ("Analysis", 0, stored);
        // Timer 0 flushes the model's pending notice; the one recorded call must be that notice,
        // with no write back from the group as it updates its toggles.
        root().timerCallback (0);
        EXPECT_EQ (writes.calls.size(), 1u) << "the flush's notice and no write of the group's own";
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (group.getButton (i)->getToggleState(), i == shown) << i;
    }
    root().removeListener ({ "Analysis", 0 }, &writes);
}

TEST_F (DisplayPane, ResetRestartsEverythingAndWritesNothing)
{
    CountingLoudnessEngines engines (model());
    model().updateAnalysis();
    feed (20);
    // The meters must hold signal first, otherwise the later check that reset clears them would
    // prove nothing.
    ASSERT_GT (largestMeterValue(), 0.1f);
    const int restartsBefore = model().getAnalyzer().getAnalysisResetCount();
    const auto* global = model().getParameterManager().getValues ("Global");
    // Copies the first 16 Global values so the comparison after the clicks shows that reset
    // changed none of them.
    const std::vector<double> globalBefore (global, global + 16);
    // Bound boxes write their item back once after the editor opens; that notice is not the reset's.
    korvix::gui::pump();
    display_pane_test::HostWrites host;
    processor().addListener (&host);

    // Each click resets loudness on both engines and clears the meters at once, which is why each
    // engine counts 2, but both clicks ask for a single pending analysis restart.
    click (pane().getResetButton());
    click (pane().getResetButton());
    EXPECT_TRUE (model().getAnalyzer().isAnalysisResetPending());
    EXPECT_EQ (largestMeterValue(), 0.0f);
    EXPECT_EQ (engines.resets (0), 2);
    EXPECT_EQ (engines.resets (1), 2);
    EXPECT_EQ (host.writes, 0);
    EXPECT_EQ (std::vector<double> (global, global + 16), globalBefore);

    // Two requests before the next block: one restart.
    feed (3);
    // The pending restart is served by the audio path, so the count rises only once blocks run,
    // and by exactly one.
    EXPECT_EQ (model().getAnalyzer().getAnalysisResetCount(), restartsBefore + 1);
    EXPECT_FALSE (model().getAnalyzer().isAnalysisResetPending());
    processor().removeListener (&host);
}

TEST_F (DisplayPane, AResetWhileTheAnalysisIsStoppedWaitsForItToRunAgain)
{
    CountingLoudnessEngines engines (model());
    feed (20);
    // Analysis 11 set to 0 and then updateAnalysis stops the analyzer, as the assertion checks.
    setParameter ("Analysis", 11, 0.0);
    model().updateAnalysis();
    ASSERT_FALSE (model().getAnalyzer().isActive());
    const int restartsBefore = model().getAnalyzer().getAnalysisResetCount();

    click (pane().getResetButton());
    EXPECT_EQ (engines.resets (0), 1) << "loudness restarts at once";
    EXPECT_EQ (largestMeterValue(), 0.0f) << "and the meters are cleared at once";
    feed (3);
    // Blocks fed while stopped leave the request pending, so the restart count is unchanged.
    EXPECT_EQ (model().getAnalyzer().getAnalysisResetCount(), restartsBefore);

    setParameter ("Analysis", 11, 1.0);
    model().updateAnalysis();
    feed (1);
    // The first block after the analysis runs again serves the held request.
    EXPECT_EQ (model().getAnalyzer().getAnalysisResetCount(), restartsBefore + 1);
}

TEST_F (DisplayPane, WithTheTransportSwitchTheAnalysisRunsWhileTheHostPlays)
{
    setParameter ("Analysis", 11, 0.0);
    // With Analysis 11 off and 10 on, the analyzer follows the play flag of the last fed blocks at
    // each updateAnalysis, checked across on, off and on again.
    setParameter ("Analysis", 10, 1.0);
    for (const bool playing : { true, false, true })
    {
        SCOPED_TRACE (playing);
        feed (2, playing);
        model().updateAnalysis();
        EXPECT_EQ (model().getAnalyzer().isActive(), playing);
    }
}
