// The workspace's filter pane on the real model: edge boxes by mode, band presets, the band menus
// with user and factory defaults (also while the analyzer's crossing correction listens), the
// zoom lock, real audio through the filter, and its look at the four scales.

#include "gui/GuiHarness.h"
#include "gui/MenuAndSettingsHelpers.h"

#include "core/Korvidan.h"
#include "ui/WorkspaceController.h"
#include "ui/waveform/FilterController.h"

#include <cmath>

using namespace korvix::gui;

namespace filter_pane_test
{
enum
{
    filterPreset = 39,
    filterZoomLock = 40,
    filterSwitch = 41,
    filterMode = 42,
    filterLow = 44,
    filterHigh = 45,
    frequencyZoomLow = 34,
    frequencyZoomHigh = 35
};

const korvix::ParameterAddress filterLowAddress { "Analysis", filterLow };
const korvix::ParameterAddress filterHighAddress { "Analysis", filterHigh };

// The analyzer page's rule for the edge pair: an edge written across the other is pulled back
// to one hertz from it by a model write, at once.
struct CrossingCorrection : korvix::ParameterListener
{
    explicit CrossingCorrection (korvix::Korvidan& m) : model (m) {}

    void parameterChanged (korvix::ParameterAddress address, double value) override
    {
        auto& manager = model.getParameterManager();
        if (address == filterLowAddress && value >= manager.getValue (filterHighAddress))
            manager.setValue (filterLowAddress, manager.getValue (filterHighAddress) - 1.0, nullptr, korvix::changeSourceModel);
        else if (address == filterHighAddress && value <= manager.getValue (filterLowAddress))
            manager.setValue (filterHighAddress, manager.getValue (filterLowAddress) + 1.0, nullptr, korvix::changeSourceModel);
    }

    korvix::Korvidan& model;
};

void filterPaneClick (juce::Component& c, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
{
    juce::ModifierKeys::currentModifiers = button;
    c.mouseDown (mouseEventAt (c, button));
    juce::ModifierKeys::currentModifiers = {};
    c.mouseUp (mouseEventAt (c, {}));
}

// Level of a sine through the model's callback, in dB against its input, after the filter settled.
double filterPaneGainDb (korvix::Korvidan& model, double frequency)
{
    constexpr int frames = 480, settleBlocks = 100, measuredBlocks = 100;
    std::vector<float> in (frames), outLeft (frames), outRight (frames);
    const float* inputs[] = { in.data(), in.data() };
    float* outputs[] = { outLeft.data(), outRight.data() };
    double inPower = 0.0, outPower = 0.0;
    int64_t n = 0;
    for (int b = 0; b < settleBlocks + measuredBlocks; ++b)
    {
        for (int i = 0; i < frames; ++i, ++n)
            in[(size_t) i] = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) n / 48000.0));
        model.processBlock (outputs, 2, inputs, 2, juce::AudioPlayHead::PositionInfo(), frames);
        if (b >= settleBlocks)
            for (int i = 0; i < frames; ++i)
            {
                inPower += (double) in[(size_t) i] * in[(size_t) i];
                outPower += (double) outLeft[(size_t) i] * outLeft[(size_t) i];
            }
    }
    return 10.0 * std::log10 (outPower / inPower);
}
} // namespace filter_pane_test

using namespace filter_pane_test;

class FilterPane : public EditorFixture
{
protected:
    FilterPane() { editor = std::make_unique<KorvidanAudioProcessorEditor> (processor()); }

    ~FilterPane() override
    {
        juce::ModifierKeys::currentModifiers = {};
        editor.reset();
        // The user defaults live in the settings file, shared by every test of the process.
        for (int i = 19; i <= 28; ++i)
            model().getParameterManager().restoreFactoryDefault ({ "Preferences", i });
    }

    KorvidanAudioProcessorEditorComponent& root() { return editor->getContent(); }
    korvix::FilterController& filter() { return root().getWorkspaceController().getFilter(); }
    void flush() { root().timerCallback (0); }

