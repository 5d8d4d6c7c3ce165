/*
 * Drives the analyzer pane's three pages (spectrum, stereo image, correlation), with one display
 * per page over a shared row of controls. setPage rebinds those controls to the page's "Analysis"
 * indices taken from analyzerPages. Parameter callbacks forward show flags, filter edges and zoom
 * values into the displays. A low/high pair that crosses is corrected by writing the moved value
 * one unit past its partner. Right-clicks on the ballistics boxes or the plot-type box open menus
 * that copy values between parameters and their "Preferences" mirrors or restore factory defaults.
 * Those callbacks hold only a weak_ptr to self, so a result arriving after destruction is dropped.
 */
#include "ui/meters/AnalyzerController.h"

#include "analysis/SAnalysisGraphSnapshot.h"
#include "core/CallbackParameters.h"
#include "core/Korvidan.h"
#include "ui/EditorDelegate.h"
#include "ui/services/DialogService.h"
#include "ui/services/Fonts.h"
#include "ui/services/ParameterAddresses.h"

namespace korvix
{

namespace analyzer_page
{
using addresses::analysis;
using addresses::preference;

// Indices in the "Analysis" scope. plotTypeAddress is the one the menus read; the page's own
// plot-type index (56–58) is copied into it.
const ParameterAddress plotTypeAddress = analysis (9);
const ParameterAddress correlationModeAddress = analysis (30);
const ParameterAddress scrollAddress = analysis (31);
const ParameterAddress timeWindowAddress = analysis (32);
const ParameterAddress frequencyZoomSwitchAddress = analysis (33);
const ParameterAddress frequencyZoomLowAddress = analysis (34);
const ParameterAddress frequencyZoomHighAddress = analysis (35);
const ParameterAddress decibelZoomAddress = analysis (36);
const ParameterAddress decibelZoomLowAddress = analysis (37);
const ParameterAddress decibelZoomHighAddress = analysis (38);
const ParameterAddress filterZoomLockAddress = analysis (40);
const ParameterAddress filterSwitchAddress = analysis (41);
const ParameterAddress filterModeAddress = analysis (42);
const ParameterAddress filterLowAddress = analysis (44);
const ParameterAddress filterHighAddress = analysis (45);

// Image indices for delegate->getImage.
constexpr int boxImage = 9, plotTypeImage = 10;
constexpr juce::uint32 groupOnColour = 0xFF50A4E4;

// Per page: names, switch 1's caption and the "Analysis" indices of its controls, with the
// "Preferences" mirrors the menus save into.
struct AnalyzerPage
{
    const char* title;
    const char* name;
    const char* plotMenuName;
    const char* switch1Text;
    const char* measure; // "Peak" or "Range" in the tooltips
    // "Analysis" indices of the page's own controls. setPage binds switch1–3 and box1–3 to them.
    int plotType, showPeak, decay, holdToggle, holdTime, showAverage, averageTime;
    // "Preferences" indices used as saved defaults by the ballistics and plot-type menus.
    int plotTypeMirror, decayMirror, holdTimeMirror, averageTimeMirror;
};

// Indexed by analyzer page: 0 spectrum, 1 stereo image, 2 correlation. The plot-type column runs
// 56, 58, 57, not in ascending order.
const AnalyzerPage analyzerPages[] = {
    { "SPECTRUM", "Spectrum", "Spectrum", "Peak", "Peak", 56, 12, 13, 14, 15, 16, 17, 38, 29, 30, 31 },
    { "STEREO IMAGE", "Stereo Image", "Stereo Image", "Range", "Range", 58, 18, 19, 20, 21, 22, 23, 40, 35, 36, 37 },
    // The correlation page's name is spelled so in the plot-type menu.
    { "CORRELATION", "Correlation", "Correletaion", "Range", "Range", 57, 24, 25, 26, 27, 28, 29, 39, 32, 33, 34 },
};

// Guards every lookup into analyzerPages, since page values outside 0–2 are stored and passed
// around.
bool isAnalyzerPage (int page) noexcept { return page >= 0 && page <= 2; }

// The parameters the controller follows, in the order it registers for them.
const ParameterAddress followed[] = {
    addresses::abSwitch,
    analysis (12),
    analysis (18),
    analysis (24),
    analysis (16),
    analysis (22),
    analysis (28),
    filterZoomLockAddress,
    filterSwitchAddress,
    filterModeAddress,
    filterLowAddress,
    filterHighAddress,
    frequencyZoomLowAddress,
    frequencyZoomHighAddress,
    decibelZoomAddress,
    decibelZoomLowAddress,
    decibelZoomHighAddress,
    analysis (56),
    analysis (58),
    analysis (57),
};

const char* const plotTypeTip =
    "Select the type of graph from 5 options. Plot, Octave, 3rd Octave, Critical or Multi-Band.";
const char* const averageTip = "Toggle to display Average/RMS measurements.";
const char* const averageBoxTip = "Edit the ballistics for Average. Right-click to save and restore default settings.";
} // namespace analyzer_page

// self holds a pointer back to this controller. The menus capture weak copies, which expire when
// the controller and its self die.
AnalyzerController::AnalyzerController (EditorDelegate* delegate_, juce::Component* parent_, Korvidan* model_)
    : Controller (delegate_, parent_, model_),
      spectrumDisplay (delegate_),
      stereoImageDisplay (delegate_),
      correlationDisplay (delegate_),
      plotTypeBox (delegate_),
      switch1 (delegate_, "Peak"),
      box1 (delegate_),
      switch2 (delegate_, "Hold"),
      box2 (delegate_),
      switch3 (delegate_, "Average"),
      box3 (delegate_),
      correlationModeGroup (delegate_),
      scrollSwitch (delegate_, "Scroll"),
      scrollTimeBox (delegate_),
      frequencyZoomSwitch (delegate_, "Zoom Hz"),
      frequencyZoomHighBox (delegate_),
      frequencyZoomLowBox (delegate_),
      decibelZoomSwitch (delegate_, "Zoom dB"),
      decibelZoomHighBox (delegate_),
      decibelZoomLowBox (delegate_),
      self (std::make_shared<AnalyzerController*> (this))
{
    using namespace analyzer_page;
    title.setText ("SPECTRUM", juce::dontSendNotification);
    title.setFont (Fonts::getRegular18());
    title.setJustificationType (juce::Justification::centred);
    // Clear of the advanced-settings gear, which reaches 8 px into the x of 218: the longer
    // titles, centred across it, touched the gear.
    title.setBounds (226, 515, 121, 24);
    parent->addAndMakeVisible (title);

    // Every display gets the same bounds and the same three filter bindings, so an overlay edit on
    // any page writes the same filter parameters. All start hidden until setPage shows one.
    const auto placeDisplay = [this] (auto& display) {
        display.setBounds (0, 92, 912, 400);
        display.bindParameter (0, filterModeAddress);
        display.bindParameter (1, filterLowAddress);
        display.bindParameter (2, filterHighAddress);
        parent->addChildComponent (display);
    };
    placeDisplay (spectrumDisplay);
    placeDisplay (stereoImageDisplay);
    placeDisplay (correlationDisplay);

    // This background is used by the number boxes flagged image in the table below.
    const auto& boxBackground = delegate->getImage (boxImage);
    plotTypeBox.setPositionAndImage (350, 515, delegate->getImage (plotTypeImage));
    plotTypeBox.setParameter (plotTypeAddress);
    plotTypeBox.setTooltip (plotTypeTip);
    // true also delivers events from the box's children, which is why mouseUp accepts a child of
    // plotTypeBox.
    plotTypeBox.addMouseListener (this, true);
    parent->addAndMakeVisible (plotTypeBox);

    // Page 0's parameters and tooltips; setPage binds them again for every page.
    const auto& spectrum = analyzerPages[0];
    // The table sets only bounds, first bindings and tooltips. setPage rebinds the first six
    // entries for each page.
    const struct
    {
        juce::Component& widget;
        juce::Rectangle<int> bounds;
        bool image;
        ParameterAddress address;
        juce::String tooltip;
    } controls[] = {
        { switch1, { 204, 547, 61, 24 }, false, analysis (spectrum.showPeak), "Toggle to display Peak measurements." },
        { box1, { 204, 575, 60, 23 }, true, analysis (spectrum.decay), "Edit the ballistics for Peak. Right-click to save and restore default settings." },
        { switch2, { 290, 547, 61, 24 }, false, analysis (spectrum.holdToggle), "Toggle to enable Peak Hold Time." },
        { box2, { 290, 575, 60, 23 }, true, analysis (spectrum.holdTime), "Edit the ballistics for Peak Hold Time. Right-click to save and restore default settings." },
        { switch3, { 376, 547, 61, 24 }, false, analysis (spectrum.showAverage), averageTip },
        { box3, { 376, 575, 60, 23 }, true, analysis (spectrum.averageTime), averageBoxTip },
        { scrollSwitch, { 230, 575, 59, 24 }, false, scrollAddress, "Enable scrolling for the history graph." },
        { scrollTimeBox, { 288, 575, 59, 24 }, false, timeWindowAddress, "Scroll Time: Set the window size from 10 seconds to 10 minutes." },
        { frequencyZoomSwitch, { 522, 515, 61, 24 }, false, frequencyZoomSwitchAddress, "Toggle the Zoom on/off. Zoom retains its values when toggling. To reset, double-click the high/low values." },
        { frequencyZoomHighBox, { 522, 547, 60, 23 }, true, frequencyZoomHighAddress, "Set the Zoom High value. To reset, double-click the value." },
        { frequencyZoomLowBox, { 522, 575, 60, 23 }, true, frequencyZoomLowAddress, "Set the Zoom Low value. To reset, double-click the value." },
        { decibelZoomSwitch, { 449, 515, 61, 24 }, false, decibelZoomAddress, "Toggle the Zoom on/off. Zoom retains its values when toggling. To reset, double click the high/low values." },
        { decibelZoomHighBox, { 449, 547, 60, 23 }, true, decibelZoomHighAddress, "Set the Zoom High value. To reset, double-click the value." },
        { decibelZoomLowBox, { 449, 575, 60, 23 }, true, decibelZoomLowAddress, "Set the Zoom Low value. To reset, double-click the value." },
    };
    for (const auto& c : controls)
    {
        c.widget.setBounds (c.bounds);
        // Dispatches by dynamic type. Number boxes get the image, parameter, tooltip and this as
        // listener; toggle buttons get parameter and tooltip.
        if (auto* box = dynamic_cast<NumberBox*> (&c.widget))
        {
            if (c.image)
                box->setImage (boxBackground, true);
            box->setParameter (c.address);
            box->setTooltip (c.tooltip);
            // With no listener, numberBoxValueChanged and numberBoxMenuRequested never hear from
            // the scroll time box.
            if (box != &scrollTimeBox)
                box->addListener (this);
        }
        else if (auto* button = dynamic_cast<ToggleButton*> (&c.widget))
        {
            button->setParameter (c.address);
            button->setTooltip (c.tooltip);
        }
        parent->addAndMakeVisible (c.widget);
    }
    // box3 shows "Infinite" at its maximum value.
    box3.setAtMaximumText ("Infinite");

    correlationModeGroup.setTopLeftPosition (452, 543);
    correlationModeGroup.setParameter (correlationModeAddress);
    correlationModeGroup.layoutMode = ButtonGroup::column;
    correlationModeGroup.addListener (this);
    correlationModeGroup.setTooltip ("Toggle between Meters view and History view.");
    parent->addAndMakeVisible (correlationModeGroup);
    // "Meters" is added first and "History" second, matching view 0 and view 1 in
    // setCorrelationView.
    configureToggleButton (correlationModeGroup, std::make_unique<ToggleButton> (delegate, "Meters"),
                           juce::Colour (groupOnColour), juce::Button::ConnectedOnBottom);
    configureToggleButton (correlationModeGroup, std::make_unique<ToggleButton> (delegate, "History"),
                           juce::Colour (groupOnColour), juce::Button::ConnectedOnTop);
    correlationModeGroup.setSizeAndLayout (57, 60);
    // Set without notification, so buttonGroupSelectionChanged does not run during construction.
    const int storedView = CallbackParameters::toInt (delegate->getValue (correlationModeAddress));
    correlationModeGroup.setSelectedIndex (storedView, juce::dontSendNotification);

    // The correlation view starts as the group shows it; the correlation page applies it.
    correlationView = storedView != 0 ? 1 : 0;
    // Starts on the spectrum page, rebinding the shared controls from analyzerPages[0].
    setPage (0);

    // Registered once every widget is set up, so callbacks only touch finished members.
    for (const auto& address : followed)
        delegate->addListener (address, this);

    // Writes the spectrum axis length as the width and the stereo image axis length as the height,
    // as WorkspaceController::setPage does later.
    applyDisplayResolutions();
}

AnalyzerController::~AnalyzerController()
{
    using namespace analyzer_page;
    // Unregisters the same list, in the same order, that the constructor registered.
    for (const auto& address : followed)
        delegate->removeListener (address, this);
    plotTypeBox.removeMouseListener (this);
}

void AnalyzerController::setPage (int newPage)
{
    using namespace analyzer_page;
    // Resets to a base state first: all displays, the correlation group and the dB zoom hidden,
    // the switches and boxes shown. History mode and the scroll controls are off. The branches
    // below show only what the page needs.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &spectrumDisplay, &stereoImageDisplay, &correlationDisplay, &correlationModeGroup, &decibelZoomSwitch,
             &decibelZoomHighBox, &decibelZoomLowBox })
        c->setVisible (false);
    for (int i = 0; i < 3; ++i)
    {
        switches[i]->setVisible (true);
        boxes[i]->setVisible (true);
    }
    correlationDisplay.setHistoryMode (false);
    scrollSwitch.setVisible (false);
    scrollTimeBox.setVisible (false);

    // The page is stored even when out of range. setGraphData and the menus then do nothing.
    page = newPage;
    // A page outside 0–2 keeps the base state with no display shown.
    if (! isAnalyzerPage (page))
        return;

    const auto& p = analyzerPages[page];
    const juce::String measure (p.measure);
    title.setText (p.title, juce::dontSendNotification);
    switch1.setButtonText (p.switch1Text);
    // Rebinding moves the shared widgets onto this page's indices. Example: page 1 binds switch1
    // to analysis (18) and box1 to analysis (19).
    switch1.setParameter (analysis (p.showPeak));
    box1.setParameter (analysis (p.decay));
    switch2.setParameter (analysis (p.holdToggle));
    box2.setParameter (analysis (p.holdTime));
    switch3.setParameter (analysis (p.showAverage));
    box3.setParameter (analysis (p.averageTime));
    // Example: on the stereo image page, measure "Range" gives "Toggle to display Range
    // measurements."
    switch1.setTooltip ("Toggle to display " + measure + " measurements.");
    box1.setTooltip ("Edit the ballistics for " + measure + ". Right-click to save and restore default settings.");
    switch2.setTooltip ("Toggle to enable " + measure + " Hold Time.");
    box2.setTooltip ("Edit the ballistics for " + measure
                     + " Hold Time. Right-click to save and restore default settings.");

    if (page == 0)
    {
        spectrumDisplay.setVisible (true);
        for (juce::Component* c : std::initializer_list<juce::Component*> { &decibelZoomSwitch, &decibelZoomHighBox,
                                                                            &decibelZoomLowBox })
            c->setVisible (true);
    }
    else if (page == 1)
    {
        stereoImageDisplay.setVisible (true);
    }
    else
    {
        correlationDisplay.setVisible (true);
        correlationModeGroup.setVisible (true);
        // Reapplies the last correlation view, which in history mode hides the switches and boxes
        // shown above.
        setCorrelationView (correlationView);
    }
    // From here the box reads and writes the page's own plot-type index, and parameterChanged
    // copies that value into plotTypeAddress.
    plotTypeBox.setParameter (analysis (p.plotType));
}

