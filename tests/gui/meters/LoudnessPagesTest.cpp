/*
 * Drives the loudness and dynamics pages of a full editor built on the real model. A tone feed
 * runs audio through the analysis engines, and their snapshots reach the workspace in one of two
 * ways: directly through deliver(), or through the editor's timer 1 in deliverThroughTimer().
 * Parameter writes reach the view only after a timer 0 turn, so change() pairs the two, and
 * showTab writes the analysis transport before that flush. The fixture installs a fake clock that
 * is advanced by hand. The tests check layout, read-out text and colours, preset menus, which
 * controls each page and view shows, deliveries that allocate nothing, and rendered pixels.
 */
#include "gui/GuiHarness.h"

#include "common/LoudnessToneFeed.h"
#include "core/AllocationCounter.h"

#include "core/Korvidan.h"
#include "tools/host/HostTransport.h"
#include "ui/KorvidanAudioProcessorEditor.h"
#include "ui/WorkspaceController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace korvix::gui;

namespace loudness_pages_test
{
// The read-out colour over the target; the tests compare against it exactly.
constexpr juce::uint32 overRed = 0xFFBF4943;
// Stream A's read-out colour, expected for a value under the target.
constexpr juce::uint32 colourA = 0xFF78ACD8;

// Judges a blended pixel loosely: red must exceed both green and blue by more than 30 of 255. For
// example (200,150,160) passes, since 200 > 180 and 200 > 190, while (200,180,160) fails because
// 200 is not over 210.
bool redDominates (juce::Colour c)
{
    return c.getRed() > c.getGreen() + 30 && c.getRed() > c.getBlue() + 30;
}

// A snapshot holding meter values only; unset values stay invalid.
struct MeterValuesSnapshot
{
    // Writes one field through a member pointer, marks it valid and returns *this, so several
    // fields can be set in one chained statement.
    MeterValuesSnapshot& set (zanalysis::SValueValid zanalysis::SLoudnessMeterValues::*field, double value)
    {
        snapshot.loudness.values.*field = { value, true };
        return *this;
    }
    // Only loudness.values is written; every other part keeps its default state.
    zanalysis::SAnalysisGraphSnapshot snapshot;
};
} // namespace loudness_pages_test

// Each accessor walks again from the editor's content down to the loudness page, its meter pane
// and its history graph on every call.
class LoudnessPages : public EditorFixture
{
protected:
    // The fake clock is installed before the first timer 0 turn, so that turn and every later one
    // read it. This first turn lets the editor take in the model's initial state.
    LoudnessPages()
    {
        editor = std::make_unique<KorvidanAudioProcessorEditor> (processor());
        root().setClock (clock.function());
        root().timerCallback (0);
    }

    // Clears the play head that one test points at the transport member, so the processor keeps no
    // pointer to it once the fixture's members are destroyed.
    ~LoudnessPages() override { processor().setPlayHead (nullptr); }

    KorvidanAudioProcessorEditorComponent& root() { return editor->getContent(); }
    korvix::WorkspaceController& workspace() { return root().getWorkspaceController(); }
    korvix::LoudnessController& page() { return workspace().getLoudness(); }
    korvix::LoudnessMeterController& meters() { return page().getMeterPane(); }
    zanalysis::CLoudnessHistoryGraph& graph() { return page().getDisplay().getGraph(); }

    // A model change, heard by the editor at its next flush.
    void change (const std::string& scope, int index, double value)
    {
        setParameter (scope, index, value);
        root().timerCallback (0);
    }

    // The analysis transport (Analysis 10) is written silently first, so the single flush in
    // change() carries both it and the tab (Global 3). With the default 0, the meters view leaves
    // the graph's time range alone, as SnapshotsGoWhereTheyAreUsed checks.
    void showTab (int tab, double analysisTransport = 0.0)
    {
        setParameter ("Analysis", 10, analysisTransport);
        change ("Global", 3, tab);
    }

    // The engines' snapshots through the workspace, as timer 1 delivers them.
    void deliver()
    {
        const auto* a = feed.snapshot (0);
        const auto* b = feed.snapshot (1);
        // An ASSERT in a void helper only returns from the helper. The calling test goes on with
        // the failure recorded.
        ASSERT_TRUE (a != nullptr && b != nullptr);
        // Snapshot 0 goes in as A and snapshot 1 as B.
        workspace().updateGraphs (a, b);
    }

