// The analyzer pages on the real editor and model: the shared control row per page, the
// correlation views, plot types, draw order, the crossing corrections, the zoom lock, both menus,
// the overlay drags end to end, the display resolutions and the pages with real data at the four
// scales.

#include "gui/GuiHarness.h"
#include "gui/MenuAndSettingsHelpers.h"

#include "analysis/SAnalysisGraphSnapshot.h"
#include "common/EngineTestSupport.h"
#include "core/Korvidan.h"
#include "tools/host/HostTransport.h"
#include "ui/KorvidanAudioProcessorEditor.h"
#include "ui/WorkspaceController.h"
#include "ui/meters/AnalyzerController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace korvix::gui;

namespace analyzer_pages_test
{
// A mouse event as JUCE hands it to mouse listeners: of the component, with the buttons and
// whether it moved since the press.
juce::MouseEvent analyzerMouseEvent (juce::Component& component, juce::ModifierKeys mods, bool moved)
{
    const auto now = juce::Time::getCurrentTime();
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                             centre, now, 1, moved);
}

// Records what an overlay reports.
struct AnalyzerRegionRecorder : zanalysis::IsolationFilterOverlay::Listener
{
    void bandsChanged (zanalysis::IsolationFilterOverlay*, float low, float high) override { regions.push_back ({ low, high }); }
    void bandClicked (zanalysis::IsolationFilterOverlay*, int) override {}
    std::vector<std::pair<float, float>> regions;
};

// The editor's delegate with every write and factory restore recorded on the way.
class AnalyzerRecordingDelegate : public korvix::EditorDelegate
{
public:
    explicit AnalyzerRecordingDelegate (korvix::EditorDelegate& d) : inner (d) {}

    std::vector<std::string> getScopeNames() override { return inner.getScopeNames(); }
    korvix::ParameterScopeInfo getScopeInfo (std::string s) override { return inner.getScopeInfo (s); }
    float getValue (korvix::ParameterAddress a) override { return inner.getValue (a); }
    void setValue (korvix::ParameterAddress a, double v, korvix::ParameterListener* l) override
    {
        calls.push_back ("set " + a.scope + " " + std::to_string (a.index));
        inner.setValue (a, v, l);
    }
    void addListener (korvix::ParameterAddress a, korvix::ParameterListener* l) override { inner.addListener (a, l); }
    void removeListener (korvix::ParameterAddress a, korvix::ParameterListener* l) override { inner.removeListener (a, l); }
    void resetToDefault (korvix::ParameterAddress a) override { inner.resetToDefault (a); }
    void restoreFactoryDefault (korvix::ParameterAddress a) override
    {
        calls.push_back ("factory " + a.scope + " " + std::to_string (a.index));
        inner.restoreFactoryDefault (a);
    }
    korvix::ParameterSpec getSpec (korvix::ParameterAddress a) override { return inner.getSpec (a); }
    double* getValues (std::string s) override { return inner.getValues (s); }
    juce::TooltipWindow* setTooltipsEnabled (bool on) override { return inner.setTooltipsEnabled (on); }
    bool isOpenGLActive() override { return inner.isOpenGLActive(); }
    float getUIScaleFactor() override { return inner.getUIScaleFactor(); }
    korvix::DialogClient& getDialogs() override { return inner.getDialogs(); }
    const juce::Image& getImage (int id) override { return inner.getImage (id); }

    std::vector<std::string> calls;

private:
    korvix::EditorDelegate& inner;
};
} // namespace analyzer_pages_test

using namespace analyzer_pages_test;

class AnalyzerPages : public EditorFixture
{
protected:
    enum
    {
        plotType = 9,
        correlationMode = 30,
        frequencyZoomLow = 34,
        frequencyZoomHigh = 35,
        decibelZoom = 36,
        decibelZoomLow = 37,
        decibelZoomHigh = 38,
        filterZoomLock = 40,
        filterSwitch = 41,
        filterMode = 42,
        filterLow = 44,
        filterHigh = 45
    };

    static korvix::ParameterAddress analysisAt (int index) { return { "Analysis", index }; }
    static korvix::ParameterAddress preferenceAt (int index) { return { "Preferences", index }; }

    AnalyzerPages()
    {
        // The editor is built on the fixture's processor and then flushed once, so every test
        // starts with the editor having already taken in the model's current state.
        editor = std::make_unique<KorvidanAudioProcessorEditor> (processor());
        flush();
    }

    ~AnalyzerPages() override
    {
        // Clears the process-wide modifier state before the editor goes, so no button stays held
        // for the next test in the same process.
        juce::ModifierKeys::currentModifiers = {};
        // The editor is destroyed before the defaults are restored, so it never hears the restores
        // below.
        editor.reset();
        // The user defaults live in the settings file, shared by every test of the process.
        for (int i = 29; i <= 40; ++i)
            model().getParameterManager().restoreFactoryDefault (preferenceAt (i));
        // Delivers the restores' queued notifications now, while this fixture's model still
        // exists, rather than letting them reach a later test.
        model().getParameterManager().flushPendingNotifications();
    }

    KorvidanAudioProcessorEditorComponent& root() { return editor->getContent(); }
    korvix::WorkspaceController& workspace() { return root().getWorkspaceController(); }
    korvix::AnalyzerController& analyzer() { return workspace().getAnalyzer(); }
    // Calls the root's timer callback directly instead of waiting for its timer, so a model change
    // reaches the editor at a fixed point in each test.
    void flush() { root().timerCallback (0); }