// View 0 (meters) shows the three switches and boxes with history off. Any other view turns on
// history mode and shows the scroll controls instead.
void AnalyzerController::setCorrelationView (int view)
{
    using namespace analyzer_page;
    correlationView = view;
    for (int i = 0; i < 3; ++i)
    {
        switches[i]->setVisible (view == 0);
        boxes[i]->setVisible (view == 0);
    }
    correlationDisplay.setHistoryMode (view != 0);
    scrollSwitch.setVisible (view != 0);
    scrollTimeBox.setVisible (view != 0);
}

void AnalyzerController::setGraphData (const zanalysis::SAnalysisGraphSnapshot& a, const zanalysis::SAnalysisGraphSnapshot& b)
{
    using namespace analyzer_page;
    // Stream A's setter receives both snapshots, while stream B's receives only its own.
    const auto feed = [&a, &b] (auto& display) {
        display.getGraph().setStreamAData (a, b);
        display.getGraph().setStreamBData (b);
        display.repaint();
    };
    // Any page outside 0–2 drops the data.
    switch (page)
    {
        case 0: feed (spectrumDisplay); break;
        case 1: feed (stereoImageDisplay); break;
        case 2: feed (correlationDisplay); break;
        default: break;
    }
}

// Restarts all three fades, including those of the hidden displays.
void AnalyzerController::restartFades()
{
    using namespace analyzer_page;
    spectrumDisplay.getGraph().restartFade();
    stereoImageDisplay.getGraph().restartFade();
    correlationDisplay.getGraph().restartFade();
}

