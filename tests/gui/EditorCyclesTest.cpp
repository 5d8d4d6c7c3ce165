// The root as parameter delegate and its periodic jobs: notices, graph pacing, meters, the
// missing-file search.

#include "gui/GuiHarness.h"

#include "ui/WorkspaceController.h"
#include "ui/meters/MeterController.h"

namespace korvix::gui
{

namespace cycles_test
{
// An editor whose timers never ran: the test calls timerCallback itself.
std::unique_ptr<KorvidanAudioProcessorEditor> openIdle (KorvidanAudioProcessor& processor)
{
    return std::make_unique<KorvidanAudioProcessorEditor> (processor);
}

// Scopes of the recorded calls in delivery order, used to compare the flush order.
std::vector<std::string> scopesOf (const RecordingListener& listener)
{
    std::vector<std::string> scopes;
    for (const auto& call : listener.calls)
        scopes.push_back (call.address.scope);
    return scopes;
}
} // namespace cycles_test

using EditorDelegateOnModel = EditorFixture;

TEST_F (EditorDelegateOnModel, RegisteringCallsTheListenerOnceWithTheValue)
{
    setParameter ("Global", 4, 5.0);
    auto editor = cycles_test::openIdle (processor());
    auto& root = editor->getContent();

    RecordingListener listener;
    root.addListener ({ "Global", 4 }, &listener);
    // Registering alone delivers the current value, 5, exactly once.
    ASSERT_EQ (listener.calls.size(), 1u);
    EXPECT_EQ (listener.calls[0].value, 5.0);
    root.removeListener ({ "Global", 4 }, &listener);
}

TEST_F (EditorDelegateOnModel, UserInterfaceWriteSkipsItsSourceAndReachesTheOthersAtOnce)
{
    auto editor = cycles_test::openIdle (processor());
    auto& root = editor->getContent();
    RecordingListener source, other;
    root.addListener ({ "Global", 4 }, &source);
    root.addListener ({ "Global", 4 }, &other);
    // Drops the calls made at registration so only the write below is counted.
    source.calls.clear();
    other.calls.clear();

    // The third argument names the writer, which is skipped while every other listener is called
    // at once.
    root.setValue ({ "Global", 4 }, 7.0, &source);
    EXPECT_TRUE (source.calls.empty());
    ASSERT_EQ (other.calls.size(), 1u);
    EXPECT_EQ (other.calls[0].value, 7.0);
    // Selected Track is stored normalised over 15 steps, so the value 7 becomes 7 / 15, about
    // 0.467.
    EXPECT_FLOAT_EQ (processor().getTreeState().getParameter ("Selected Track")->getValue(), 7.0f / 15.0f);

    root.removeListener ({ "Global", 4 }, &source);
    root.removeListener ({ "Global", 4 }, &other);
}

TEST_F (EditorDelegateOnModel, ModelAndHostChangesReachListenersOnlyAtTimer0)
{
    auto editor = cycles_test::openIdle (processor());
    auto& root = editor->getContent();
    RecordingListener listener;
    root.addListener ({ "Global", 4 }, &listener);

    const struct
    {
        const char* who;
        std::function<void()> change;
        double expected;
    } cases[] = {
        { "model", [this] { setParameter ("Global", 4, 3.0); }, 3.0 },
        { "host", [this] { processor().getTreeState().getParameter ("Selected Track")->setValueNotifyingHost (9.0f / 15.0f); }, 9.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.who);
        listener.calls.clear();
        c.change();
        // Model and host changes wait for the flush; only interface writes reach listeners at
        // once.
        EXPECT_TRUE (listener.calls.empty());
        root.timerCallback (0);
        ASSERT_EQ (listener.calls.size(), 1u);
        EXPECT_EQ (listener.calls[0].value, c.expected);
    }
    root.removeListener ({ "Global", 4 }, &listener);
}

TEST_F (EditorDelegateOnModel, ResetToDefaultTellsEveryListenerAndTheHost)
{
    setParameter ("Global", 4, 9.0);
    auto editor = cycles_test::openIdle (processor());
    auto& root = editor->getContent();
    RecordingListener first, second;
    root.addListener ({ "Global", 4 }, &first);
    root.addListener ({ "Global", 4 }, &second);
    first.calls.clear();
    second.calls.clear();

    // The default of Global 4 is 0; with no source to skip, both listeners hear it and the tree
    // value becomes 0 as well.
    root.resetToDefault ({ "Global", 4 });
    for (auto* l : { &first, &second })
    {
        ASSERT_EQ (l->calls.size(), 1u);
        EXPECT_EQ (l->calls[0].value, 0.0);
    }
    EXPECT_EQ (processor().getTreeState().getParameter ("Selected Track")->getValue(), 0.0f);
    root.removeListener ({ "Global", 4 }, &first);
    root.removeListener ({ "Global", 4 }, &second);
}

TEST_F (EditorDelegateOnModel, FlushWalksTheScopesInNameOrder)
{
    auto editor = cycles_test::openIdle (processor());
    auto& root = editor->getContent();
    RecordingListener listener;
    const korvix::ParameterAddress addresses[] = { { "Track2", 3 }, { "Global", 4 }, { "Track10", 3 }, { "Analysis", 9 } };
    for (const auto& a : addresses)
        root.addListener (a, &listener);
    listener.calls.clear();

    for (const auto& a : addresses)
        setParameter (a.scope, a.index, 1.0);
    root.timerCallback (0);
    // Scopes come out in plain string order, so Track10 comes before Track2 rather than by its
    // number.
    EXPECT_EQ (cycles_test::scopesOf (listener), (std::vector<std::string> { "Analysis", "Global", "Track10", "Track2" }));

    for (const auto& a : addresses)
        root.removeListener (a, &listener);
}

TEST_F (EditorDelegateOnModel, TooltipDelayFollowsTheSwitch)
{
    auto editor = cycles_test::openIdle (processor());
    auto& root = editor->getContent();
    // Switching tooltips off keeps the window but sets its delay to 600000 ms; switching back on
    // restores 700.
    for (const auto& [on, delay] : { std::pair { true, 700 }, std::pair { false, 600000 }, std::pair { true, 700 } })
    {
        // setTooltipsEnabled returns the window it set up, and each call must give the shared
        // kind.
        auto* window = dynamic_cast<korvix::SharedTooltipWindow*> (root.setTooltipsEnabled (on));
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getDelay(), delay);
    }
}

