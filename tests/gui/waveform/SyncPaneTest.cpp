// The playback pane's sync pane on the real model: the offset shown as h : m : s : ms, edited in
// the boxes, captured from the host position with SET (at once, or after waiting with the
// prompt) and cleared with RESET; track switches; the editor closed while a capture or the
// notice's fade is still due; its look at the four scales.

#include "gui/GuiHarness.h"

#include "core/Korvidan.h"
#include "ui/WorkspaceController.h"
#include "ui/waveform/SyncController.h"

#include <atomic>
#include <memory>
#include <optional>

using namespace korvix::gui;

namespace sync_pane_test
{
constexpr int cueSyncBoxFrame = 30;

// One block through the model's callback at a host position.
void syncPaneHostBlock (korvix::Korvidan& model, int64_t position, bool playing = true)
{
    constexpr int frames = 480;
    std::vector<float> in (frames), outLeft (frames), outRight (frames);
    const float* inputs[] = { in.data(), in.data() };
    float* outputs[] = { outLeft.data(), outRight.data() };
    juce::AudioPlayHead::PositionInfo info;
    info.setTimeInSamples (position);
    info.setIsPlaying (playing);
    model.processBlock (outputs, 2, inputs, 2, info, frames);
}

std::vector<float> shownOffset (korvix::SyncController& pane)
{
    return { (float) pane.getHoursBox().getPlainValue(), (float) pane.getMinutesBox().getPlainValue(),
             (float) pane.getSecondsBox().getPlainValue(), (float) pane.getMillisecondsBox().getPlainValue() };
}
} // namespace sync_pane_test

using namespace sync_pane_test;

class SyncPane : public EditorFixture
{
protected:
    SyncPane() { editor = std::make_unique<KorvidanAudioProcessorEditor> (processor()); }

    ~SyncPane() override
    {
        editor.reset();
        // Nothing of a closed editor may run later, into the next test.
        pump (60);
    }

    KorvidanAudioProcessorEditorComponent& root() { return editor->getContent(); }
    korvix::SyncController& pane() { return root().getWorkspaceController().getWaveform().getSyncPane(); }
    void flush() { root().timerCallback (0); }
    double offsetOf (int track) { return getParameter ("Track" + std::to_string (track), cueSyncBoxFrame); }

    void setRate (double rate)
    {
        processor().prepareToPlay (rate, 512);
        ASSERT_EQ (model().getSampleRate(), rate);
    }

    // SET pressed, and its capture 10 ms later given time to run.
    // The pane looks for the host's position on a timer shortly after the click: a marker timer
    // of the same delay, set afterwards, runs after it however late a loaded machine runs them.
    void pressSet()
    {
        pane().buttonClicked (&pane().getSetButton());
        waitForTheLook();
    }

    // With a host position: the host plays on meanwhile, so the position stays current (100 ms)
    // however late the look comes.
    void waitForTheLook (std::optional<int64_t> playingAt = {})
    {
        const auto looked = std::make_shared<std::atomic<bool>> (false);
        juce::Timer::callAfterDelay (korvix::SyncController::captureDelayMs, [looked] { looked->store (true); });
        EXPECT_TRUE (pumpUntil ([&] {
            if (playingAt)
                syncPaneHostBlock (model(), *playingAt);
            return looked->load();
        }));
    }

    // A playing host: a block at the position each time the message loop has run, so that it
    // stays current (100 ms) however late the pane's poll comes.
    bool playUntilThePollTakesIt (int64_t position)
    {
        return pumpUntil ([&] {
            syncPaneHostBlock (model(), position);
            return ! pane().isTimerRunning();
        });
    }

    // A stopped block, then no more for longer than the 100 ms a host position lives.
    void letTheHostStop()
    {
        syncPaneHostBlock (model(), 0, false);
        pump (150);
    }

    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
};