    // The engines' next results through the editor's timer 1, which first applies the analysis
    // settings (the history resolution among them) and then asks the engines. Three turns make
    // sure the results handed over were asked for after the audio fed so far.
    void deliverThroughTimer()
    {
        const auto& engines = model().getAnalyzer().getStreamEngines();
        // An engine that nobody asked for results wakes its workers only now and then.
        for (auto* e : engines)
        {
            e->getLoudnessAnalyser().wakeWorker();
            // Waits until the analyser has drained its queued blocks, so the results asked for
            // below cover all the audio fed so far. A timeout fails the test here.
            ASSERT_TRUE (enginetest::waitFor ([e] { return e->getLoudnessAnalyser().getQueuedBlockCount() == 0; }));
        }
        // Past the engines' result lead, every view ends at the last value fed.
        juce::Thread::sleep (60);
        // Each turn moves the fake clock a second forward before timer 1 runs. The wait after the
        // first two turns lets the next turn find results ready. The third turn's handover is the
        // one the test reads, and nothing after it is collected, so it has no wait.
        for (int turn = 0; turn < 3; ++turn)
        {
            clock.now += 1.0;
            root().timerCallback (1);
            if (turn < 2)
                ASSERT_TRUE (enginetest::waitFor ([&engines] { return std::all_of (engines.begin(), engines.end(),
                                                                                   [] (auto* e) { return e->isGraphUpdateReady(); }); }));
        }
    }

    // Parses the label's text as a float. The tests call it only where a number is expected, since
    // a "-" read-out would parse to zero.
    float readOut (int stream, int row) { return meters().getRowValue (stream, row).getText().getFloatValue(); }

    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
    // Feeds tone through the processor. snapshot(i) gives a stream's latest result, and deliver()
    // treats a null one as a failure.
    loudnesstest::ToneFeed feed { processor() };
    // Time source for the editor; only deliverThroughTimer moves it.
    FakeClock clock;
    // Attached as the play head only in AnotherHistoryResolutionKeepsWhatWasCollected.
    korvix::host::HostTransport transport;
};

TEST_F (LoudnessPages, MeterPositionsPerDisplayMode)
{
    showTab (5);
    auto& m = meters();
    ASSERT_TRUE (m.isShown());

    // Layout 3 puts the streams side by side: A's meters start at x 83 and B's at x 600, each 100
    // px apart. The third meter of each stream has no scale.
    page().setStreamLayout (3);
    for (int l = 0; l < 3; ++l)
    {
        EXPECT_EQ (m.getMeter (0, l).getX(), 83 + 100 * l);
        EXPECT_EQ (m.getMeter (1, l).getX(), 600 + 100 * l);
        EXPECT_TRUE (m.getMeter (0, l).isVisible() && m.getMeter (1, l).isVisible());
        EXPECT_EQ (m.getScale (0, l).isVisible(), l != 2) << "no scale on M";
        EXPECT_EQ (m.getScale (1, l).isVisible(), l != 2);
    }
    EXPECT_EQ (m.getRowValue (0, 0).getX(), 338);
    EXPECT_EQ (m.getRowValue (1, 0).getX(), 478);
    EXPECT_EQ (m.getRowUnit (0).getX(), 435);
    // The last row name sits at the bottom of a 300 px area that starts at y 142, so its top is at
    // 142 + 300 - 20 = 422.
    EXPECT_EQ (m.getRowName (1, 6).getBounds(), juce::Rectangle<int> (478, 142 + 300 - 20, 90, 20));
    EXPECT_EQ (m.getMeter (0, 0).getBounds(), juce::Rectangle<int> (83, 176, 28, 286));
    EXPECT_EQ (m.getScale (1, 0).getBounds(), juce::Rectangle<int> (628, 172, 70, 294));
    EXPECT_EQ (m.getMeterTitle (1, 2).getBounds(), juce::Rectangle<int> (776, 122, 75, 20));
    EXPECT_EQ (graph().getLayout(), 3);

    // In layout 2, every A meter keeps its scale, B's scales are hidden and the graph switches to
    // its layout 4.
    page().setStreamLayout (2);
    EXPECT_EQ (m.getMeter (0, 0).getX(), 350);
    EXPECT_EQ (m.getScale (0, 0).getX(), 378);
    EXPECT_EQ (m.getMeter (1, 0).getX(), 450);
    EXPECT_TRUE (m.getScale (0, 2).isVisible()) << "every A meter has its scale when layered";
    EXPECT_FALSE (m.getScale (1, 0).isVisible());
    EXPECT_EQ (graph().getLayout(), 4);

    // Modes 0 and 1 show one stream. That stream's read-outs sit at x 202 and its meters start at
    // x 352, the other stream is hidden, and the graph takes layout 1 or 2.
    const struct
    {
        int mode, graphLayout;
        bool a, b;
    } singles[] = { { 0, 1, true, false }, { 1, 2, false, true } };
    for (const auto& s : singles)
    {
        page().setStreamLayout (s.mode);
        const int shown = s.a ? 0 : 1, hidden = s.a ? 1 : 0;
        EXPECT_EQ (m.getRowValue (shown, 3).getX(), 202);
        EXPECT_TRUE (m.getRowValue (shown, 3).isVisible());
        EXPECT_FALSE (m.getRowValue (hidden, 3).isVisible());
        for (int l = 0; l < 3; ++l)
            EXPECT_EQ (m.getMeter (shown, l).getX(), 352 + 100 * l);
        EXPECT_FALSE (m.getMeter (hidden, 0).isVisible());
        EXPECT_EQ (graph().getLayout(), s.graphLayout);
    }

    // 7 matches no mode, so the graph keeps layout 2 from the last pass of the loop, which was
    // mode 1.
    page().setStreamLayout (7);
    EXPECT_EQ (graph().getLayout(), 2) << "an unknown mode leaves the graph alone";
}