//==============================================================================
class GraphPacing : public EditorFixture
{
protected:
    GraphPacing()
    {
        editor = cycles_test::openIdle (processor());
        // Timer 1 is stopped so that only the test's own calls advance the graph pacing.
        root().stopTimer (1);
        // Fake engines replace the real ones, so readiness and spans are set by the test.
        root().setGraphEngines ({ &a, &b });
        // A fake clock makes every interval exact.
        root().setClock (clock.function());
        // Graphs are fed on the analysis pages only.
        setParameter ("Global", 3, 1.0);
        // Flushes the tab change so the root sees an analysis page before the first cycle.
        model().getParameterManager().flushPendingNotifications();
        // Spans that tell the streams apart where the spectrum graph (A alone) keeps them.
        for (auto [engine, top] : { std::pair { &a, 1111.0 }, std::pair { &b, 2222.0 } })
        {
            engine->snapshot.spectrumValid = true;
            engine->snapshot.spectrumSpan = { 20.0, top };
        }
    }

    KorvidanAudioProcessorEditorComponent& root() { return editor->getContent(); }
    zanalysis::CSpectrumAnalyserGraph& spectrumGraph()
    {
        return root().getWorkspaceController().getAnalyzer().getSpectrumDisplay().getGraph();
    }
    // Deliveries are what timer 1 takes from the engines; the graph shows it passed them on.
    int deliveries() { return a.deliveries; }

    FakeStreamEngine a, b;
    FakeClock clock;
    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
};

TEST_F (GraphPacing, RequestsAtMost60Point5TimesASecondAndNeverWhilePending)
{
    // Engines report ready once they finished a request; a new request makes them busy again.
    struct Step
    {
        const char* what;
        bool aFinishes, bFinishes;
        double advance;
        int requests, deliveries;
    };
    // Worked times: the second request goes out at t = 1.0, and 1/60.5 s is about 16.53 ms, so t =
    // 1.016 is still early and t = 1.0166, after 0.0006 more, is just past it.
    const Step steps[] = {
        { "the first call requests at once", false, false, 0.0, 1, 0 },
        { "none while one is pending, however long", false, false, 1.0, 1, 0 },
        { "one engine ready delivers nothing", true, false, 0.0, 1, 0 },
        { "both ready: delivery and the next request in one call", true, true, 0.0, 2, 1 },
        { "delivered, but the last request was too recent", true, true, 0.010, 2, 2 },
        { "nothing new before 1/60.5 s", false, false, 0.006, 2, 2 },
        { "just past 1/60.5 s since the last request", false, false, 0.0006, 3, 2 },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        if (s.aFinishes)
            a.ready = true;
        if (s.bFinishes)
            b.ready = true;
        clock.now += s.advance;
        const int bQuestionsBefore = b.readinessQuestions;
        // Taken before the call so the check compares only this call: if A was not ready, B must
        // not have been asked.
        const bool aWasReady = a.ready;

        root().timerCallback (1);
        EXPECT_EQ (a.requests, s.requests);
        EXPECT_EQ (b.requests, s.requests);
        EXPECT_EQ (deliveries(), s.deliveries);
        if (! aWasReady)
            EXPECT_EQ (b.readinessQuestions, bQuestionsBefore) << "asked B after A said no";
    }
    // A's span reached A's overlay, B's came last.
    EXPECT_EQ (spectrumGraph().getFirstIsolationOverlay()->getFrequencyRange().getEnd(), 1111.0);
    EXPECT_EQ (spectrumGraph().getFrequencyRange().highest, 2222.0);
    EXPECT_TRUE (root().isTimerRunning (1)) << "timer 1 is re-armed by every call";
}

