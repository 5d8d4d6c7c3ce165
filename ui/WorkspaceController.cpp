/*
 * Builds the right-hand workspace. It owns four panes with the page controllers placed in them,
 * six radio-grouped tabs, two gear toggles and two ornament images, all added to the parent. A tab
 * click only writes the selected-tab parameter; parameterChanged then turns on the tab and calls
 * setPage. setPage shows one pane, moves the ornament and gear, and pushes graph resolutions into
 * the analyzer settings. The editor's timers call updateGraphs, updateLoudnessMeterData and
 * updatePlayPosition, which route data by currentPage, the value setPage stores.
 */
#include "ui/WorkspaceController.h"

#include "core/CallbackParameters.h"
#include "core/Korvidan.h"
#include "tracks/SampleSlot.h"
#include "ui/EditorDelegate.h"
#include "ui/services/Icons.h"
#include "ui/services/LookAndFeels.h"
#include "ui/services/ParameterAddresses.h"

namespace korvix
{

namespace
{
// Its value is the page number 0–5, which is also the tab index.
const ParameterAddress workspaceSelectedTab { "Global", CallbackParameters::selectedTab };
// Read from the values array through readParameterValue, not through a ParameterAddress.
constexpr int workspaceTransportIndex = 10; // "Analysis"
// Image indices for delegate->getImage. The large ornament is used only while uiScale is above 1.
constexpr int workspaceOrnamentImage = 7, workspaceLargeOrnamentImage = 8;

// help becomes the tab's tooltip, and iconArea is copied into the tab's iconBounds.
struct WorkspaceTab
{
    const char* help;
    juce::Rectangle<float> iconArea;
};

// Indexed by tab 0–5 in the constructor's loop, which runs to 6, so the table needs six entries in
// tab order.
const WorkspaceTab workspaceTabs[] = {
    { "Load audio files, select the playback method (Latch/Cue/Sync/Manual), set up Cue and Loop points, adjust the volume "
      "and enable loudness matching, and use the filters to listen to selective frequencies",
      { 0.0f, 0.0f, 58.0f, 61.0f } },
    { "Use the Spectrum Meter to measure the signal across the entire frequency spectrum. Use the filters to listen to "
      "selective frequencies and zoom in to explore the details",
      { 0.0f, 4.0f, 61.0f, 52.0f } },
    { "Use the Multi-Band Correlation to measure the stereo image across different frequency ranges. This enables us to "
      "see which parts of the signal are in or out of phase",
      { 0.0f, 1.0f, 72.0f, 52.0f } },
    { "Check the comparative left-right gain of the track over the whole frequency spectrum to make sure the mix is "
      "balanced. It gives you a visual view of the sonic movement of your track in the horizontal plane",
      { 0.0f, 3.0f, 86.0f, 54.0f } },
    { "Measure the dynamic range of material, set a target value in PSR (Peak to Short-Term Loudness), or select an option "
      "from the menu",
      { 0.0f, 4.0f, 63.0f, 53.0f } },
    { "Use the Loudness meters and history graphs to measure Integrated, Short Term and Momentary loudness, along with "
      "True-Peak, RMS and PLR",
      { 0.0f, 0.0f, 63.0f, 55.0f } },
};

// Tabs 1, 2, 3 show the analyzer's pages 0 (spectrum), 2 (correlation) and 1 (stereo image).
constexpr int analyzerPageForTab[] = { -1, 0, 2, 1 };

// "Analyser Stream Layout" (0 Single, 1 Dual, 2 Layered) with "AB Switch": display mode and graph layout.
std::pair<int, int> workspaceStreamMapping (int layout, bool bSelected)
{
    // Example: Dual (1) gives display mode 3 and graph layout 3 whatever the AB switch. Single
    // with B selected gives {1, 2}, with A {0, 1}. Any layout other than 1 or 2 is treated as
    // Single.
    switch (layout)
    {
        case 1: return { 3, 3 };
        case 2: return { 2, 4 };
        default: return bSelected ? std::pair { 1, 2 } : std::pair { 0, 1 };
    }
}
} // namespace

// The panes are declared before the controllers in the class. Each pane is therefore constructed
// before the controller that receives its address as parent.
WorkspaceController::WorkspaceController (EditorDelegate* delegate_, juce::Component* parent, Korvidan* model_)
    : delegate (delegate_),
      model (model_),
      trackData (delegate_, parent, model_),
      waveform (delegate_, &waveformPane, model_),
      fileFormat (delegate_, &waveformPane, model_),
      loudnessMatch (delegate_, &waveformPane, model_),
      analyzer (delegate_, &analyzerPane, model_),
      loudness (delegate_, &loudnessPane, model_),
      graphics (delegate_, &graphicsPane, model_),
      advancedSettingsButton (delegate_, {}),
      settingsButton (delegate_, {})
{
    // Fixed pixel bounds in the parent's coordinates. The three large panes share one area and are
    // told apart only by visibility.
    graphicsPane.setBounds (287, 501, 195, 105);
    for (auto* pane : { &waveformPane, &analyzerPane, &loudnessPane })
        pane->setBounds (287, 0, 911, 610);
    // Each insertion at childPosition goes just above the parent's first three children. Counting
    // upward keeps the four panes in this order, all added hidden.
    int childPosition = 3;
    for (auto* pane : { &waveformPane, &analyzerPane, &loudnessPane, &graphicsPane })
        parent->addChildComponent (*pane, childPosition++);

    // The grilles decorate the background between the bottom panes: their bounds reach into the
    // display-mode pane, the pages' controls, the filter pane and under the advanced-settings
    // button, so they lie behind all of them, directly above the backgrounds.
    childPosition = 3;
    // Restarting at 3 inserts the ornaments ahead of the panes just added, which puts them below
    // those panes.
    for (auto* ornament : { &leftOrnament, &rightOrnament })
    {
        ornament->setImagePlacement (juce::RectanglePlacement::stretchToFit);
        // Starts with the normal-size image. showOrnamentImages swaps it when uiScale changes.
        ornament->setImage (delegate->getImage (workspaceOrnamentImage));
        parent->addChildComponent (*ornament, childPosition++);
        ornament->setVisible (true);
    }
    leftOrnament.setBounds (431, 501, 43, 113);
    rightOrnament.setBounds (852, 501, 43, 113);

    // Held by unique_ptr so the destructor can destroy settings and then filter explicitly, before
    // the tabs.
    filter = std::make_unique<FilterController> (delegate, parent, model);
    settings = std::make_unique<SettingsController> (delegate, parent, model);

    // Index i is the page number, the workspaceTabs entry and the tab's position. Example: tab 2
    // sits at x = 307 + 105 × 2 = 517.
    for (int i = 0; i < 6; ++i)
    {
        auto* tab = tabs.add (new TabButton (delegate));
        const auto svg = juce::parseXML (getIconSvg (tabIconForPage (i)));
        tab->setIcon (svg.get());
        tab->setBounds (307 + 105 * i, 17, 88, 65);
        tab->iconBounds = workspaceTabs[i].iconArea;
        // The listener lets buttonClicked turn a click into a selected-tab write.
        tab->addListener (this);
        // Sharing radio group 1 means turning one tab on turns the others off.
        tab->setRadioGroupId (1);
        tab->setTooltip (workspaceTabs[i].help);
        parent->addAndMakeVisible (tab);
    }

    advancedSettingsButton.setBounds (430, 491, 24, 24);
    advancedSettingsButton.setTooltip ("Click to access advanced settings for analysis mode and multi-band zone editing.");
    settingsButton.setBounds (1150, 58, 24, 24);
    settingsButton.setTooltip ("Open the settings screen.");
    // One parsed gear drawable is used for both icon states of both buttons.
    const auto gear = juce::parseXML (getIconSvg (Icon::gear));
    for (auto* button : { &advancedSettingsButton, &settingsButton })
    {
        button->setSVGIcons (gear.get(), gear.get());
        button->iconBounds = { 2.5f, 2.5f, 19.0f, 19.0f };
        button->setColour (juce::ToggleButton::textColourId, juce::Colour (0xFFC1CBDA));
        button->setColour (juce::ToggleButton::tickColourId, juce::Colour (Palette::pressedArrow));
        button->drawBody = false;
        button->drawOutline = false;
        button->drawHighlight = false;
        // The binding alone toggles "Settings": the workspace adds no toggle of its own on a click.
        button->setParameter (addresses::settings);
        parent->addAndMakeVisible (button);
    }
    advancedSettingsButton.addListener (this);

    // These four parameters reach parameterChanged. The destructor removes the same four.
    for (const auto& address : { workspaceSelectedTab, addresses::abSwitch, addresses::uiScale, addresses::streamLayout })
        delegate->addListener (address, this);
}

// Teardown order: button and parameter listeners go first, then settings, filter and the tabs,
// last to first.
WorkspaceController::~WorkspaceController()
{
    advancedSettingsButton.removeListener (this);
    for (const auto& address : { workspaceSelectedTab, addresses::abSwitch, addresses::uiScale, addresses::streamLayout })
        delegate->removeListener (address, this);
    settings.reset();
    filter.reset();
    // Removes from the back, and the OwnedArray deletes each removed tab.
    for (int i = tabs.size(); --i >= 0;)
        tabs.remove (i);
}

void WorkspaceController::buttonClicked (juce::Button* button)
{
    // The dynamic_cast yields null for a button that is not a tab, so indexOf returns -1 and the
    // click is ignored.
    const int index = tabs.indexOf (dynamic_cast<TabButton*> (button));
    // The page is not changed here. It comes back through parameterChanged, so a click and any
    // other write of the parameter reach setPage the same way.
    if (index >= 0)
        model->getParameterManager().setValue (workspaceSelectedTab, index, nullptr, 0);
}

void WorkspaceController::parameterChanged (ParameterAddress address, double value)
{
    if (address == workspaceSelectedTab)
    {
        // An index outside 0–5 toggles no tab, but setPage still runs: it hides the three large
        // panes, shows the graphics pane and records the page.
        const int index = CallbackParameters::toInt (value);
        if (juce::isPositiveAndBelow (index, tabs.size()))
            tabs[index]->setToggleState (true, juce::dontSendNotification);
        setPage (index);
    }
    else if (address == addresses::abSwitch || address == addresses::streamLayout)
    {
        // Both values feed one mapping, so updateStreamLayout re-reads both whichever of them
        // changed.
        updateStreamLayout();
    }
    else if (address == addresses::uiScale)
    {
        // The value is the new scale itself.
        showOrnamentImages (value);
    }
}

void WorkspaceController::showOrnamentImages (double uiScale)
{
    // Example: uiScale 1.5 picks image 8, while 1.0 or less picks image 7.
    const auto& image = delegate->getImage (uiScale > 1.0 ? workspaceLargeOrnamentImage : workspaceOrnamentImage);
    leftOrnament.setImage (image);
    rightOrnament.setImage (image);
}

bool WorkspaceController::isAnalysisTransportOn()
{
    // Any nonzero value at index 10 of the "Analysis" values counts as on.
    return readParameterValue (delegate->getValues ("Analysis"), workspaceTransportIndex) != 0.0;
}

void WorkspaceController::setPage (int page)
{
    // Resets to a base state first: the graphics pane shown, the three large panes and the zoom
    // lock hidden. Each branch then turns on only what its page needs.
    graphicsPane.setVisible (true);
    for (auto* pane : { &analyzerPane, &waveformPane, &loudnessPane })
        pane->setVisible (false);
    filter->setZoomLockVisible (false);

    // Fades restart on every page change, including a change to the same page.
    analyzer.restartFades();
    loudness.restartFade();

    // The gear's x defaults to 489 for the analyzer pages. The waveform page moves it to 579 and
    // the loudness pages to 524.
    int advancedX = 489;
    if (page == 0)
    {
        waveformPane.setVisible (true);
        // The waveform page is the only one that hides the graphics pane.
        graphicsPane.setVisible (false);
        leftOrnament.setTopLeftPosition (431, leftOrnament.getY());
        advancedX = 579;
    }
    else if (page >= 1 && page <= 3)
    {
        analyzerPane.setVisible (true);
        // Example: tab 2 maps to analyzer page 2 (correlation), and tab 3 maps to page 1 (stereo
        // image).
        analyzer.setPage (analyzerPageForTab[page]);
        filter->setZoomLockVisible (true);
        leftOrnament.setTopLeftPosition (464, leftOrnament.getY());
    }
    else if (page == 4 || page == 5)
    {
        // Entering a loudness page while the analysis transport is off resets the loudness
        // analysers.
        if (! isAnalysisTransportOn())
            model->getLoudnessManager().resetLoudnessAnalysers();
        // Tab 4 becomes loudness page 0, and tab 5 becomes page 1.
        loudness.setPage (page - 4);
        loudnessPane.setVisible (true);
        leftOrnament.setTopLeftPosition (464, leftOrnament.getY());
        advancedX = 524;
    }

    // Each resolution follows its own graph, whatever the page, so the stereo image analysis never
    // computes at the spectrum's resolution.
    auto& settingsOfAnalyzer = model->getAnalyzer().getSettings();
    settingsOfAnalyzer.graphWidth = analyzer.getSpectrumDisplay().getFrequencyAxisLength();
    settingsOfAnalyzer.graphHeight = analyzer.getStereoImageDisplay().getFrequencyAxisLength();
    // The loudness pages draw one history point per pixel of their own plot, which the dynamics
    // legend narrows, so the width comes from the page just laid out. The engines keep every
    // measured value and build each view from all of them, so a new width loses no history.
    if (page == 4 || page == 5)
        settingsOfAnalyzer.graphWidth = loudness.getFrequencyAxisLength();

    advancedSettingsButton.setTopLeftPosition (advancedX, 515);
    // currentPage is set last. updateGraphs and updateLoudnessMeterData route by it.
    currentPage = page;
}

void WorkspaceController::updateStreamLayout()
{
    // Reads the current values of both parameters rather than the one that changed, so it also
    // works when called directly.
    const int layout = CallbackParameters::toInt (delegate->getValue (addresses::streamLayout));
    // A nonzero AB switch means stream B is selected.
    const bool bSelected = delegate->getValue (addresses::abSwitch) != 0.0f;
    const auto [displayMode, graphLayout] = workspaceStreamMapping (layout, bSelected);

    // The display mode goes to the loudness pages and the spectrum display. The graph layout goes
    // to the stereo image and correlation graphs.
    loudness.setStreamLayout (displayMode);
    analyzer.getSpectrumDisplay().setStreamLayout (displayMode);
    for (auto* graph : std::initializer_list<zanalysis::CAnalysisGraph*> { &analyzer.getStereoImageDisplay().getGraph(),
                                                                           &analyzer.getCorrelationDisplay().getGraph() })
        graph->setLayout (graphLayout); // lays the graph out again
}

void WorkspaceController::updateGraphs (const zanalysis::SAnalysisGraphSnapshot* a, const zanalysis::SAnalysisGraphSnapshot* b)
{
    // On analyzer pages the analyzer always gets the data, and loudness also gets it while the
    // analysis transport is on. A null snapshot for either stream passes nothing.
    if (currentPage >= 1 && currentPage <= 3)
    {
        if (a != nullptr && b != nullptr)
            analyzer.setGraphData (*a, *b);
        if (isAnalysisTransportOn() && a != nullptr && b != nullptr)
            loudness.setGraphData (*a, *b);
    }
    else if ((currentPage == 4 || currentPage == 5) && a != nullptr && b != nullptr)
    {
        loudness.setGraphData (*a, *b);
    }
}

void WorkspaceController::updateLoudnessMeterData (int stream, MeterSnapshot& snapshot)
{
    // Page 4 gets meter data only while the transport is on. Page 5 gets it always.
    if (currentPage == 5 || isAnalysisTransportOn())
        loudness.setMeterData (stream, snapshot);
}

void WorkspaceController::setAnimationsPaused (bool paused)
{
    // Only the waveform and loudness-match controllers receive the pause.
    waveform.setAnimationsPaused (paused);
    loudnessMatch.setAnimationsPaused (paused);
}

void WorkspaceController::updatePlayPosition()
{
    // Each play-position tick also refreshes the track data.
    waveform.updatePlayPosition();
    trackData.refresh();
}

} // namespace korvix