TEST_F (LoudnessPages, UnmeasuredValuesReadDashAndTruePeakNeedsBothChannels)
{
    showTab (5);
    // Before any data arrives, all seven rows of both streams read "-".
    for (int stream = 0; stream < 2; ++stream)
        for (int row = 0; row < 7; ++row)
            EXPECT_EQ (meters().getRowValue (stream, row).getText(), "-") << stream << "/" << row;

    loudness_pages_test::MeterValuesSnapshot a, b;
    using V = zanalysis::SLoudnessMeterValues;
    // A has a held left true-peak maximum but no right one, and row 5 needs both. B has both
    // maxima, and row 5 shows the larger one: -2.5 over -3.0.
    a.set (&V::integrated, -20.0).set (&V::truePeakMaxLeft, -3.0).set (&V::truePeakLeft, -1.0).set (&V::truePeakRight, -1.0);
    b.set (&V::truePeakMaxLeft, -3.0).set (&V::truePeakMaxRight, -2.5);
    meters().setLoudnessData (a.snapshot, b.snapshot);
    EXPECT_EQ (meters().getRowValue (0, 0).getText(), "-20.0");
    EXPECT_EQ (meters().getRowValue (0, 5).getText(), "-") << "the right channel's held maximum is missing";
    EXPECT_EQ (meters().getRowValue (1, 5).getText(), "-2.5") << "the larger held maximum";
    EXPECT_EQ (meters().getMeterValue (1, 0).getText(), "-");
    // An unset B value maps to 0 px, so no bar is drawn.
    EXPECT_EQ (meters().getMeter (1, 0).levelToPixels (meters().getMeter (1, 0).getPeak (0)), 0) << "an empty bar";
    EXPECT_GT (meters().getMeter (0, 0).levelToPixels (meters().getMeter (0, 0).getPeak (0)), 100);
}

TEST_F (LoudnessPages, ToneThroughTheModelReadsItsLoudnessAndTheTruePeakHoldsUntilAClick)
{
    showTab (5);
    // Twelve seconds of a -23 tone let the integrated, short-term and momentary rows (0 to 2)
    // settle within 0.1 dB.
    feed.run (12.0, -23.0);
    deliver();
    root().timerCallback (0); // the meter data's RMS

    for (int row : { 0, 1, 2 })
        EXPECT_NEAR (readOut (0, row), -23.0f, 0.1f) << row;
    // The held true-peak maximum (row 5) and RMS (row 6) get a wider 0.2 dB tolerance.
    for (int row : { 5, 6 })
        EXPECT_NEAR (readOut (0, row), -23.0f, 0.2f) << row;
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ (meters().getRowValue (1, row).getText(), "-") << "B without a track, row " << row;

    // Three quieter seconds: the momentary row drops to -33 while the held maximum stays at -23.
    feed.run (3.0, -33.0);
    deliver();
    EXPECT_NEAR (readOut (0, 5), -23.0f, 0.2f) << "held";
    EXPECT_NEAR (readOut (0, 2), -33.0f, 0.1f) << "the momentary value follows at once";

    auto& integrated = meters().getRowValue (0, 0);
    // A mouse-up on the integrated read-out restarts the measurement. The next three seconds at
    // -33 then set both the integrated value and the held maximum.
    integrated.mouseUp (mouseEventAt (integrated, {}));
    feed.run (3.0, -33.0);
    deliver();
    EXPECT_NEAR (readOut (0, 5), -33.0f, 0.2f) << "measured again from the click on";
    EXPECT_NEAR (readOut (0, 0), -33.0f, 0.1f);
}