TEST_F (GraphPacing, SleepsUntilTheNextRequestIsDueAndPollsOnlyWhileOneIsPending)
{
    struct Step
    {
        const char* what;
        bool ready;
        double advance;
        int requests, interval;
    };
    // Worked: with 1/60.5 s, about 16.53 ms, a delivery at 2 ms leaves 14.53, rounded up to 15;
    // waking at 12 ms leaves 4.53, so 5; at 17 ms the wait is over.
    const Step steps[] = {
        { "pending: polled every millisecond", false, 0.0, 1, 1 },
        { "delivered 2 ms after the request: 14.5 ms left, rounded up", true, 0.002, 1, 15 },
        { "woken early: the rest of the wait", false, 0.0100, 1, 5 },
        { "woken on time: the next request goes out and is polled", false, 0.0050, 2, 1 },
        { "delivered long after its request: the next request in the same call", true, 0.5, 3, 1 },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        // Both engines share one ready flag in each step.
        a.ready = b.ready = s.ready;
        clock.now += s.advance;
        root().timerCallback (1);
        EXPECT_EQ (a.requests, s.requests);
        // Reads the interval timer 1 was re-armed with during this call.
        EXPECT_EQ (root().getTimerInterval (1), s.interval);
    }
}

TEST_F (GraphPacing, AnEngineThatNeverGetsReadyStopsGraphsButNotMeters)
{
    // A loud block before the cycles: A's peak shows it at the first transfer and then falls
    // 0.42 dB with each further one.
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), 1.0f, 512);
    processor().processBlock (block, midi);

    auto& meters = root().getMeterController();
    float first = 0.0f;
    // A is made ready in every cycle but B never is, so B is asked only once and nothing reaches
    // the graphs, while timer 0 still moves the meters in each cycle.
    for (int i = 0; i < 50; ++i)
    {
        a.ready = true;
        clock.now += 0.1;
        root().timerCallback (1);
        root().timerCallback (0);
        if (i == 0)
            first = meters.getMeter (0).getPeak (0);
    }
    EXPECT_EQ (b.requests, 1);
    EXPECT_EQ (deliveries(), 0);
    EXPECT_GT (first, -3.0f);
    // 49 further transfers after the first give 49 × 0.42 dB, about 20.6 dB, below the first
    // reading.
    EXPECT_NEAR (meters.getMeter (0).getPeak (0), first - 49 * 0.42f, 1e-3f);
    EXPECT_EQ (meters.getPeakValue (2).getText(), "-"); // B's read-outs were written too
}

//==============================================================================
using EditorMeters = EditorFixture;

TEST_F (EditorMeters, APeakAboveFullScaleReachesExactlyOneUpdateAndItsMaximumStays)
{
    auto editor = cycles_test::openIdle (processor());
    auto& root = editor->getContent();
    auto& meters = root.getMeterController();
    auto& meterA = meters.getMeter (0);

    // 40 blocks of 512 frames at 0.25 (more than one 0.3 s RMS window), the last one with a peak of 1.5.
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 40; ++i)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.25f, 512);
        // Only channel 0 of the last block carries 1.5, so only its clip lamp lights.
        if (i == 39)
            block.setSample (0, 100, 1.5f);
        processor().processBlock (block, midi);
    }

    root.timerCallback (0);
    // 20 log10 (1.5) is about +3.52 dB, shown as "3.5"; 20 log10 (0.25) is about -12.04 dB, shown
    // as "-12.0".
    const float peakDb = 20.0f * std::log10 (1.5f), levelDb = 20.0f * std::log10 (0.25f);
    EXPECT_NEAR (meterA.getPeak (0), peakDb, 1e-4f);
    EXPECT_NEAR (meterA.getPeak (1), levelDb, 1e-4f);
    EXPECT_TRUE (meters.getClipLamp (0).isClipped (0));
    EXPECT_FALSE (meters.getClipLamp (0).isClipped (1));
    EXPECT_EQ (meters.getPeakValue (0).getText(), "3.5");
    EXPECT_EQ (meters.getPeakValue (1).getText(), "-12.0");
    const float rms = meterA.getRms (0);
    // A steady 0.25 over a full window is near -12 dB, well above -20.
    EXPECT_GT (rms, -20.0f);
    const auto rmsText = meters.getRmsValue (0).getText();
    EXPECT_NE (rmsText, "-");

    // No audio in between: the running values are gone, so the bars fall; the maxima stay.
    for (int transfer = 1; transfer <= 2; ++transfer)
    {
        root.timerCallback (0);
        // Each transfer without audio lowers the bars by 0.42 dB: after two, about 3.52 - 0.84 =
        // 2.68 dB.
        EXPECT_NEAR (meterA.getPeak (0), peakDb - 0.42f * (float) transfer, 1e-4f);
        EXPECT_NEAR (meterA.getRms (0), rms - 0.42f * (float) transfer, 1e-4f);
        EXPECT_EQ (meters.getPeakValue (0).getText(), "3.5");
        EXPECT_EQ (meters.getRmsValue (0).getText(), rmsText);
        EXPECT_TRUE (meters.getClipLamp (0).isClipped (0));
    }
}