// The width comes from the spectrum display and the height from the stereo image display's
// frequency axis.
void AnalyzerController::applyDisplayResolutions()
{
    using namespace analyzer_page;
    auto& settings = model->getAnalyzer().getSettings();
    settings.graphWidth = spectrumDisplay.getFrequencyAxisLength();
    settings.graphHeight = stereoImageDisplay.getFrequencyAxisLength();
}

// All three displays receive the same bands, so they agree when the page switches.
void AnalyzerController::updateIsolationBands()
{
    using namespace analyzer_page;
    spectrumDisplay.setIsolationBands (isolationBands);
    stereoImageDisplay.setIsolationBands (isolationBands);
    correlationDisplay.setIsolationBands (isolationBands);
}

// Returns true after overwriting a value that reached its partner, and callers then skip applying
// the crossed value. Example: low 500 with high 400 is rewritten to 399. Equal values also count,
// so a low of 400 against a high of 400 becomes 399.
bool AnalyzerController::correctCrossing (const ParameterAddress& address, double value, const ParameterAddress& partner,
                                          bool isLow)
{
    using namespace analyzer_page;
    auto& manager = model->getParameterManager();
    const double other = manager.getValue (partner);
    if (isLow ? value < other : value > other)
        return false;
    manager.setValue (address, isLow ? other - 1.0 : other + 1.0, nullptr, changeSourceModel);
    return true;
}