    // A model change, heard by the editor at its next flush.
    void change (const std::string& scope, int index, double value)
    {
        // Written through the fixture, not through the editor, so the editor only hears of it when
        // flush runs.
        setParameter (scope, index, value);
        flush();
    }
    // The tab number is Global parameter 3; the first test's table shows tab 1 gives page 0
    // (spectrum), tab 3 gives page 1 (stereo image) and tab 2 gives page 2 (correlation).
    void showTab (int tab) { change ("Global", 3, tab); }
    // A change made in the editor (change source 1): its listeners hear of it at once.
    void edit (int index, double value) { root().setValue (analysisAt (index), value, nullptr); }
    // Reads the model's stored value, not what any control shows.
    double analysis (int index) { return getParameter ("Analysis", index); }

    // Declaration order matters here: the members are built in this order and destroyed in
    // reverse, so the service exists before the editor and outlives it.
    FakeDialogService dialogs; // before the editor, whose dialog client takes the current service
    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
};

TEST_F (AnalyzerPages, EachPageBindsTheSharedRowToItsOwnParameters)
{
    // One row per page: the tab that shows it, the controller's page index, the expected texts,
    // and the Analysis indices of its three switches, its three ballistics boxes and its plot
    // type.
    struct Page
    {
        int tab, page;
        const char* title;
        const char* switch1;
        const char* switch1Tip;
        int switches[3], boxes[3], plotType;
    };
    const Page pages[] = {
        { 1, 0, "SPECTRUM", "Peak", "Toggle to display Peak measurements.", { 12, 14, 16 }, { 13, 15, 17 }, 56 },
        { 3, 1, "STEREO IMAGE", "Range", "Toggle to display Range measurements.", { 18, 20, 22 }, { 19, 21, 23 }, 58 },
        { 2, 2, "CORRELATION", "Range", "Toggle to display Range measurements.", { 24, 26, 28 }, { 25, 27, 29 }, 57 },
    };
    auto& a = analyzer();
    // Indexed by page number, so displays[p.page] is the one display that should be visible.
    juce::Component* displays[] = { &a.getSpectrumDisplay(), &a.getStereoImageDisplay(), &a.getCorrelationDisplay() };
    for (const auto& p : pages)
    {
        SCOPED_TRACE (p.title);
        showTab (p.tab);
        EXPECT_EQ (a.getPage(), p.page);
        EXPECT_EQ (a.getTitle().getText(), p.title);
        EXPECT_EQ (a.getSwitch (0).getButtonText(), p.switch1);
        EXPECT_EQ (a.getSwitch (0).getTooltip(), p.switch1Tip);
        EXPECT_EQ (a.getBox (2).getTooltip(), "Edit the ballistics for Average. Right-click to save and restore default settings.");
        // A click writes the switch's own parameter of this page.
        for (int i = 0; i < 3; ++i)
        {
            // Each switch is clicked twice: the first click must invert the stored value, and the
            // second puts it back, so later pages and tests see the original state.
            const double before = analysis (p.switches[i]);
            a.getSwitch (i).triggerClick();
            pump (20);
            EXPECT_EQ (analysis (p.switches[i]), before == 0.0 ? 1.0 : 0.0) << "switch " << i + 1;
            a.getSwitch (i).triggerClick();
            pump (20);
            // The boxes are checked by their binding's address, which shows the shared row is
            // rebound to this page's parameters on each tab change.
            EXPECT_EQ (a.getBox (i).getBinding().getAddress(), analysisAt (p.boxes[i])) << "box " << i + 1;
            EXPECT_TRUE (a.getSwitch (i).isVisible() && a.getBox (i).isVisible());
        }
        EXPECT_EQ (a.getPlotTypeBox().getBinding().getAddress(), analysisAt (p.plotType));
        for (int d = 0; d < 3; ++d)
            EXPECT_EQ (displays[d]->isVisible(), d == p.page) << "display " << d;
        // The decibel zoom controls belong to the spectrum page only.
        for (juce::Component* c : std::initializer_list<juce::Component*> { &a.getDecibelZoomSwitch(), &a.getDecibelZoomLowBox(),
                                                                            &a.getDecibelZoomHighBox() })
            EXPECT_EQ (c->isVisible(), p.page == 0);
        EXPECT_EQ (a.getCorrelationModeGroup().isVisible(), p.page == 2);
        // The scroll controls stay hidden on every page here because the correlation view is still
        // the ballistics view, not the history view.
        EXPECT_FALSE (a.getScrollSwitch().isVisible() || a.getScrollTimeBox().isVisible());
        EXPECT_TRUE (a.getFrequencyZoomSwitch().isVisible() && a.getTitle().isVisible() && a.getPlotTypeBox().isVisible());
        // The title's first drawn column stands clear of the advanced-settings gear's icon.
        const auto titleImage = snapshot (a.getTitle());
        int firstColumn = titleImage.getWidth();
        // Scans columns from left to right; the outer condition stops at the first column that has
        // any pixel with alpha above 40, and firstColumn stays at the width if none is found.
        for (int x = 0; x < titleImage.getWidth() && firstColumn == titleImage.getWidth(); ++x)
            for (int y = 0; y < titleImage.getHeight(); ++y)
                if (titleImage.getPixelAt (x, y).getAlpha() > 40)
                    firstColumn = x;
        const auto& gear = workspace().getAdvancedSettingsButton();
        // The title's leftmost drawn column must lie at least 2 px to the right of the gear icon's
        // right edge.
        EXPECT_GE (287.0f + (float) (a.getTitle().getX() + firstColumn), (float) gear.getX() + gear.iconBounds.getRight() + 2.0f);
    }

    // Another page number hides every page part.
    for (const int other : { 3, -1 })
    {
        // Page 3 and page -1 lie outside the three pages, and both must leave every display and
        // page-specific control hidden.
        a.setPage (other);
        for (juce::Component* c : displays)
            EXPECT_FALSE (c->isVisible());
        EXPECT_FALSE (a.getDecibelZoomSwitch().isVisible() || a.getCorrelationModeGroup().isVisible()
                      || a.getScrollSwitch().isVisible());
    }
}