TEST_F (LoudnessPages, OverTargetTurnsTheIntegratedReadOutsRedAndOnlyTheIMeterTintsItsTrough)
{
    showTab (5);
    // Target -14 on Loudness 3. Integrated -13 and short-term -12 lie over it, and momentary -20
    // lies under it.
    change ("Loudness", 3, -14.0);
    loudness_pages_test::MeterValuesSnapshot a, b;
    using V = zanalysis::SLoudnessMeterValues;
    a.set (&V::integrated, -13.0).set (&V::shortTerm, -12.0).set (&V::momentary, -20.0);
    meters().setLoudnessData (a.snapshot, b.snapshot);

    const juce::Colour red (loudness_pages_test::overRed), blue (loudness_pages_test::colourA);
    // Over the target, both the integrated read-out and its meter value turn red. The momentary
    // read-out, under the target, keeps A's colour.
    EXPECT_EQ (meters().getRowValue (0, 0).findColour (juce::Label::textColourId), red);
    EXPECT_EQ (meters().getMeterValue (0, 0).findColour (juce::Label::textColourId), red);
    EXPECT_EQ (meters().getRowValue (0, 2).findColour (juce::Label::textColourId), blue);

    // 286 px for -48..0: the target at 83 px from the top, the peaks at 77 (I) and 71 (S).
    const auto meterI = snapshot (meters().getMeter (0, 0));
    const auto meterS = snapshot (meters().getMeter (0, 1));
    // Rows 80 and 78 lie between each meter's peak and the target row, where the part over the
    // target is drawn red.
    EXPECT_TRUE (loudness_pages_test::redDominates (meterI.getPixelAt (14, 80))) << "I over the target";
    EXPECT_TRUE (loudness_pages_test::redDominates (meterS.getPixelAt (14, 78))) << "S over the target";
    EXPECT_TRUE (loudness_pages_test::redDominates (meterI.getPixelAt (14, 30))) << "I's trough tinted";
    EXPECT_FALSE (loudness_pages_test::redDominates (meterS.getPixelAt (14, 30))) << "S's trough not";
    writeSnapshot (snapshot (workspace().getLoudnessPane()), "loudness-over-target");
}

TEST_F (LoudnessPages, ClicksRestartBothMeasurementsAndOneScaleZoomsAll)
{
    showTab (5);
    feed.run (3.0, -23.0);
    auto& engines = model().getAnalyzer().getStreamEngines();
    // Three seconds give stream A a valid integrated value before the click.
    ASSERT_TRUE (feed.snapshot (0)->loudness.values.integrated.valid);

    auto& meter = meters().getMeter (1, 2);
    // A mouse-down on B's third meter restarts both streams. The 0.2 s that follow are too short
    // for an integrated value, so both read invalid.
    meter.mouseDown (mouseEventAt (meter, {}));
    feed.run (0.2, -23.0);
    for (int stream = 0; stream < 2; ++stream)
        EXPECT_FALSE (feed.snapshot (stream)->loudness.values.integrated.valid) << "restarted, stream " << stream;
    // The restart leaves the engine count at two.
    EXPECT_EQ (engines.size(), 2u);

    auto& scale = meters().getScale (1, 1);
    // The first mouse-up on B's middle scale zooms to -18 and the second goes back to -48. Every
    // scale and meter of both streams follows, with the top staying at 0.
    for (const float low : { -18.0f, -48.0f })
    {
        scale.mouseUp (mouseEventAt (scale, {}));
        for (int stream = 0; stream < 2; ++stream)
            for (int l = 0; l < 3; ++l)
            {
                EXPECT_EQ (meters().getScale (stream, l).getRangeLow(), low);
                EXPECT_EQ (meters().getMeter (stream, l).getRangeLow(), low);
                EXPECT_EQ (meters().getMeter (stream, l).getRangeHigh(), 0.0);
            }
    }
}