void AnalyzerController::parameterChanged (ParameterAddress address, double value)
{
    using namespace analyzer_page;
    // For the show and switch cases, any nonzero value counts as on.
    const bool on = value != 0.0;

    if (address == addresses::abSwitch)
    {
        // 0 selects A and any other value selects B. All three displays follow.
        const int abSwitch = value == 0.0 ? 0 : 1;
        spectrumDisplay.setSelectedStream (abSwitch);
        stereoImageDisplay.setSelectedStream (abSwitch);
        correlationDisplay.setSelectedStream (abSwitch);
        return;
    }
    // Every case below is an index within the "Analysis" scope.
    if (address.scope != "Analysis")
        return;

    switch (address.index)
    {
        case 12: spectrumDisplay.setShowPeak (on); break;
        case 16: spectrumDisplay.setShowAverage (on); break;
        case 18: stereoImageDisplay.setShowRange (on); break;
        case 22: stereoImageDisplay.setShowAverage (on); break;
        case 24: correlationDisplay.setShowRange (on); break;
        case 28: correlationDisplay.setShowAverage (on); break;

        case 40: // "Filter Zoom Lock": the filter edges drive the zoom
            for (auto* box : { &frequencyZoomLowBox, &frequencyZoomHighBox })
            {
                // While locked, the frequency zoom boxes are disabled, repainted and stop taking
                // mouse clicks.
                box->setEnabled (! on);
                box->repaint();
                box->setInterceptsMouseClicks (! on, false);
            }
            break;

        case 41:
            // The filter switch and the mode both update the shared band settings and push them to
            // all three displays.
            isolationBands.setFilterOn (on);
            updateIsolationBands();
            break;

        case 42:
            isolationBands.setMode (CallbackParameters::toInt (value));
            updateIsolationBands();
            break;

        case 44:
            // A low filter edge is applied only while it stays below the high edge. Otherwise it
            // is rewritten one below the high edge and the bands keep their old value.
            if (! correctCrossing (address, value, filterHighAddress, true))
            {
                isolationBands.setLow ((float) value);
                updateIsolationBands();
            }
            break;

        case 45:
            if (! correctCrossing (address, value, filterLowAddress, false))
            {
                isolationBands.setHigh ((float) value);
                updateIsolationBands();
            }
            break;

        // The frequency zoom edges only get the crossing correction here; no display is updated
        // from these cases.
        case 34: correctCrossing (address, value, frequencyZoomHighAddress, true); break;
        case 35: correctCrossing (address, value, frequencyZoomLowAddress, false); break;

        case 36: spectrumDisplay.setDecibelZoom (on); break; // applies the zoom

        case 37:
            // A dB zoom edge reaches the spectrum display only when it did not cross its partner.
            if (! correctCrossing (address, value, decibelZoomHighAddress, true))
                spectrumDisplay.setZoomLow (value);
            break;

        case 38:
            if (! correctCrossing (address, value, decibelZoomLowAddress, false))
                spectrumDisplay.setZoomHigh (value);
            break;

        case 56:
        case 57:
        case 58:
            // Only the current page's plot-type index is copied into plotTypeAddress. Example: on
            // page 1 only index 58 is copied.
            if (isAnalyzerPage (page) && address.index == analyzerPages[page].plotType)
                delegate->setValue (plotTypeAddress, value, nullptr);
            break;

        default:
            break;
    }
}