TEST_F (AnalyzerPages, TheCorrelationHistoryViewReplacesTheBallisticsAndOutlastsAVisitElsewhere)
{
    auto& a = analyzer();
    showTab (2);
    // Button 1 of the mode group picks the history view; the click writes correlationMode through
    // the group's binding.
    a.getCorrelationModeGroup().getButton (1)->triggerClick();
    pump (20);
    // Going from correlation to spectrum and back checks that the history view survives the visit
    // and is shown again on return.
    for (const int tab : { 2, 1, 2 })
    {
        SCOPED_TRACE (tab);
        showTab (tab);
        const bool history = tab == 2;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (a.getSwitch (i).isVisible() && a.getBox (i).isVisible(), ! history);
        EXPECT_EQ (a.getScrollSwitch().isVisible(), history);
        EXPECT_EQ (a.getScrollTimeBox().isVisible(), history);
        EXPECT_EQ (a.getCorrelationDisplay().getGraph().isHistoryMode(), history);
    }
    EXPECT_EQ (analysis (correlationMode), 1.0);

    // Button 0 returns to the ballistics view, which must turn the graph's history mode off and
    // bring the switches back.
    a.getCorrelationModeGroup().getButton (0)->triggerClick();
    pump (20);
    EXPECT_FALSE (a.getCorrelationDisplay().getGraph().isHistoryMode());
    EXPECT_TRUE (a.getSwitch (0).isVisible());
    EXPECT_FALSE (a.getScrollSwitch().isVisible());
}

TEST_F (AnalyzerPages, AStoredHistoryModeOpensTheCorrelationPageInItsHistoryView)
{
    // The editor is destroyed first, so both values are stored while no editor is listening, and
    // the new editor must take them up as it is built.
    editor.reset();
    setParameter ("Analysis", correlationMode, 1.0);
    setParameter ("Global", 3, 2.0);
    editor = std::make_unique<KorvidanAudioProcessorEditor> (processor());
    flush();
    auto& a = analyzer();
    // The controller's correlation view follows the stored correlationMode of 1.
    EXPECT_EQ (a.getCorrelationView(), 1);
    EXPECT_TRUE (a.getCorrelationModeGroup().getButton (1)->getToggleState());
    EXPECT_TRUE (a.getCorrelationDisplay().getGraph().isHistoryMode());
    EXPECT_TRUE (a.getScrollSwitch().isVisible());
    EXPECT_FALSE (a.getSwitch (0).isVisible());

    // The spectrum page shows its own controls meanwhile.
    showTab (1);
    EXPECT_TRUE (a.getSwitch (0).isVisible());
    EXPECT_FALSE (a.getScrollSwitch().isVisible());
}

TEST_F (AnalyzerPages, ThePlotTypeOfTheShownPageAloneReachesTheAnalysis)
{
    showTab (3);
    auto& box = analyzer().getPlotTypeBox();
    // Id 2 is the second item, so the stored value is 1; the write goes to the stereo image's own
    // plot type (58) and also to the shared plotType.
    box.setSelectedId (2, juce::sendNotificationSync); // "Octave"
    EXPECT_EQ (analysis (58), 1.0);
    EXPECT_EQ (analysis (plotType), 1.0);

    // This writes the spectrum's own plot type while the stereo image page is showing, so the
    // shared value must stay at the stereo image's 1.
    change ("Analysis", 56, 3.0);
    EXPECT_EQ (analysis (plotType), 1.0) << "the spectrum's plot type while the stereo image shows";

    // Showing the spectrum copies its stored 3 into the shared plotType, and the box text follows.
    showTab (1);
    EXPECT_EQ (analysis (plotType), 3.0);
    EXPECT_EQ (box.getText(), "Critical");
}

TEST_F (AnalyzerPages, TheABSwitchPutsTheMonitoredStreamInFront)
{
    auto& a = analyzer();
    // Global 0 is the A/B switch: 0 swaps the draw order on all three graphs and 1 does not; the
    // third step repeats 0 to show the swap comes back.
    for (const auto& [ab, swapped] : { std::pair { 0.0, true }, std::pair { 1.0, false }, std::pair { 0.0, true } })
    {
        change ("Global", 0, ab);
        EXPECT_EQ (a.getSpectrumDisplay().getGraph().isDrawOrderSwapped(), swapped) << ab;
        EXPECT_EQ (a.getStereoImageDisplay().getGraph().isDrawOrderSwapped(), swapped) << ab;
        EXPECT_EQ (a.getCorrelationDisplay().getGraph().isDrawOrderSwapped(), swapped) << ab;
    }
}