TEST_F (LoudnessPages, MenusNameTheValueAndWriteTheChosenPreset)
{
    showTab (5);
    auto& target = page().getTargetMenu();
    auto& psr = page().getPsrMenu();
    // Item ids start at 1, so index 12 ("Tidal") has id 13 and PSR index 5 has id 6.
    ASSERT_EQ (target.getNumItems(), 18);
    EXPECT_EQ (target.getItemText (12), "Tidal");
    EXPECT_EQ (target.getItemId (0), 1);
    ASSERT_EQ (psr.getNumItems(), 6);
    EXPECT_EQ (psr.getItemText (0), "Crushed 3dB");
    EXPECT_EQ (psr.getItemText (5), "High Dynamic 15dB");
    EXPECT_EQ (psr.getItemId (5), 6);

    // A value written from outside selects no item (id 0). The nothing-selected text then names
    // the matching preset, or "Custom" when none matches: PSR 8.96 names "Competitive 9dB", but
    // 9.06 and 10 do not.
    const struct
    {
        int index;
        double value;
        const char* text;
    } texts[] = {
        { 3, -14.0, "Youtube" },
        { 3, -15.0, "Custom" },
        { 3, -23.0, "Broadcast EU" },
        { 7, 10.0, "Custom" },
        { 7, 8.96, "Competitive 9dB" },
        { 7, 9.06, "Custom" },
    };
    for (const auto& t : texts)
    {
        change ("Loudness", t.index, t.value);
        auto& menu = t.index == 3 ? target : psr;
        EXPECT_EQ (menu.getSelectedId(), 0) << t.value;
        EXPECT_EQ (menu.getTextWhenNothingSelected(), t.text) << t.value;
    }

    // "Tidal" at a target of -10: the value, the graph's target line and the meters' thresholds at once.
    change ("Loudness", 3, -10.0);
    // Integrated -13 is under -10 but over the -14 that Tidal writes, so the red read-out shows
    // the meters took the new threshold.
    loudness_pages_test::MeterValuesSnapshot a, b;
    a.set (&zanalysis::SLoudnessMeterValues::integrated, -13.0);
    target.setSelectedId (13, juce::sendNotificationSync);
    EXPECT_EQ (getParameter ("Loudness", 3), -14.0);
    EXPECT_EQ (graph().getTargetLoudness(), -14.0);
    meters().setLoudnessData (a.snapshot, b.snapshot);
    EXPECT_EQ (meters().getRowValue (0, 0).findColour (juce::Label::textColourId), juce::Colour (loudness_pages_test::overRed));
    // -14 is also Youtube's value in the table above, yet the flush keeps id 13 chosen rather than
    // falling back to the nothing-selected text.
    root().timerCallback (0);
    EXPECT_EQ (target.getSelectedId(), 13) << "stays chosen";
    EXPECT_EQ (page().getTargetBox().getPlainValue(), -14.0);

    page().getTargetBox().setNormalisedValue (0.5); // -15 typed into the box
    EXPECT_EQ (target.getSelectedId(), 0);
    EXPECT_EQ (target.getTextWhenNothingSelected(), "Custom");

    // Id 1, the first item, writes 0 to the target.
    target.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (getParameter ("Loudness", 3), 0.0) << "OFF";

    // PSR id 5, which is index 4, writes 12 to Loudness 7, and the box follows.
    psr.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (getParameter ("Loudness", 7), 12.0);
    EXPECT_EQ (page().getPsrBox().getPlainValue(), 12.0);
}

TEST_F (LoudnessPages, EachPageAndViewShowsItsOwnControls)
{
    auto& p = page();
    struct Shown
    {
        const char* what;
        juce::Component* component;
        bool dynamics, meters, history;
    };
    // The three flags give visibility on the dynamics page (tab 4), the meters view (tab 5, view
    // 0) and the history view (tab 5, view 1).
    const Shown table[] = {
        { "display", &p.getDisplay(), true, false, true },
        { "auto scale", &p.getAutoScaleButton(), true, false, true },
        { "scroll", &p.getScrollButton(), true, false, true },
        { "scroll box", &p.getScrollBox(), true, false, true },
        { "PSR label", &p.getPsrLabel(), true, false, false },
        { "PSR box", &p.getPsrBox(), true, false, false },
        { "PSR menu", &p.getPsrMenu(), true, false, false },
        { "filter group", &p.getFilterGroup(), true, false, false },
        { "view group", &p.getViewGroup(), false, true, true },
        { "I", &p.getIntegratedButton(), false, false, true },
        { "S", &p.getShortTermButton(), false, false, true },
        { "M", &p.getMomentaryButton(), false, false, true },
        { "target label", &p.getTargetLabel(), false, true, true },
        { "target box", &p.getTargetBox(), false, true, true },
        { "target menu", &p.getTargetMenu(), false, true, true },
        { "meter A", &meters().getMeter (0, 0), false, true, false },
        { "read-out A", &meters().getRowValue (0, 0), false, true, false },
    };
    const struct
    {
        int tab, view;
        const char* title;
        int titleWidth;
    } pages[] = {
        { 4, 0, "DYNAMICS", 320 },
        { 5, 0, "LOUDNESS", 250 },
        { 5, 1, "LOUDNESS", 250 },
    };
    for (const auto& pg : pages)
    {
        // The view is written silently and reaches the page with showTab's flush.
        setParameter ("Loudness", 0, pg.view);
        showTab (pg.tab);
        SCOPED_TRACE (testing::Message() << "tab " << pg.tab << " view " << pg.view);
        EXPECT_EQ (p.getTitle().getText(), pg.title);
        // The title keeps its place on both tabs; only its width differs, 320 for DYNAMICS and 250
        // for LOUDNESS.
        EXPECT_EQ (p.getTitle().getBounds(), juce::Rectangle<int> (260, 515, pg.titleWidth, 24));
        EXPECT_EQ (p.getDisplay().isDynamicsMode(), pg.tab == 4);
        for (const auto& s : table)
            EXPECT_EQ (s.component->isVisible(), pg.tab == 4 ? s.dynamics : pg.view == 0 ? s.meters
                                                                                         : s.history)
                << s.what;
    }
    // The dynamics legend strip comes and goes with the dynamics view.
    EXPECT_FALSE (graph().legendVisible);
    // The loop ends on tab 5, so the legend stays hidden until tab 4 returns; then it is 118 px
    // wide.
    change ("Global", 3, 4);
    EXPECT_TRUE (graph().legendVisible);
    EXPECT_EQ (graph().legendSize, 118);
}