void AnalyzerController::numberBoxValueChanged (NumberBox* box, float value)
{
    using namespace analyzer_page;
    // The lock is read at edit time. While it is on, frequency zoom edits also move the filter
    // edges.
    const bool locked = delegate->getValue (filterZoomLockAddress) != 0.0f;
    if (locked && box == &frequencyZoomLowBox)
        delegate->setValue (filterLowAddress, value, nullptr);
    else if (locked && box == &frequencyZoomHighBox)
        delegate->setValue (filterHighAddress, value, nullptr);

    // Editing a decibel zoom value means the user wants the zoom.
    if (box == &decibelZoomLowBox || box == &decibelZoomHighBox)
        delegate->setValue (decibelZoomAddress, 1.0, nullptr);
}

juce::PopupMenu AnalyzerController::createBallisticsMenu (int page)
{
    using namespace analyzer_page;
    // An out-of-range page leaves the name empty in every label.
    const juce::String name = isAnalyzerPage (page) ? analyzerPages[page].name : "";
    juce::PopupMenu menu;
    menu.addItem (saveBallistics, "Save " + name + " Ballistics As Default");
    menu.addItem (restoreBallistics, "Restore " + name + " Ballistics Defaults");
    menu.addItem (restoreBallisticsFactory, "Restore " + name + " Ballistics Factory Defaults");
    return menu;
}