TEST_F (SyncPane, ShowsTheOffsetAsHoursMinutesSecondsAndMilliseconds)
{
    const struct
    {
        double rate, samples;
        std::vector<float> shown;
    } cases[] = {
        { 48000.0, 48000.0 * 3723.5, { 1, 2, 3, 500 } },
        { 44100.0, 44100.0 * 5 + 44082, { 0, 0, 5, 999 } }, // 5.99959 s: 1000 ms shows 999
        { 48000.0, 48000.0 * 3600 * 75, { 59, 0, 0, 0 } },  // the hours box stops at 59
        { 48000.0, 1.0e300, { 59, -1, -1, -1 } },           // a document's nonsense, saturated
        { 48000.0, -48000.0, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.samples);
        setRate (c.rate);
        setParameter ("Track0", cueSyncBoxFrame, c.samples);
        flush();
        const auto shown = shownOffset (pane());
        for (size_t i = 0; i < 4; ++i)
            if (c.shown[i] >= 0) // -1: any value of the box's range
                EXPECT_EQ (shown[i], c.shown[i]) << i;
        EXPECT_EQ (offsetOf (0), c.samples) << "showing writes nothing";
    }
}

TEST_F (SyncPane, EditingABoxStoresTheWholeOffsetInSamples)
{
    setRate (44100.0);
    auto& seconds = pane().getSecondsBox();
    seconds.setNormalisedValue (10.0 / 59.0);
    EXPECT_EQ (offsetOf (0), 441000.0);

    // Every part counts, each step truncated.
    pane().getHoursBox().setNormalisedValue (1.0 / 59.0);
    pane().getMillisecondsBox().setNormalisedValue (3.0 / 999.0);
    EXPECT_EQ (offsetOf (0), 44100.0 * 3610 + 132);
    EXPECT_EQ (pane().offsetToSamples (0, 1, 0, 1), 44100 * 60 + 44);
}

TEST_F (SyncPane, SetWithAHostPositionStoresItAtOnce)
{
    syncPaneHostBlock (model(), 240000);
    pane().buttonClicked (&pane().getSetButton());
    waitForTheLook (240000);
    EXPECT_NEAR (offsetOf (0), 240000.0, 480.0);
    EXPECT_EQ (shownOffset (pane()), (std::vector<float> { 0, 0, 5, 0 }));
    EXPECT_FALSE (pane().isTimerRunning());
    EXPECT_EQ (pane().getBanner().getAlpha(), 0.0f) << "no banner";
}

TEST_F (SyncPane, WithoutAHostPositionSetWaitsThenShowsTheNoticeAndFadesIt)
{
    letTheHostStop();
    pressSet();
    auto& banner = pane().getBanner();
    EXPECT_TRUE (pane().isTimerRunning());
    EXPECT_EQ (pane().getTimerInterval(), 41);
    EXPECT_TRUE (banner.isPromptActive());
    EXPECT_TRUE (pumpUntil ([&] { return banner.getAlpha() == 1.0f; }, 1000));

    // RESET stores 0 and shows it; the waiting goes on.
    setParameter ("Track0", cueSyncBoxFrame, 48000.0);
    flush();
    pane().buttonClicked (&pane().getResetButton());
    EXPECT_EQ (offsetOf (0), 0.0);
    EXPECT_EQ (shownOffset (pane()), (std::vector<float> { 0, 0, 0, 0 }));
    pump (100);
    EXPECT_TRUE (pane().isTimerRunning());
    EXPECT_EQ (offsetOf (0), 0.0);

    // The host starts: the next poll overwrites the 0 and the notice replaces the prompt.
    ASSERT_TRUE (playUntilThePollTakesIt (96000));
    EXPECT_EQ (offsetOf (0), 96000.0);
    EXPECT_FALSE (banner.isPromptActive());
    EXPECT_TRUE (banner.isVisible());

    // A new SET while the notice shows and the host stopped again: the earlier fade, due meanwhile,
    // leaves the waiting banner up.
    letTheHostStop();
    pressSet();
    EXPECT_TRUE (banner.isPromptActive());
    pump (3000);
    EXPECT_TRUE (banner.isVisible());
    EXPECT_EQ (banner.getAlpha(), 1.0f);

    // This time the notice fades out after 3 s.
    ASSERT_TRUE (playUntilThePollTakesIt (144000));
    EXPECT_EQ (offsetOf (0), 144000.0);
    pump (2800);
    EXPECT_TRUE (banner.isVisible());
    EXPECT_TRUE (pumpUntil ([&] { return ! banner.isVisible(); }, 1000));
}