TEST_F (LoudnessPages, SnapshotsGoWhereTheyAreUsed)
{
    zanalysis::SAnalysisGraphSnapshot a, b;
    // Both snapshots span 0 to 5 s, and only A carries an integrated value.
    a.loudness.viewInterval = b.loudness.viewInterval = { 0.0, 5.0 };
    a.loudness.values.integrated = { -20.0, true };

    // Meters view with the analysis transport off: only the meters.
    showTab (5);
    // With the transport off on the meters view, the graph's range keeps its end at 0 while the
    // read-out takes the value.
    page().setGraphData (a, b);
    EXPECT_EQ (graph().getTimeRange().end, 0.0);
    EXPECT_EQ (meters().getRowValue (0, 0).getText(), "-20.0");

    // Transport on: the graph is fed behind any page.
    for (const int tab : { 1, 4, 5 })
    {
        // Tab 1 shows neither loudness view, yet the graph still takes the data. Each pass uses
        // its own end, 6 + tab, so a range left from an earlier pass fails.
        showTab (tab, 1.0);
        a.loudness.viewInterval.end = b.loudness.viewInterval.end = 6.0 + tab;
        page().setGraphData (a, b);
        EXPECT_EQ (graph().getTimeRange().end, 6.0 + tab) << tab;
    }

    // The history view ignores meter data.
    change ("Loudness", 0, 1.0);
    auto& rms = meters().getRowValue (0, 6);
    const auto before = rms.getText();
    korvix::MeterSnapshot loud { 2 };
    // An RMS of 0.5 is 20·log10(0.5) ≈ -6.02 dB, which reads "-6.0" once view 0 is back.
    loud.setLastRms (0, 0.5f);
    page().setMeterData (0, loud);
    EXPECT_EQ (rms.getText(), before);
    change ("Loudness", 0, 0.0);
    page().setMeterData (0, loud);
    EXPECT_EQ (rms.getText(), "-6.0");

    // A selected: A's layer goes behind B's.
    change ("Global", 0, 0.0);
    EXPECT_TRUE (graph().isDrawOrderSwapped());
    change ("Global", 0, 1.0);
    EXPECT_FALSE (graph().isDrawOrderSwapped());
}

// The workspace asks the engines for one dynamics point per pixel of the plot the legend leaves,
// so the newest second of audio shows at the plot's right edge.
TEST_F (LoudnessPages, TheDynamicsHistoryFillsItsPlotToTheRightEdge)
{
    showTab (4);
    feed.run (12.0, -23.0); // a steady tone: a PSR near 0 once its first 3 s have passed
    feed.run (0.1, -8.0);   // a burst: about 12 dB for the next 3 s
    feed.run (0.9, -23.0);
    deliverThroughTimer();

    // The plot beside the legend is 762 px wide, and the dynamics history has one column per
    // pixel.
    const auto plot = graph().getAreas().plotA;
    const auto& dynamics = graph().getStreamA().dynamics;
    ASSERT_EQ (plot.getWidth(), 762);
    ASSERT_EQ (dynamics.getNumColumns(), plot.getWidth());
    EXPECT_GT (dynamics.getRow (0)[plot.getWidth() - 1].minimum, 8.0) << "the newest point holds the burst";

    // A's columns (a dark blue under its line) at 4.5 dB, between grid lines: in the last pixels
    // of the plot, and not where the steady tone was.
    juce::Image image;
    for (int paint = 0; paint < 6; ++paint) // past the fade-in of a newly shown page
        image = snapshot (graph());
    // The y of 4.5 dB on a 0 to 21 dB plot, counted from the bottom: plot.y + height·(1 − 4.5/21)
    // ≈ plot.y + 0.786·height.
    const float yProbe = (float) plot.getY() + (float) plot.getHeight() * (1.0f - 4.5f / 21.0f);
    // A pixel counts as A's column colour when its blue exceeds its red by more than 10.
    const auto isColumn = [] (juce::Colour c) { return c.getBlue() > c.getRed() + 10; };
    // 1.5 px inside the right edge is the newest column; the centre lies in the steady tone.
    EXPECT_TRUE (isColumn (probe (image, { (float) plot.getRight() - 1.5f, yProbe })));
    EXPECT_FALSE (isColumn (probe (image, { (float) plot.getCentreX(), yProbe })));
}