    void setEdges (double low, double high)
    {
        setParameter ("Analysis", filterLow, low);
        setParameter ("Analysis", filterHigh, high);
        flush();
    }

    std::pair<double, double> edges() { return { getParameter ("Analysis", filterLow), getParameter ("Analysis", filterHigh) }; }

    // Right-clicks a band and answers its menu with the item.
    void chooseFromBandMenu (int band, int item)
    {
        filterPaneClick (*filter().getBandGroup().getButton (band), juce::ModifierKeys::rightButtonModifier);
        ASSERT_FALSE (dialogs.entries.empty());
        dialogs.answer (dialogs.entries.size() - 1, item);
    }

    FakeDialogService dialogs; // before the editor, whose dialog client takes the current service
    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
};

TEST_F (FilterPane, ModeDecidesWhichEdgeBoxIsEditable)
{
    const struct
    {
        int mode;
        bool lowUsed, highUsed;
    } modes[] = { { 0, true, false }, { 1, true, true }, { 2, false, true } };
    for (const auto& m : modes)
    {
        SCOPED_TRACE (m.mode);
        setParameter ("Analysis", filterMode, m.mode);
        flush();
        for (auto [box, used] : { std::pair { &filter().getLowBox(), m.lowUsed }, std::pair { &filter().getHighBox(), m.highUsed } })
        {
            EXPECT_EQ (box->isEnabled(), used);
            bool selfClicks = false, childClicks = false;
            box->getInterceptsMouseClicks (selfClicks, childClicks);
            EXPECT_EQ (selfClicks, used);
            snapshot (*box); // paint sets the text shown
            if (used)
                EXPECT_NE (box->getDisplayText(), "Bypassed");
            else
                EXPECT_EQ (box->getDisplayText(), "Bypassed");
        }
    }

    // The boxes, with the rest of the pane, where they belong.
    EXPECT_EQ (filter().getFilterSwitch().getBounds(), juce::Rectangle<int> (877, 515, 61, 24));
    EXPECT_EQ (filter().getHighBox().getPosition(), juce::Point<int> (944, 547));
    EXPECT_EQ (filter().getLowBox().getPosition(), juce::Point<int> (944, 575));
    EXPECT_EQ (filter().getModeGroup().getBounds(), juce::Rectangle<int> (1012, 515, 165, 24));
    EXPECT_EQ (filter().getModeGrid().getBounds(), juce::Rectangle<int> (1012, 515, 163, 24));
    EXPECT_EQ (filter().getBandGrid().getBounds(), juce::Rectangle<int> (1012, 543, 163, 59));
    EXPECT_EQ (filter().getBandGroup().getButton (4)->getButtonText(), "Bass");
}

TEST_F (FilterPane, DraggingAnEdgeSwitchesTheFilterOn)
{
    setParameter ("Analysis", filterSwitch, 0.0);
    flush();
    ASSERT_FALSE (filter().getFilterSwitch().getToggleState());
    const double before = getParameter ("Analysis", filterLow);

    auto& box = filter().getLowBox();
    box.mouseDown (mouseEventAt (box, juce::ModifierKeys::leftButtonModifier));
    box.mouseDrag (mouseEventAt (box, juce::ModifierKeys::leftButtonModifier).withNewPosition (juce::Point<float> (20.0f, -30.0f)));

    EXPECT_GT (getParameter ("Analysis", filterLow), before);
    EXPECT_EQ (getParameter ("Analysis", filterSwitch), 1.0);
    EXPECT_TRUE (filter().getFilterSwitch().getToggleState());
}

