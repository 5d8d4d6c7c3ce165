// The editor while its window does not show, as hosts leave a closed plug-in window: graph
// requests, graph and meter repaints, the play line and the prompts' pulse rest, parameter
// notices still flow, and everything shown is current at the first paint after showing again.
// The framework's timer thread wakes about as often as before the editor opened.

#include "gui/GuiHarness.h"

#include "ui/WorkspaceController.h"
#include "ui/meters/LevelMeters.h"
#include "ui/meters/MeterController.h"
#include "ui/waveform/PdcController.h"

namespace korvix::gui
{

namespace hidden_editor
{
// An engine that has its results at once, as a fast one nearly has.
struct InstantEngine : FakeStreamEngine
{
    void requestGraphUpdate() override
    {
        FakeStreamEngine::requestGraphUpdate();
        ready = true;
    }
};

// Counts a component's repaint requests and paints (which it passes on), and runs a check in
// each paint.
struct PaintProbe : juce::CachedComponentImage
{
    explicit PaintProbe (juce::Component& c) : owner (c) {}

    // The component owns its cached image.
    static PaintProbe& install (juce::Component& c)
    {
        auto* probe = new PaintProbe (c);
        c.setCachedComponentImage (probe);
        return *probe;
    }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        if (onPaint)
            onPaint();
        owner.paintEntireComponent (g, false);
    }
    bool invalidateAll() override
    {
        ++repaints;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++repaints;
        return true;
    }
    void releaseResources() override {}

    juce::Component& owner;
    int repaints = 0, paints = 0;
    std::function<void()> onPaint;
};

// One block at a constant level on both channels of stream A.
void feed (KorvidanAudioProcessor& processor, float level)
{
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), level, 512);
    processor.processBlock (block, midi);
}

// The ways a window stops showing: the editor's own window hidden, or the host's window that
// holds ours (the framework sees nothing of that one).
struct HideCase
{
    const char* name;
    bool hostWindow;
};
constexpr HideCase hideCases[] = { { "editor window hidden", false }, { "host window around it hidden", true } };
} // namespace hidden_editor

class HiddenEditor : public EditorFixture, public ::testing::WithParamInterface<hidden_editor::HideCase>
{
protected:
    HiddenEditor()
    {
        // The spectrum page, and track 2 in SYNC with the host stopped: the play line stands on
        // its start point, which the test moves.
        setParameter ("Global", 3, 1.0);
        setParameter ("Global", 4, 2.0);
        setParameter ("Track2", 0, 2.0);
        setParameter ("Track2", 14, 1234.0);
    }

    ~HiddenEditor() override
    {
        editor.reset();
        host.removeFromDesktop();
    }

    void openAndShow()
    {
        editor = std::make_unique<KorvidanAudioProcessorEditor> (processor());
        root().setGraphEngines ({ &a, &b });
        for (auto [engine, top] : { std::pair { &a, 1111.0 }, std::pair { &b, 2222.0 } })
        {
            engine->snapshot.spectrumValid = true;
            engine->snapshot.spectrumSpan = { 20.0, top };
        }

        if (GetParam().hostWindow)
        {
            host.setBounds (20, 20, editor->getWidth(), editor->getHeight());
            host.addToDesktop (0);
            host.setVisible (true);
            editor->setTopLeftPosition (0, 0);
            editor->setVisible (true);
            editor->addToDesktop (0, host.getWindowHandle());
            pumpUntil ([&] { return editor->isShowing() && editor->getPeer() != nullptr; }, 3000);
            pump (50);
        }
        else
            showOnDesktop (*editor);
    }

    void setShown (bool shown)
    {
        if (GetParam().hostWindow)
            host.setVisible (shown);
        else
            editor->setVisible (shown);
    }

    KorvidanAudioProcessorEditorComponent& root() { return editor->getContent(); }
    korvix::Meter& meterA() { return root().getMeterController().getMeter (0); }
    // Each delivery repaints the display (the graph with its frame).
    juce::Component& spectrumDisplay() { return root().getWorkspaceController().getAnalyzer().getSpectrumDisplay(); }