// A repaint of part of the dynamics page draws there what a whole paint draws: the columns, the
// target and the summary legend keep their places.
TEST_F (LoudnessPages, APartialRepaintOfTheDynamicsHistoryDrawsWhatAWholeOneDraws)
{
    showTab (4);
    feed.run (4.0, -23.0);
    feed.run (0.1, -8.0);
    feed.run (0.9, -23.0);
    deliverThroughTimer();
    // Past the fade-in and the ranges' glide: two whole paints in a row draw the same.
    int settling = 0;
    // The loop allows up to 400 tries, and settling stays under 400 only if a zero difference was
    // reached.
    while (pixelsDifferingInPartialPaint (graph(), graph().getLocalBounds()) != 0 && ++settling < 400) {}
    ASSERT_LT (settling, 400) << "the page kept moving";

    const auto& areas = graph().getAreas();
    const auto plot = areas.plotA;
    // The areas checked are the plot's right 120 px (the newest columns), its bottom 50 px, the
    // whole legend strip and the lower half of the strip.
    for (const auto area : { plot.withTrimmedLeft (plot.getWidth() - 120), plot.withTrimmedTop (plot.getHeight() - 50),
                             areas.legendStripA, areas.legendStripA.withTrimmedTop (areas.legendStripA.getHeight() / 2) })
        EXPECT_EQ (pixelsDifferingInPartialPaint (graph(), area), 0) << area.toString();
}

// The resolution changes with the page; the engines keep every value, so the histories collected
// on another page stay whole and in place.
TEST_F (LoudnessPages, AnotherHistoryResolutionKeepsWhatWasCollected)
{
    // With the analysis transport on, the loudness measurement runs on across pages while the host plays.
    transport.setPlaying (true);
    // The play head is set before the next block so that the block carries the playing state.
    processor().setPlayHead (&transport);
    showTab (1, 1.0);
    feed.run (0.1, -20.0);    // the host's play state reaches the model with a block
    model().updateAnalysis(); // and the analysis follows it
    ASSERT_TRUE (model().getAnalyzer().isActive());
    // Four seconds at -20 and then four at -30, so A's momentary history first drops below -25
    // about four seconds into the range.
    feed.run (4.0, -20.0);
    feed.run (4.0, -30.0);

    // The time at which A's momentary history first falls below -25 LUFS, and that column's length.
    const auto stepTime = [this] (double& columnLength) {
        const auto& history = graph().getStreamA().momentary;
        const auto range = graph().getTimeRange();
        // Column length is the visible span over the column count. The first column whose maximum
        // lies between -90 and -25 gives the step time, and -1 means no column qualified.
        columnLength = (range.end - range.start) / history.getNumColumns();
        for (int i = 0; i < history.getNumColumns(); ++i)
            if (history.getRow (0)[i].maximum > -90.0 && history.getRow (0)[i].maximum < -25.0)
                return range.start + i * columnLength;
        return -1.0;
    };

    showTab (5, 1.0);
    deliverThroughTimer();
    const auto loudnessRange = graph().getTimeRange();
    const auto& momentary = graph().getStreamA().momentary;
    ASSERT_EQ (momentary.getNumColumns(), 880);
    // A copy of the loudness page's 880 columns, compared after the round trip through the
    // dynamics page.
    const std::vector<zanalysis::SValueMinMax> onLoudnessPage (momentary.getRow (0), momentary.getRow (0) + 880);
    double wide = 0.0, narrow = 0.0;
    const double stepOnLoudnessPage = stepTime (wide);
    // 4.2 ± 0.5 s: the step follows the 0.1 s block and the four seconds at -20.
    EXPECT_NEAR (stepOnLoudnessPage, 4.2, 0.5) << "the history from the spectrum page is there";

    // The dynamics page shows 762 columns over the same time range.
    showTab (4, 1.0);
    deliverThroughTimer();
    EXPECT_EQ (graph().getStreamA().dynamics.getNumColumns(), 762);
    EXPECT_EQ (graph().getTimeRange().start, loudnessRange.start);
    EXPECT_EQ (graph().getTimeRange().end, loudnessRange.end);
    const double stepOnDynamicsPage = stepTime (narrow);
    // The tolerance is the wider of the two column lengths, since each page places the step only
    // to within one column.
    EXPECT_NEAR (stepOnDynamicsPage, stepOnLoudnessPage, std::max (wide, narrow)) << "the same step, at the same time";

    showTab (5, 1.0);
    deliverThroughTimer();
    ASSERT_EQ (momentary.getNumColumns(), 880);
    // Exact equality: the return must give back the very same minimum and maximum values.
    for (int i = 0; i < 880; ++i)
    {
        ASSERT_EQ (momentary.getRow (0)[i].minimum, onLoudnessPage[(size_t) i].minimum) << i;
        ASSERT_EQ (momentary.getRow (0)[i].maximum, onLoudnessPage[(size_t) i].maximum) << i;
    }
}