TEST_F (SyncPane, FollowsTheSelectedTrackAndACaptureLandsInTheTrackSelectedThen)
{
    setParameter ("Track0", cueSyncBoxFrame, 48000.0 * 2);
    setParameter ("Track1", cueSyncBoxFrame, 48000.0 * 61);
    setParameter ("Global", 4, 1.0);
    flush();
    EXPECT_EQ (pane().getTrack(), 1);
    EXPECT_EQ (shownOffset (pane()), (std::vector<float> { 0, 1, 1, 0 }));

    syncPaneHostBlock (model(), 72000);
    pane().buttonClicked (&pane().getSetButton());
    setParameter ("Global", 4, 0.0);
    flush();
    waitForTheLook (72000);
    EXPECT_EQ (offsetOf (0), 72000.0);
    EXPECT_EQ (offsetOf (1), 48000.0 * 61);
    EXPECT_EQ (shownOffset (pane()), (std::vector<float> { 0, 0, 1, 500 }));
}

// The pane holds its delayed actions weakly: closing the editor first leaves them nothing to do.
TEST_F (SyncPane, ClosingTheEditorBeforeTheCaptureOrTheFadeIsHarmless)
{
    syncPaneHostBlock (model(), 24000);
    pane().buttonClicked (&pane().getSetButton());
    editor.reset();
    pump (60);
    EXPECT_EQ (offsetOf (0), 0.0) << "the capture did not run";

    editor = std::make_unique<KorvidanAudioProcessorEditor> (processor());
    letTheHostStop();
    pressSet();
    ASSERT_TRUE (playUntilThePollTakesIt (48000));
    EXPECT_EQ (offsetOf (0), 48000.0);
    editor.reset();
    pump (3300); // the fade would have come due
}

TEST_F (SyncPane, LooksAtTheFourScales)
{
    setParameter ("Track0", 0, 2.0); // SYNC shows the sync area
    setParameter ("Track0", cueSyncBoxFrame, 48000.0 * 3723.5);
    flush();
    auto& area = *pane().area;
    ASSERT_TRUE (area.isVisible());
    letTheHostStop();
    pressSet();
    ASSERT_TRUE (pumpUntil ([&] { return pane().getBanner().getAlpha() == 1.0f; }, 1000));

    // Drawn inside the editor, over the page's background.
    setParameter ("Global", 3, 0.0);
    flush();
    const auto inRoot = [&] (juce::Component& c) { return root().getLocalArea (&c, c.getLocalBounds()).toFloat(); };
    for (const auto& s : uiScaleCases)
    {
        SCOPED_TRACE (s.name);
        const auto whole = snapshot (root(), s.factor);
        writeSnapshot (whole.getClippedImage ((inRoot (area) * s.factor).getSmallestIntegerContainer()),
                       juce::String ("sync-pane-") + s.name);
        // The banner's orange text, and the light digits of the boxes.
        EXPECT_TRUE (areaContains (whole, inRoot (pane().getBanner()), juce::Colour (korvix::UserInputPromptBanner::textColour),
                                   s.factor, 40));
        EXPECT_TRUE (areaContains (whole, inRoot (pane().getMillisecondsBox()), juce::Colour (0xFFAEB7CA), s.factor, 40));
    }
}