    hidden_editor::InstantEngine a, b;
    juce::Component host;
    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
};

TEST_P (HiddenEditor, RestsWhileHiddenAndShowsCurrentDataAtTheFirstPaintAfter)
{
    using namespace hidden_editor;
    openAndShow();
    auto& graphProbe = PaintProbe::install (spectrumDisplay());
    auto& meterProbe = PaintProbe::install (meterA());
    auto& banner = root().getWorkspaceController().getWaveform().getSyncPane().getBanner();
    RecordingListener listener;
    root().addListener ({ "Global", 2 }, &listener);

    // Shown: graphs are asked for and drawn, the meter follows a full-scale block, and SET
    // waits for the host with its prompt pulsing (no audio for 100 ms: no host position).
    feed (processor(), 1.0f);
    pump (150);
    root().getWorkspaceController().getWaveform().getSyncPane().captureHostPosition();
    ASSERT_TRUE (pumpUntil ([&] { return a.deliveries > 3 && graphProbe.repaints > 3; }))
        << a.requests << " requests, " << a.deliveries << " deliveries, " << graphProbe.repaints << " repaints, showing " << root().isWindowShowing();
    ASSERT_TRUE (root().isWindowShowing());
    ASSERT_TRUE (banner.isTimerRunning());
    EXPECT_GT (meterA().getPeak (0), -10.0f);

    setShown (false);
    // The host's window is looked at every 40 ms.
    pumpUntil ([&] { return ! root().isWindowShowing(); }, 1000);
    pump (50);
    EXPECT_FALSE (root().isWindowShowing());
    const int requests = a.requests, deliveries = a.deliveries;
    graphProbe.repaints = meterProbe.repaints = 0;

    // Hidden: audio, a clip, a moved start point and a host change come and go.
    for (int i = 0; i < 5; ++i)
    {
        feed (processor(), i == 2 ? 1.5f : 0.5f);
        pump (100);
    }
    setParameter ("Track2", 14, 5678.0);
    listener.calls.clear();
    setParameter ("Global", 2, 3.0);
    // The hidden editor passes notices on every 200 ms.
    pumpUntil ([&] { return ! listener.calls.empty(); }, 1000);
    pump (50);

    EXPECT_EQ (a.requests, requests) << "graph requests while hidden";
    EXPECT_EQ (b.requests, requests);
    EXPECT_EQ (a.deliveries, deliveries);
    EXPECT_EQ (graphProbe.repaints, 0) << "graph repaints while hidden";
    EXPECT_EQ (meterProbe.repaints, 0) << "meter repaints while hidden";
    EXPECT_FALSE (banner.isTimerRunning()) << "the prompt pulses while hidden";
    EXPECT_EQ (root().getWorkspaceController().getWaveform().getPlayPosition(), 1234) << "the play line moved";
    ASSERT_EQ (listener.calls.size(), 1u) << "notices stop while hidden";
    EXPECT_NEAR (listener.calls[0].value, 3.0, 1e-5);

    // Shown again: what the first paint of the meter shows is the block just played (not the
    // old level falling) and the clip of the hidden time; the play line stands on the new
    // start point; a graph request went out and its results are drawn.
    b.snapshot.spectrumSpan = { 20.0, 3333.0 };
    feed (processor(), 0.25f);
    float peakAtFirstPaint = 0.0f;
    bool clipAtFirstPaint = false;
    juce::int64 playLineAtFirstPaint = 0;
    meterProbe.paints = 0;
    meterProbe.onPaint = [&] {
        if (meterProbe.paints > 1)
            return;
        peakAtFirstPaint = meterA().getPeak (0);
        clipAtFirstPaint = root().getMeterController().getClipLamp (0).isClipped (0);
        playLineAtFirstPaint = root().getWorkspaceController().getWaveform().getPlayPosition();
    };
    setShown (true);
    ASSERT_TRUE (pumpUntil ([&] { return meterProbe.paints > 0; }, 2000)) << "the meter was not painted";
    EXPECT_NEAR (peakAtFirstPaint, 20.0f * std::log10 (0.25f), 1e-3f);
    EXPECT_TRUE (clipAtFirstPaint);
    EXPECT_EQ (playLineAtFirstPaint, 5678);
    EXPECT_TRUE (root().isWindowShowing());

    ASSERT_TRUE (pumpUntil ([&] { return a.deliveries > deliveries && graphProbe.repaints > 0; }, 1000));
    EXPECT_GT (a.requests, requests);
    EXPECT_EQ (root().getWorkspaceController().getAnalyzer().getSpectrumDisplay().getGraph().getFrequencyRange().highest, 3333.0);
    EXPECT_TRUE (banner.isTimerRunning()) << "the prompt pulses again";
    EXPECT_FALSE (root().getWorkspaceController().getWaveform().getRestartBanner().isTimerRunning())
        << "a prompt never shown began to pulse";
    meterProbe.onPaint = nullptr;
    root().removeListener ({ "Global", 2 }, &listener);
}