TEST_F (AnalyzerPages, CrossingPairsArePulledApartAtTheNextFlushAndTheDisplaysWaitForIt)
{
    auto& a = analyzer();
    auto& spectrum = a.getSpectrumDisplay().getGraph();
    // The filter switch is turned on so the isolation bands follow the filter edges.
    change ("Analysis", filterSwitch, 1.0);
    struct Case
    {
        const char* what;
        int partner;
        double partnerValue;
        int edited;
        double value, corrected;
        // Null for the frequency zoom pairs, which have no display value checked here.
        std::function<double()> shown; // what the displays use of the edited value
    };
    // Each correction puts the edited value one unit from its partner on the correct side: a dB
    // low of 10 against a high of 0 becomes -1, a filter low of 5000 against a high of 1000
    // becomes 999, and a filter high of 40 against a low of 500 becomes 501.
    const Case cases[] = {
        { "dB low above high", decibelZoomHigh, 0.0, decibelZoomLow, 10.0, -1.0, [&] { return spectrum.getCurveRange().low; } },
        { "dB high below low", decibelZoomLow, -20.0, decibelZoomHigh, -30.0, -19.0, [&] { return spectrum.getCurveRange().high; } },
        { "filter low at high", filterHigh, 1000.0, filterLow, 1000.0, 999.0, [&] { return (double) a.getIsolationBands().getLow(); } },
        { "filter low above high", filterHigh, 1000.0, filterLow, 5000.0, 999.0, [&] { return (double) a.getIsolationBands().getLow(); } },
        { "filter high at low", filterLow, 500.0, filterHigh, 500.0, 501.0, [&] { return (double) a.getIsolationBands().getHigh(); } },
        { "filter high below low", filterLow, 500.0, filterHigh, 40.0, 501.0, [&] { return (double) a.getIsolationBands().getHigh(); } },
        { "zoom low at high", frequencyZoomHigh, 2000.0, frequencyZoomLow, 2000.0, 1999.0, nullptr },
        { "zoom high below low", frequencyZoomLow, 300.0, frequencyZoomHigh, 100.0, 301.0, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every pair back to its whole range, then the partner moved.
        for (const auto& [index, value] : { std::pair { decibelZoomLow, -100.0 }, { decibelZoomHigh, 36.0 }, { filterLow, 10.0 }, { filterHigh, 22050.0 }, { frequencyZoomLow, 10.0 }, { frequencyZoomHigh, 22050.0 } })
            change ("Analysis", index, value);
        change ("Analysis", c.partner, c.partnerValue);
        const double shownBefore = c.shown ? c.shown() : 0.0;

        // Made through the editor, so its own listeners hear the crossing value straight away.
        edit (c.edited, c.value);
        if (c.shown)
            EXPECT_EQ (c.shown(), shownBefore) << "applied before the correction came back";
        // The correction is made at this flush; the partner must keep the value it was given.
        flush();
        EXPECT_NEAR (analysis (c.edited), c.corrected, 1e-3);
        EXPECT_NEAR (analysis (c.partner), c.partnerValue, 1e-3);
        if (c.shown)
            EXPECT_NEAR (c.shown(), c.corrected, 1e-3);
    }

    // Editing either decibel box switches the zoom on.
    for (auto* box : { &a.getDecibelZoomLowBox(), &a.getDecibelZoomHighBox() })
    {
        change ("Analysis", decibelZoom, 0.0);
        // Moving either box to the middle of its range must switch decibelZoom from 0 back to 1.
        box->setNormalisedValue (0.5);
        EXPECT_EQ (analysis (decibelZoom), 1.0);
    }
}

TEST_F (AnalyzerPages, TheZoomLockGreysTheZoomBoxesAndTheirEditsMoveTheFilterEdges)
{
    auto& a = analyzer();
    change ("Analysis", filterLow, 100.0);
    change ("Analysis", filterHigh, 8000.0);
    for (const bool locked : { true, false })
    {
        SCOPED_TRACE (locked);
        change ("Analysis", filterZoomLock, locked ? 1.0 : 0.0);
        for (auto* box : { &a.getFrequencyZoomLowBox(), &a.getFrequencyZoomHighBox() })
        {
            // A locked box is disabled and also stops intercepting mouse clicks; both flags start
            // true, so a call that leaves them unset cannot pass for locked.
            EXPECT_EQ (box->isEnabled(), ! locked);
            bool interceptsChildren = true, intercepts = true;
            box->getInterceptsMouseClicks (intercepts, interceptsChildren);
            EXPECT_EQ (intercepts, ! locked);
        }
        // The box values are set through each binding's own normalised mapping of 200 Hz and 4000
        // Hz, so the 0.5 tolerance below only has to cover the round trip.
        a.getFrequencyZoomLowBox().setNormalisedValue (a.getFrequencyZoomLowBox().getBinding().toNormalised (200.0));
        a.getFrequencyZoomHighBox().setNormalisedValue (a.getFrequencyZoomHighBox().getBinding().toNormalised (4000.0));
        flush();
        // Locked, the zoom edits move the filter edges to 200 and 4000; unlocked, the edges stay
        // at 100 and 8000.
        EXPECT_NEAR (analysis (filterLow), locked ? 200.0 : 100.0, 0.5);
        EXPECT_NEAR (analysis (filterHigh), locked ? 4000.0 : 8000.0, 0.5);
        // The edges are put back before the next pass, so the unlocked pass starts from the same
        // 100 and 8000.
        change ("Analysis", filterLow, 100.0);
        change ("Analysis", filterHigh, 8000.0);
    }

    // Greyed: the disabled box draws its text grey, not in the text colour.
    change ("Analysis", filterZoomLock, 1.0);
    const auto image = snapshot (a.getFrequencyZoomLowBox());
    // The locked box's text is drawn grey, and none of it is in the normal text colour.
    EXPECT_TRUE (areaContains (image, a.getFrequencyZoomLowBox().getLocalBounds().toFloat(), juce::Colour (0xFF808080), 1.0f, 30));
    EXPECT_FALSE (areaContains (image, a.getFrequencyZoomLowBox().getLocalBounds().toFloat(), juce::Colour (0xFFAEB7CA), 1.0f, 8));
}

TEST_F (AnalyzerPages, BallisticsMenusSaveRestoreAndResetThePagesThreeValues)
{
    auto& a = analyzer();
    showTab (3);
    // The stereo image page's three ballistics parameters and the Preferences indices that hold
    // their user defaults, in box order.
    const int parameters[] = { 19, 21, 23 }, mirrors[] = { 35, 36, 37 };
    const char* const keys[] = { "Pan Peak Decay", "Pan Hold Time", "Pan Average Time" };
    const double chosen[] = { 50.0, 3.0, 4000.0 };

    // Only boxes 1 to 3 ask for a menu.
    for (auto* box : { &a.getFrequencyZoomLowBox(), &a.getFrequencyZoomHighBox(), &a.getScrollTimeBox() })
        box->mouseDown (mouseEventAt (*box, juce::ModifierKeys::rightButtonModifier));
    ASSERT_TRUE (dialogs.entries.empty());
    auto openMenu = [&] (int box) {
        a.getBox (box).mouseDown (mouseEventAt (a.getBox (box), juce::ModifierKeys::rightButtonModifier));
        // Returns the index of the menu just requested, for use with dialogs.answer.
        return dialogs.entries.size() - 1;
    };

    for (int i = 0; i < 3; ++i)
        change ("Analysis", parameters[i], chosen[i]);
    // All three ballistics boxes open the same page menu, so box 1 is used here and boxes 0 and 2
    // are used below.
    auto menu = openMenu (1);
    ASSERT_EQ (dialogs.entries.size(), 1u);
    EXPECT_EQ (menuItemTexts (dialogs.entries[menu].request.menu),
               (std::vector<std::string> { "1 Save Stereo Image Ballistics As Default", "2 Restore Stereo Image Ballistics Defaults",
                                           "3 Restore Stereo Image Ballistics Factory Defaults" }));
    // Item 1 saves the current values into the Preferences mirrors and into the settings file
    // under the page's keys.
    dialogs.answer (menu, 1);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (getParameter ("Preferences", mirrors[i]), chosen[i]) << keys[i];
        EXPECT_EQ (settingsFileValue (keys[i]), chosen[i]) << keys[i];
    }

    // A dismissed menu changes nothing; restoring brings the saved values back.
    for (int i = 0; i < 3; ++i)
        change ("Analysis", parameters[i], chosen[i] / 2.0);
    // Answering 0 dismisses the menu, so the halved values must stay in place.
    dialogs.answer (openMenu (0), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (analysis (parameters[i]), chosen[i] / 2.0);
    // Item 2 restores the saved user defaults into the page's parameters.
    dialogs.answer (openMenu (2), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (analysis (parameters[i]), chosen[i]);

    // Item 3 restores the factory values to both the parameters and their Preferences mirrors.
    dialogs.answer (openMenu (0), 3);
    const double factory[] = { 36.0, 1.0, 1000.0 };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (analysis (parameters[i]), factory[i]);
        EXPECT_EQ (getParameter ("Preferences", mirrors[i]), factory[i]);
    }
}

TEST_F (AnalyzerPages, ThePlotTypeMenuOpensOnlyForAStillRightClickOnTheBox)
{
    auto& a = analyzer();
    auto& box = a.getPlotTypeBox();
    // The box must have at least one child, the part that actually receives clicks.
    ASSERT_GT (box.getNumChildComponents(), 0);
    auto& child = *box.getChildComponent (0);
    juce::Component grandchild;
    // Added with addChildComponent, so the grandchild stays hidden; it is only used as an event
    // source one level deeper.
    child.addChildComponent (grandchild);
    const auto right = juce::ModifierKeys::rightButtonModifier, left = juce::ModifierKeys::leftButtonModifier;
    // Only a still right-button release on the box or on its direct child opens the menu; a deeper
    // component, a drag, the left button or another control does not.
    const struct
    {
        const char* what;
        juce::Component* target;
        juce::ModifierKeys mods;
        bool moved, opens;
    } cases[] = {
        { "right on the box", &box, right, false, true },
        { "right on its child", &child, right, false, true },
        { "right on a grandchild", &grandchild, right, false, false },
        { "right after a drag", &box, right, true, false },
        { "left on the box", &box, left, false, false },
        { "right on switch 1", &a.getSwitch (0), right, false, false },
    };
    for (const auto& c : cases)
    {
        const auto before = dialogs.entries.size();
        // The event is given to the controller itself, with the target as the event's component,
        // so the controller decides by the source of the event.
        a.mouseUp (analyzerMouseEvent (*c.target, c.mods, c.moved));
        EXPECT_EQ (dialogs.entries.size() - before, c.opens ? 1u : 0u) << c.what;
    }
    // Removed before the local grandchild is destroyed, since the box's child outlives it.
    child.removeChildComponent (&grandchild);

    // On the correlation page with "Octave" chosen.
    showTab (2);
    // Analysis 57 is the correlation page's own plot type; 1 is the item shown as "Octave".
    change ("Analysis", 57, 1.0);
    a.mouseUp (analyzerMouseEvent (box, right, false));
    const auto menu = dialogs.entries.size() - 1;
    EXPECT_EQ (menuItemTexts (dialogs.entries[menu].request.menu),
               (std::vector<std::string> { "1 Save 'Octave' as User Default for 'Correletaion' analysis page", "-",
                                           "2 Restore Factory Default for 'Correletaion' analysis page",
                                           "3 Restore Factory Defaults for All analysis pages" }));
    // Dismissed: nothing is saved, so the correlation page's user default in Preferences 39 stays
    // 0.
    dialogs.answer (menu, 0);
    EXPECT_EQ (getParameter ("Preferences", 39), 0.0) << "dismissed";
    a.mouseUp (analyzerMouseEvent (box, right, false));
    // Item 1 saves the current "Octave" value both as the page's preference and in the settings
    // file.
    dialogs.answer (dialogs.entries.size() - 1, 1);
    EXPECT_EQ (getParameter ("Preferences", 39), 1.0);
    EXPECT_EQ (settingsFileValue ("Plot Type Correlation"), 1.0);

    // Item 2 for page 2 restores that page's factory default, which clears both the preference and
    // the page's own plot type.
    a.handlePlotTypeMenuResult (2, 1, 2);
    EXPECT_EQ (getParameter ("Preferences", 39), 0.0);
    EXPECT_EQ (analysis (57), 0.0);

    for (const int index : { 56, 57, 58 })
        change ("Analysis", index, 4.0);
    // Item 3 resets the plot types of all three pages, whatever page the menu was opened from.
    a.handlePlotTypeMenuResult (2, 4, 3);
    for (const int index : { 56, 57, 58 })
        EXPECT_EQ (analysis (index), 0.0) << index;
}

// The order in which the menu items write, through a second controller on the editor's
// delegate with every call recorded.
TEST_F (AnalyzerPages, MenuItemsWriteInTheirOrder)
{
    // Wraps the root, which is the editor's delegate, so every write made by the controller below
    // is recorded in order before being passed on.
    AnalyzerRecordingDelegate recorder (root());
    juce::Component parent;
    // A second controller on an unshown parent, built on the recorder, so its writes can be
    // watched without the editor's own controller taking part.
    korvix::AnalyzerController own (&recorder, &parent, &model());
    // Ballistics item 1 writes the mirrors and item 2 writes the parameters; item 3 restores the
    // factory parameters first and then their mirrors. On the plot menu each page restores its
    // preference before its parameter, and "all pages" goes in page order: 38/56, 40/58, 39/57.
    const struct
    {
        bool plotMenu;
        int page, item;
        std::vector<std::string> calls;
    } cases[] = {
        { false, 1, 1, { "set Preferences 35", "set Preferences 36", "set Preferences 37" } },
        { false, 1, 2, { "set Analysis 19", "set Analysis 21", "set Analysis 23" } },
        { false, 0, 3, { "factory Analysis 13", "factory Analysis 15", "factory Analysis 17", "factory Preferences 29", "factory Preferences 30", "factory Preferences 31" } },
        { true, 0, 2, { "factory Preferences 38", "factory Analysis 56" } },
        { true, 2, 3, { "factory Preferences 38", "factory Analysis 56", "factory Preferences 40", "factory Analysis 58", "factory Preferences 39", "factory Analysis 57" } },
    };
    for (const auto& c : cases)
    {
        recorder.calls.clear();
        if (c.plotMenu)
            own.handlePlotTypeMenuResult (c.page, 0, c.item);
        else
            own.handleBallisticsMenuResult (c.page, c.item);
        EXPECT_EQ (recorder.calls, c.calls) << c.page << "/" << c.item;
    }
}

TEST_F (AnalyzerPages, AFastBandDragUpwardsEndsWhereTheOverlaySaidOnBothOrientations)
{
    for (const int tab : { 1, 3 })
    {
        SCOPED_TRACE (tab);
        showTab (tab);
        // The filter is switched on with mode 1 and a narrow band from 10 to 60 Hz, close to the
        // bottom of the range.
        change ("Analysis", filterSwitch, 1.0);
        change ("Analysis", filterMode, 1.0);
        change ("Analysis", filterLow, 10.0);
        change ("Analysis", filterHigh, 60.0);
        // Both graphs are used through their common base type, so one drag routine serves each
        // orientation.
        zanalysis::CAnalysisGraph& graph = tab == 1 ? (zanalysis::CAnalysisGraph&) analyzer().getSpectrumDisplay().getGraph()
                                                    : analyzer().getStereoImageDisplay().getGraph();
        auto& overlay = *graph.getFirstIsolationOverlay();
        ASSERT_EQ (overlay.getEdge (0).frequency, 10.0f);
        ASSERT_EQ (overlay.getEdge (1).frequency, 60.0f);

        // Inside the band's visible part, clear of the upper edge's grab zone; moved 8.64 octaves
        // in one drag event.
        const auto range = overlay.getFrequencyRange();
        const double length = overlay.isVertical() ? overlay.getHeight() : overlay.getWidth();
        // Converts 8.64 octaves into pixels along the overlay; for example a range of 11 octaves
        // over 880 px gives 8.64 * 880 / 11, about 691 px.
        const double pixels = 8.64 * length / std::log2 (range.getEnd() / range.getStart());
        // Half the upper edge's fraction places the press between the start of the range and the
        // upper edge, away from that edge's grab zone.
        const double fraction = overlay.frequencyToFraction (60.0) / 2.0;
        // On a vertical overlay the fraction is measured from the bottom, so y is (1 - fraction) *
        // length.
        const juce::Point<float> from = overlay.isVertical()
                                            ? juce::Point<float> (overlay.getWidth() / 2.0f, (float) ((1.0 - fraction) * length))
                                            : juce::Point<float> ((float) (fraction * length), overlay.getHeight() / 2.0f);
        // Upward on a vertical overlay is negative y; on a horizontal overlay the same move is to
        // the right.
        const auto to = overlay.isVertical() ? from.translated (0.0f, (float) -pixels) : from.translated ((float) pixels, 0.0f);

        AnalyzerRegionRecorder reported;
        overlay.addListener (&reported);
        // Every event keeps the press position as its mouse-down position, as a single drag
        // gesture would.
        const auto event = [&overlay, from] (juce::Point<float> at, juce::ModifierKeys mods, bool moved) {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &overlay, &overlay,
                                     now, from, now, 1, moved);
        };
        // A move comes first, so the band is hovered before the press, as it would be with a real
        // mouse.
        overlay.mouseMove (event (from, {}, false));
        ASSERT_TRUE (overlay.getBand (1).hovered);
        overlay.mouseDown (event (from, juce::ModifierKeys::leftButtonModifier, false));
        // The whole distance is covered in a single drag event, which is the fast case under test.
        overlay.mouseDrag (event (to, juce::ModifierKeys::leftButtonModifier, true));
        overlay.mouseUp (event (to, {}, true));
        // Removed before the local recorder goes out of scope.
        overlay.removeListener (&reported);
        flush();

        ASSERT_FALSE (reported.regions.empty());
        const auto [low, high] = reported.regions.back();
        // 10 * 2^8.64 is about 3989 Hz; the upper edge would reach about 60 * 399, which is above
        // 22050, so it is clamped at 22050 while the lower edge still moves the full distance.
        EXPECT_NEAR (low, 10.0 * std::exp2 (8.64), 10.0);
        EXPECT_EQ (high, 22050.0f);
        // The stored filter edges and the overlay's own edge must end at what the overlay last
        // reported.
        EXPECT_NEAR (analysis (filterLow), low, 0.5);
        EXPECT_EQ (analysis (filterHigh), 22050.0);
        EXPECT_NEAR (overlay.getEdge (0).frequency, low, 0.5f);
    }
}