TEST_F (FilterPane, ABandAppliesItsEdgesAndClickedAgainReturnsToTheWholeRange)
{
    auto& bands = filter().getBandGroup();
    filterPaneClick (*bands.getButton (1)); // Mid
    EXPECT_EQ (edges(), std::pair (800.0, 4000.0));

    filterPaneClick (*bands.getButton (4)); // Bass
    EXPECT_EQ (edges(), std::pair (10.0, 250.0));
    EXPECT_EQ (getParameter ("Analysis", filterPreset), 4.0);
    EXPECT_EQ (getParameter ("Analysis", filterMode), 1.0);
    EXPECT_EQ (getParameter ("Analysis", filterSwitch), 1.0);

    filterPaneClick (*bands.getButton (4));
    EXPECT_EQ (bands.getSelectedIndex(), 5);
    EXPECT_TRUE (bands.getButton (5)->getToggleState());
    EXPECT_EQ (getParameter ("Analysis", filterPreset), 5.0);
    EXPECT_EQ (edges(), std::pair (10.0, 22050.0));
}

TEST_F (FilterPane, BandMenusNameTheirBandAndTheResetOffersOnlyTheWholeRestore)
{
    auto& bands = filter().getBandGroup();
    const int selectedBefore = bands.getSelectedIndex();

    filterPaneClick (*bands.getButton (5), juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (dialogs.entries.size(), 1u);
    EXPECT_EQ (dialogs.entries[0].request.kind, korvix::DialogRequest::Kind::menu);
    EXPECT_EQ (menuItemTexts (dialogs.entries[0].request.menu), (std::vector<std::string> { "4 Restore All Factory Defaults" }));

    filterPaneClick (*bands.getButton (0), juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (dialogs.entries.size(), 2u);
    EXPECT_EQ (menuItemTexts (dialogs.entries[1].request.menu),
               (std::vector<std::string> { "1 Save 'Low Mid' as User Default", "-", "2 Restore 'Low Mid' User Default",
                                           "3 Restore 'Low Mid' Factory Default", "4 Restore All Factory Defaults" }));
    EXPECT_EQ (bands.getSelectedIndex(), selectedBefore) << "a right-click selects no band";

    // A dismissed menu changes nothing.
    const auto before = edges();
    dialogs.answer (1, 0);
    EXPECT_EQ (edges(), before);
}

TEST_F (FilterPane, AUserDefaultComesBackInWholeHertz)
{
    setEdges (33.3, 61.7);
    chooseFromBandMenu (3, korvix::FilterController::saveUserDefault); // Sub
    EXPECT_NEAR (getParameter ("Preferences", 19), 33.3, 1e-4);
    EXPECT_NEAR (getParameter ("Preferences", 20), 61.7, 1e-4);

    setEdges (1000.0, 2000.0);
    chooseFromBandMenu (3, korvix::FilterController::restoreUserDefault);
    // Within what the host parameter's float carries, far from the saved fractions.
    EXPECT_NEAR (getParameter ("Analysis", filterLow), 33.0, 1e-3);
    EXPECT_NEAR (getParameter ("Analysis", filterHigh), 62.0, 1e-3);
}

// The edge moving away from the other is written first, so the analyzer's correction of a
// crossing pair never fires on the way to a band above the current one.
TEST_F (FilterPane, RestoringABandAboveTheFilterEndsAtItsEdgesWhileCrossingsAreCorrected)
{
    CrossingCorrection correction (model());
    root().addListener (filterLowAddress, &correction);
    root().addListener (filterHighAddress, &correction);

    filterPaneClick (*filter().getBandGroup().getButton (3)); // Sub: 10..60
    ASSERT_EQ (edges(), std::pair (10.0, 60.0));
    chooseFromBandMenu (2, korvix::FilterController::restoreFactoryDefault);
    EXPECT_EQ (edges(), std::pair (4000.0, 22050.0));

    // And back down: the low edge goes first then.
    chooseFromBandMenu (3, korvix::FilterController::restoreFactoryDefault);
    EXPECT_EQ (edges(), std::pair (10.0, 60.0));

    // Every band restored in turn, the right-clicked one applied; no band keeps a corrected edge.
    filterPaneClick (*filter().getBandGroup().getButton (1)); // Mid
    chooseFromBandMenu (1, korvix::FilterController::restoreAllFactoryDefaults);
    EXPECT_EQ (edges(), std::pair (800.0, 4000.0));
    const double factory[] = { 10, 60, 10, 250, 250, 800, 800, 4000, 4000, 22050 }; // "Filter Sub Low" on
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (getParameter ("Analysis", 46 + i), factory[i]) << i;

    root().removeListener (filterLowAddress, &correction);
    root().removeListener (filterHighAddress, &correction);
}

TEST_F (FilterPane, ZoomLockShowsOnAnalysisTabsAndFollowsTheEdges)
{
    const struct
    {
        int tab;
        bool lock;
    } tabs[] = { { 0, false }, { 1, true }, { 3, true }, { 4, false } };
    for (const auto& t : tabs)
    {
        SCOPED_TRACE (t.tab);
        setParameter ("Global", 3, t.tab);
        flush();
        EXPECT_EQ (filter().getZoomLock().isVisible(), t.lock);
        EXPECT_EQ (filter().getUpperLine().isVisible(), ! t.lock);
        EXPECT_EQ (filter().getLowerLine().isVisible(), ! t.lock);
    }

    // Switching the lock on zooms the analysis to the band the mode lets through.
    setEdges (200.0, 3000.0);
    setParameter ("Analysis", filterMode, 0.0);
    flush();
    filter().getZoomLock().triggerClick();
    pump();
    EXPECT_EQ (getParameter ("Analysis", filterZoomLock), 1.0);
    flush();
    EXPECT_EQ (getParameter ("Analysis", frequencyZoomLow), 10.0);
    EXPECT_EQ (getParameter ("Analysis", frequencyZoomHigh), 200.0);
}

TEST_F (FilterPane, SubChosenInThePaneFiltersTheOutput)
{
    setParameter ("Analysis", filterSwitch, 0.0);
    flush();
    filterPaneClick (*filter().getBandGroup().getButton (3));
    EXPECT_EQ (getParameter ("Analysis", filterSwitch), 1.0);
    EXPECT_EQ (edges(), std::pair (10.0, 60.0));
    EXPECT_EQ (getParameter ("Analysis", 43), 0.0) << "the default 12 dB slope";

    EXPECT_GT (filterPaneGainDb (model(), 40.0), -1.5);
    EXPECT_LT (filterPaneGainDb (model(), 1000.0), -40.0);
}

TEST_F (FilterPane, LooksAtTheFourScales)
{
    filterPaneClick (*filter().getBandGroup().getButton (1)); // Mid, mode Inside
    const juce::Rectangle<int> area (866, 508, 318, 100);
    const auto& midButton = *filter().getBandGroup().getButton (1);
    const auto midArea = midButton.getBounds().toFloat() + filter().getBandGroup().getPosition().toFloat();

    for (const auto& state : { std::pair { 1, "analysis" }, std::pair { 0, "playback" } })
    {
        setParameter ("Global", 3, state.first);
        setParameter ("Analysis", filterMode, state.first == 0 ? 0.0 : 1.0);
        flush();
        for (const auto& s : uiScaleCases)
        {
            SCOPED_TRACE (juce::String (state.second) + " " + s.name);
            const auto whole = snapshot (root(), s.factor);
            writeSnapshot (whole.getClippedImage ((area.toFloat() * s.factor).getSmallestIntegerContainer()),
                           juce::String ("filter-pane-") + state.second + "-" + s.name);
            // The lit band glows in the pane's blue; on the playback page the lines join labels and boxes.
            EXPECT_TRUE (areaContains (whole, midArea, juce::Colour (0xFF50A4E4), s.factor, 40));
            EXPECT_EQ (areaContains (whole, { 927.0f, 559.0f, 8.0f, 1.0f }, juce::Colour (0xFFAEB7CA), s.factor, 8),
                       state.first == 0);
        }
    }
}