void AnalyzerController::numberBoxMenuRequested (NumberBox* box)
{
    using namespace analyzer_page;
    // Only the three ballistics boxes open this menu.
    if (box != &box1 && box != &box2 && box != &box3)
        return;

    std::weak_ptr<AnalyzerController*> owner = self;
    // The page is captured when the menu opens, so a result that arrives after a page change
    // applies to the page the menu was opened for.
    const int menuPage = page;
    delegate->getDialogs().showMenu (createBallisticsMenu (menuPage), nullptr, [owner, menuPage] (int itemId) {
        // lock fails once the controller, and with it self, has been destroyed.
        if (const auto pane = owner.lock())
            (*pane)->handleBallisticsMenuResult (menuPage, itemId);
    });
}

void AnalyzerController::handleBallisticsMenuResult (int menuPage, int itemId)
{
    using namespace analyzer_page;
    if (! isAnalyzerPage (menuPage))
        return;

    const auto& p = analyzerPages[menuPage];
    // Each pair links a ballistics parameter to its "Preferences" mirror. Example for spectrum:
    // 13↔29, 15↔30, 17↔31.
    const std::pair<ParameterAddress, ParameterAddress> pairs[] = {
        { analysis (p.decay), preference (p.decayMirror) },
        { analysis (p.holdTime), preference (p.holdTimeMirror) },
        { analysis (p.averageTime), preference (p.averageTimeMirror) },
    };

    switch (itemId)
    {
        case saveBallistics:
            // Save copies the live values into the mirrors, and restore copies the mirrors back.
            for (const auto& [parameter, mirror] : pairs)
                delegate->setValue (mirror, delegate->getValue (parameter), nullptr);
            break;

        case restoreBallistics:
            for (const auto& [parameter, mirror] : pairs)
                delegate->setValue (parameter, delegate->getValue (mirror), nullptr);
            break;

        // Factory restore resets all three live values first, then their mirrors.
        case restoreBallisticsFactory:
            for (const auto& pair : pairs)
                delegate->restoreFactoryDefault (pair.first);
            for (const auto& pair : pairs)
                delegate->restoreFactoryDefault (pair.second);
            break;

        default: // dismissed
            break;
    }
}