TEST_F (AnalyzerPages, TheAnalysisComputesAtTheSpectrumWidthAndTheStereoImageHeight)
{
    auto& settings = model().getAnalyzer().getSettings();
    // Built: the spectrum graph's plot width and the stereo image graph's plot height at 912 x 400.
    settings.graphWidth = settings.graphHeight = 1;
    {
        juce::Component parent;
        // Building a controller is enough to write both values; it is destroyed when the inner
        // scope ends.
        korvix::AnalyzerController own (&root(), &parent, &model());
    }
    EXPECT_EQ (settings.graphWidth, 880);
    EXPECT_EQ (settings.graphHeight, 350);

    // A tab click sets both again from the same two graphs, whatever page it shows.
    for (const int tab : { 1, 2, 3, 0 })
    {
        settings.graphWidth = settings.graphHeight = 1;
        showTab (tab);
        EXPECT_EQ (settings.graphWidth, 880) << tab;
        EXPECT_EQ (settings.graphHeight, 350) << tab;
    }
}

// Stream A the host's input (100 Hz left and out of phase on the right, 1 kHz left of centre,
// 6 kHz right of centre, over independent noise on each side), stream B a reference file in
// LATCH while the host plays (220 Hz in the centre, 3 kHz on the left alone, correlated noise);
// each page delivered the engines' snapshots through the workspace.
TEST_F (AnalyzerPages, EachPageWithRealDataAtEveryScale)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    // Deterministic noise in -1..1 taken from the fractional part of a scaled sine, so each
    // channel and frame always gives the same sample.
    const auto noiseAt = [] (int channel, int64_t frame) {
        const double x = std::sin ((double) frame * 12.9898 + channel * 78.233) * 43758.5453;
        return (float) (2.0 * (x - std::floor (x)) - 1.0);
    };
    TempFolder temp;
    const auto reference = temp.folder.getChildFile ("analyzer-reference.wav");
    // Eight seconds of 24-bit stereo: a centred 220 Hz tone, a 3 kHz tone only on channel 0, and
    // the same noise on both channels, so the noise is correlated.
    ASSERT_TRUE (WavFixtures::write (reference, 2, rate, (int) (8 * rate), 24, [&] (int channel, int i) {
        const double t = i / rate;
        return (float) (0.3 * std::sin (2.0 * M_PI * 220.0 * t) + (channel == 0 ? 0.15 * std::sin (2.0 * M_PI * 3000.0 * t) : 0.0)
                        + 0.04 * noiseAt (0, i));
    }));

    korvix::host::HostTransport transport;
    transport.setSampleRate (rate);
    processor().setPlayHead (&transport);
    // Loads the reference into slot 0 (0 is success here), then waits until the sample manager
    // reports info for that slot.
    ASSERT_EQ (model().getSampleManager().loadSample (0, reference.getFullPathName()), 0);
    ASSERT_TRUE (pumpUntil ([&] { return model().getSampleManager().getSampleInfo (0) != nullptr; }));

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int64_t frame = 0;
    // The frame counter persists across calls, so the signals continue without a break from one
    // run to the next.
    const auto run = [&] (double seconds) {
        auto& diskWorker = model().getDiskTaskManager().getWorkerA();
        for (int done = 0; done < (int) (seconds * rate); done += block)
        {
            for (int i = 0; i < block; ++i, ++frame)
            {
                const double t = (double) frame / rate;
                const double low = 0.25 * std::sin (2.0 * M_PI * 100.0 * t), mid = 0.2 * std::sin (2.0 * M_PI * 1000.0 * t),
                             high = 0.1 * std::sin (2.0 * M_PI * 6000.0 * t);
                buffer.setSample (0, i, (float) (low + mid + 0.3 * high + 0.03 * noiseAt (1, frame)));
                // The right channel has 100 Hz inverted at lower level, 1 kHz at twice the left's
                // level and 6 kHz at the full level the left has at 0.3, plus noise from a
                // different channel seed than the left's.
                buffer.setSample (1, i, (float) (-0.2 * low + 0.4 * mid + high + 0.03 * noiseAt (2, frame)));
            }
            processor().processBlock (buffer, midi);
            transport.advance (block);
            // Waits for the disk worker to catch up, so the reference stream keeps pace with the
            // blocks.
            enginetest::waitFor ([&] { return diskWorker.getReadCount() == diskWorker.getWriteCount(); });
            // Waits until each stream engine has room for another block before the next one is
            // sent.
            for (auto* engine : model().getAnalyzer().getStreamEngines())
                enginetest::waitForRoom (*engine, block);
        }
    };
    // A quarter second is processed before playback starts.
    run (0.25);
    transport.setPlaying (true);

    change ("Analysis", 0, 2.0); // Layered: both streams in one plot
    struct View
    {
        int tab;
        bool history;
        const char* name;
        // Pointer to the snapshot's valid flag for this page, read on both streams' snapshots.
        std::atomic<bool> zanalysis::SAnalysisGraphSnapshot::*valid;
    };
    const View views[] = {
        { 1, false, "spectrum", &zanalysis::SAnalysisGraphSnapshot::spectrumValid },
        { 3, false, "stereo-image", &zanalysis::SAnalysisGraphSnapshot::spectralPanValid },
        { 2, false, "correlation", &zanalysis::SAnalysisGraphSnapshot::spectralCorrelationValid },
        { 2, true, "correlation-history", &zanalysis::SAnalysisGraphSnapshot::spectralCorrelationValid },
    };
    for (const auto& v : views)
    {
        SCOPED_TRACE (v.name);
        showTab (v.tab);
        // Chooses the correlation view on every page; on the pages that do not use it the choice
        // only sets the stored mode.
        analyzer().getCorrelationModeGroup().getButton (v.history ? 1 : 0)->triggerClick();
        pump (20);
        // The analysis is updated for the page now shown, then three seconds are processed so its
        // results can build up.
        model().updateAnalysis();
        run (3.0);
        zanalysis::CAnalysisGraph& graph = v.tab == 1   ? (zanalysis::CAnalysisGraph&) analyzer().getSpectrumDisplay().getGraph()
                                           : v.tab == 3 ? (zanalysis::CAnalysisGraph&) analyzer().getStereoImageDisplay().getGraph()
                                                        : analyzer().getCorrelationDisplay().getGraph();
        // Graph cycles until both streams' results of the page have arrived.
        auto& engines = model().getAnalyzer().getStreamEngines();
        // Each pass runs one graph cycle per engine; it only hands both snapshots to the workspace
        // once both have this page's flag set, and it stops when the graph holds data for both
        // streams.
        ASSERT_TRUE (enginetest::waitFor ([&] {
            const auto* a = enginetest::runGraphCycle (*engines[0]);
            const auto* b = enginetest::runGraphCycle (*engines[1]);
            if (a == nullptr || b == nullptr || ! (a->*v.valid).load() || ! (b->*v.valid).load())
                return false;
            workspace().updateGraphs (a, b);
            return graph.hasStreamAData() && graph.hasStreamBData();
        }));
        // The area searched for colour is plot A, shifted by a fixed offset.
        const auto plot = graph.getAreas().plotA.translated (287, 92).toFloat();
        for (const auto& scale : uiScaleCases)
        {
            change ("Global", 7, scale.choice);
            pump (20);
            // The ratio of the editor's width to the root's width is the scale the snapshot is
            // taken at.
            const float factor = editor->getWidth() / (float) root().getWidth();
            // Six snapshots are discarded first so the fade-in has finished before the one that is
            // checked.
            for (int i = 0; i < 6; ++i) // past the fade-in
                snapshot (root(), factor);
            const auto image = snapshot (root(), factor);
            writeSnapshot (image, juce::String ("analyzer-page-") + v.name + "-" + scale.name);
            // Both streams' colours somewhere in the plot.
            EXPECT_TRUE (areaContains (image, plot, juce::Colour (0xFF8ECBFF), factor, 60)) << scale.name;
            EXPECT_TRUE (areaContains (image, plot, juce::Colour (0xFFFFA764), factor, 60)) << scale.name;
        }
        // The scale choice is set back to 1 before the next view.
        change ("Global", 7, 1.0);
    }
    // Cleared before the local transport is destroyed.
    processor().setPlayHead (nullptr);
}