TEST_P (HiddenEditor, LetsTheTimerThreadRestAsBeforeItOpenedAndPaintsAtOnceWhenShownAgain)
{
    using namespace hidden_editor;
    // Before the editor opens, the model's own timers alone wake the timer thread.
    const double beforeOpening = timerThreadWakeupsPerSecond (1500);

    openAndShow();
    // Tooltips off, as the settings page asks when its switch is off.
    const juce::Component::SafePointer<juce::TooltipWindow> tooltips (root().setTooltipsEnabled (false));
    ASSERT_NE (tooltips.getComponent(), nullptr);
    auto& delayBox = root().getWorkspaceController().getWaveform().getPdcPanel().getDelayBox();
    ASSERT_NE (delayBox.getTextField(), nullptr);
    pump (200);

    setShown (false);
    ASSERT_TRUE (pumpUntil ([&] { return ! root().isWindowShowing(); }, 1000));
    // The window's last frame ticks pass; the stretch outlasts its last tick, which releases its
    // paint image three seconds after the last paint.
    pump (500);
    const double hidden = timerThreadWakeupsPerSecond (3000);

    // The window's frame ticks alone woke it 200 times a second more; the tooltip window, the
    // pointer polling that it and the delay box's text field ask for, the field's caret and the
    // 40 ms cycle about a hundred.
    EXPECT_LT (hidden, beforeOpening * 1.5 + 10.0) << beforeOpening << " a second before the editor opened";
    EXPECT_EQ (tooltips.getComponent(), nullptr) << "the tooltip window is still held";
    EXPECT_EQ (delayBox.getTextField(), nullptr) << "the delay box still holds its text field";
    EXPECT_EQ (root().getTimerInterval (0), 200);

    // Shown again: the editor paints (its window's timer had stopped), takes the tooltip window
    // again with the delay its switch gave, and cycles every 40 ms.
    auto& rootProbe = PaintProbe::install (root());
    setShown (true);
    EXPECT_TRUE (pumpUntil ([&] { return rootProbe.paints > 0; }, 2000)) << "the editor did not paint";
    const juce::SharedResourcePointer<korvix::SharedTooltipWindow> shared;
    EXPECT_EQ (shared.getReferenceCount(), 2) << "the editor took no tooltip window";
    EXPECT_EQ (shared->getDelay(), 600000);
    EXPECT_NE (delayBox.getTextField(), nullptr);
    EXPECT_EQ (root().getTimerInterval (0), 40);
}

INSTANTIATE_TEST_SUITE_P (Ways, HiddenEditor, ::testing::ValuesIn (hidden_editor::hideCases),
                          [] (const auto& info) { return std::string (info.param.hostWindow ? "HostWindow" : "EditorWindow"); });

} // namespace korvix::gui