TEST_F (LoudnessPages, DeliveriesAllocateNothingOnceWarm)
{
    if (! korvix::test::AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocations are not counted in this build";

    // Two sizes of history, as a resize of the graph or a change of scroll window gives.
    zanalysis::SAnalysisGraphSnapshot small, large;
    for (auto* s : { &small, &large })
    {
        // 300 or 880 points per history, each filled with -20..-18.
        const int points = s == &small ? 300 : 880;
        auto& r = s->loudness;
        for (auto* h : { &r.momentaryHistory, &r.shortTermHistory, &r.integratedHistory, &r.dynamicsHistory })
        {
            h->setSize (1, points);
            h->fill ({ -20.0, -18.0 });
        }
        r.viewInterval = { 0.0, 10.0 };
    }
    auto& display = page().getDisplay();
    const auto deliverBoth = [&] (const zanalysis::SAnalysisGraphSnapshot& a, const zanalysis::SAnalysisGraphSnapshot& b) {
        display.setStreamData (0, a);
        display.setStreamData (1, b);
    };
    // One large delivery first sizes the buffers for 880 points. The alternating sizes that follow
    // must then reuse them, leaving the allocation count at 0.
    deliverBoth (large, large);
    korvix::test::AllocationCounter::start();
    for (int i = 0; i < 10; ++i)
    {
        deliverBoth (small, large);
        deliverBoth (large, small);
    }
    EXPECT_EQ (korvix::test::AllocationCounter::stop(), 0);
    // B got the small snapshot last, so its dynamics hold 300 columns.
    EXPECT_EQ (graph().getStreamB().dynamics.getNumColumns(), 300);
}

TEST_F (LoudnessPages, SnapshotsOfBothPagesAtEveryScale)
{
    change ("Loudness", 5, 1.0);
    change ("Loudness", 6, 1.0);
    const struct
    {
        int tab, view;
        const char* name;
    } views[] = {
        { 4, 1, "dynamics" },
        { 5, 0, "loudness-meters" },
        { 5, 1, "loudness-history" },
    };
    for (const auto& v : views)
    {
        setParameter ("Loudness", 0, v.view);
        showTab (v.tab);

        // Louder, quieter and silent stretches give every trace and the dynamics columns a shape.
        for (const double level : { -20.0, -14.0, -30.0 })
            feed.run (3.0, level);
        feed.run (1.0, loudnesstest::ToneFeed::silence);
        for (int i = 0; i < 4; ++i)
        {
            feed.run (0.1, -8.0);
            feed.run (0.9, -26.0);
        }
        deliverThroughTimer();
        root().timerCallback (0);
        for (int paint = 0; paint < 6; ++paint) // past the fade-in of a newly shown page
            snapshot (root());
        for (const auto& scale : uiScaleCases)
        {
            const auto image = snapshot (root(), scale.factor);
            writeSnapshot (image, juce::String ("loudness-page-") + v.name + "-" + scale.name);
            // The plot, or the "I" meter's bar, shows something other than the page's black.
            const juce::Point<float> inside = v.view == 0 && v.tab == 5 ? juce::Point<float> (287.0f + 366.0f, 455.0f)
                                                                        : juce::Point<float> (287.0f + 700.0f, 380.0f);
            // probe takes the scale factor, so the same logical point is checked at every scale.
            EXPECT_NE (probe (image, inside, scale.factor), juce::Colours::black) << v.name << " " << scale.name;
        }
    }
}