juce::PopupMenu AnalyzerController::createPlotTypeMenu (int page, const juce::String& plotName)
{
    using namespace analyzer_page;
    const juce::String name = isAnalyzerPage (page) ? analyzerPages[page].plotMenuName : "";
    juce::PopupMenu menu;
    menu.addItem (savePlotType, "Save '" + plotName + "' as User Default for '" + name + "' analysis page");
    menu.addSeparator();
    menu.addItem (restorePlotTypeFactory, "Restore Factory Default for '" + name + "' analysis page");
    menu.addItem (restoreAllPlotTypesFactory, "Restore Factory Defaults for All analysis pages");
    return menu;
}

void AnalyzerController::mouseUp (const juce::MouseEvent& event)
{
    using namespace analyzer_page;
    // Only a right-click released without dragging opens the menu.
    if (! event.mods.isRightButtonDown() || event.mouseWasDraggedSinceMouseDown())
        return;
    // Accepts the box itself or a direct child of it, since the listener was added with children
    // included.
    if (event.eventComponent != &plotTypeBox
        && (event.eventComponent == nullptr || event.eventComponent->getParentComponent() != &plotTypeBox))
        return;
    if (! isAnalyzerPage (page))
        return;

    // The menu's name is the spec's choice at the current value. An out-of-range value gives an
    // empty name.
    const auto spec = delegate->getSpec (plotTypeAddress);
    const int plotType = CallbackParameters::toInt (delegate->getValue (plotTypeAddress));
    const auto& choices = spec.getChoices();
    const juce::String plotName = plotType >= 0 && plotType < (int) choices.size()
                                      ? juce::String::fromUTF8 (choices[(size_t) plotType].c_str())
                                      : juce::String();

    std::weak_ptr<AnalyzerController*> owner = self;
    const int menuPage = page;
    // plotType is captured when the menu opens, so saving stores the type that was named in the
    // menu.
    delegate->getDialogs().showMenu (createPlotTypeMenu (menuPage, plotName), nullptr,
                                     [owner, menuPage, plotType] (int itemId) {
                                         if (const auto pane = owner.lock())
                                             (*pane)->handlePlotTypeMenuResult (menuPage, plotType, itemId);
                                     });
}

void AnalyzerController::handlePlotTypeMenuResult (int menuPage, int plotType, int itemId)
{
    using namespace analyzer_page;
    if (! isAnalyzerPage (menuPage))
        return;

    const auto& p = analyzerPages[menuPage];
    switch (itemId)
    {
        case savePlotType:
            // Stores the captured type in the page's "Preferences" mirror.
            delegate->setValue (preference (p.plotTypeMirror), plotType, nullptr);
            break;

        case restorePlotTypeFactory:
            // Resets the mirror first, then the page's live plot type.
            delegate->restoreFactoryDefault (preference (p.plotTypeMirror));
            delegate->restoreFactoryDefault (analysis (p.plotType));
            break;

        case restoreAllPlotTypesFactory:
            // The mirror/live pairs are spectrum 38/56, stereo image 40/58 and correlation 39/57,
            // matching analyzerPages.
            for (const auto& address : { preference (38), analysis (56), preference (40), analysis (58), preference (39),
                                         analysis (57) })
                delegate->restoreFactoryDefault (address);
            break;

        default: // dismissed
            break;
    }
}

void AnalyzerController::buttonGroupSelectionChanged (ButtonGroup* group, int index, bool)
{
    using namespace analyzer_page;
    // Only the correlation mode group is handled. Its index becomes the view: 0 for meters, any
    // other value for history.
    if (group == &correlationModeGroup)
        setCorrelationView (index);
}

} // namespace korvix