TEST_F (EditorMeters, TheLoudnessPageTakesMeterDataOnlyWhileShownOrFollowingTheTransport)
{
    auto editor = cycles_test::openIdle (processor());
    auto& root = editor->getContent();
    auto& workspace = root.getWorkspaceController();

    const struct
    {
        int tab;
        double analysisTransport;
        bool taken;
    } cases[] = { { 0, 0.0, false }, { 4, 0.0, false }, { 5, 0.0, true }, { 1, 1.0, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tab);
        setParameter ("Global", 3, c.tab);
        setParameter ("Analysis", 10, c.analysisTransport);
        // B's RMS read-out is rewritten whenever the page takes B's meter data.
        auto& rmsB = workspace.getLoudness().getMeterPane().getRowValue (1, 6);
        // A marker text shows whether this cycle rewrote the read-out.
        rmsB.setText ("untouched", juce::dontSendNotification);
        root.timerCallback (0);
        EXPECT_EQ (rmsB.getText() != "untouched", c.taken);
    }
}

TEST_F (EditorMeters, SyncTrackShowsItsStartPointWhileTheReferenceDoesNotPlay)
{
    auto editor = cycles_test::openIdle (processor());
    auto& root = editor->getContent();
    // Global 4 is Selected Track, as the tree name used above shows; 2 selects Track2, whose index
    // 14 is given 1234.
    setParameter ("Global", 4, 2.0);
    setParameter ("Track2", 14, 1234.0);

    // Mode 2 shows the stored 1234 and mode 0 shows 0.
    for (const auto& [mode, expected] : { std::pair { 2.0, int64_t { 1234 } }, std::pair { 0.0, int64_t { 0 } } })
    {
        SCOPED_TRACE (mode);
        setParameter ("Track2", 0, mode);
        root.timerCallback (0);
        // The reference does not play in either case, so the position comes from the track's
        // settings alone.
        EXPECT_FALSE (model().isReferencePlaying());
        EXPECT_EQ (root.getWorkspaceController().getWaveform().getPlayPosition(), expected);
    }
}

//==============================================================================
using EditorMissingFiles = EditorFixture;

TEST_F (EditorMissingFiles, Timer3SearchesOnceAndClearsTheRequest)
{
    TempFolder temp;
    const auto gone = temp.folder.getChildFile ("gone.wav").getFullPathName();
    // Registers slot 3 with a file that does not exist in the fresh folder.
    model().getSampleManager().addSample (3, gone);

    int searches = 0;
    std::map<int, juce::String> asked;
    // In place of the editor's own dialog, which each editor installs as it opens.
    const auto recordSearches = [&] {
        model().getSampleManager().setMissingFileDialog ([&] (const std::map<int, juce::String>& missing, auto) {
            ++searches;
            asked = missing;
        });
    };

    auto editor = cycles_test::openIdle (processor());
    recordSearches();
    auto& root = editor->getContent();
    // The request must already be set before timer 3 runs, or the single search below would prove
    // nothing.
    ASSERT_TRUE (model().missingSampleCheckRequested.load());

    // Timer 3 searches once with the missing slots and their paths, clears the request and stops
    // itself.
    root.timerCallback (3);
    EXPECT_EQ (searches, 1);
    EXPECT_EQ (asked, (std::map<int, juce::String> { { 3, gone } }));
    EXPECT_FALSE (model().missingSampleCheckRequested.load());
    EXPECT_FALSE (root.isTimerRunning (3));

    // A second editor of the same instance does not search again.
    editor.reset();
    editor = cycles_test::openIdle (processor());
    recordSearches();
    editor->getContent().timerCallback (3);
    // The request was cleared, so the second editor's timer 3 finds nothing to search for.
    EXPECT_EQ (searches, 1);
    // Removes the recording dialog, whose lambda refers to locals of this test.
    model().getSampleManager().setMissingFileDialog ({});
}

} // namespace korvix::gui
