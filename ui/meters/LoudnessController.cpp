/*
 * Builds and drives the area that shows either the dynamics page (page 0) or the loudness page
 * (page 1, meters view 0 or history view 1). The constructor places controls at fixed pixel
 * positions, several pairs sharing one spot, and updatePage's visibility rules decide which of
 * each pair shows. Only then does it register for the followed parameters. Parameter changes
 * arrive through parameterChanged and preset picks through comboBoxChanged; both feed the display,
 * the meter pane and the menus' text. Snapshots reach the graph or the meters only when the page,
 * the view or the analysis transport calls for them.
 */
#include "ui/meters/LoudnessController.h"

#include "analysis/SAnalysisGraphSnapshot.h"
#include "core/CallbackParameters.h"
#include "ui/EditorDelegate.h"
#include "ui/services/Fonts.h"
#include "ui/services/MeterSnapshot.h"
#include "ui/services/ParameterAddresses.h"

#include <cmath>

namespace korvix
{

namespace loudness_page
{
// Parameters 0 to 9 of the "Loudness" group. Scrolling, time window and pre/post are not in
// followed, so their changes never reach parameterChanged; they are only bound to controls with
// setParameter.
const ParameterAddress viewAddress { "Loudness", 0 };
const ParameterAddress scrollingAddress { "Loudness", 1 };
const ParameterAddress autoScaleAddress { "Loudness", 2 };
const ParameterAddress targetAddress { "Loudness", 3 };
const ParameterAddress integratedAddress { "Loudness", 4 };
const ParameterAddress shortTermAddress { "Loudness", 5 };
const ParameterAddress momentaryAddress { "Loudness", 6 };
const ParameterAddress minPsrAddress { "Loudness", 7 };
const ParameterAddress timeWindowAddress { "Loudness", 8 };
const ParameterAddress prePostAddress { "Loudness", 9 };

// The parameters this page follows, in the order it registers for them.
const ParameterAddress followed[] = { addresses::abSwitch, autoScaleAddress, targetAddress, integratedAddress,
                                      shortTermAddress, momentaryAddress, viewAddress, minPsrAddress };

constexpr int numberBoxImage = 9;
constexpr int menuImage = 11;
constexpr juce::uint32 groupOnColour = 0xFF50A4E4;

struct Preset
{
    const char* name;
    int value;
};
// Values repeat (-14 three times, -16 and -24 twice). showMenuText takes the first match, so a
// target of -14 reads "Youtube" whichever of the three was picked.
const Preset targetPresets[] = {
    { "OFF", 0 },
    { "R U DEAF?", -1 },
    { "Square Wave", -2 },
    { "Can't Breathe", -3 },
    { "Death Magnetic", -4 },
    { "Really Loud Master", -6 },
    { "Loud Master", -8 },
    { "Competitive", -10 },
    { "Dynamic Master", -12 },
    { "Youtube", -14 },
    { "Spotify", -14 },
    { "iTunes Radio", -16 },
    { "Tidal", -14 },
    { "Dynamic Pre-Master", -16 },
    { "Podcast", -18 },
    { "Broadcast EU", -23 },
    { "Broadcast Japan", -24 },
    { "Broadcast USA", -24 },
};
// PSR presets in dB; each menu item reads name, space, value and "dB", e.g. "Loud 7dB".
const Preset psrPresets[] = {
    { "Crushed", 3 },
    { "Squashed", 5 },
    { "Loud", 7 },
    { "Competitive", 9 },
    { "Dynamic", 12 },
    { "High Dynamic", 15 },
};

const char* const viewTip = "Toggle between Meters view and History view.";
const char* const scrollTip = "Enable scrolling for the history graph.";
const char* const scrollBoxTip = "Set the scroll window size from 10 seconds to 10 minutes.";
const char* const autoScaleTip = "Automatically scales the Y-Axis to zoom in for maximum detail.";
const char* const targetTip =
    "Set the target loudness value using the number box, or choose a preset from the menu as a guideline. The "
    "target value is shown as a red line on the history graph, and as a red fill on the meters.";
const char* const psrTip =
    "Set the target Dynamic value using the number box, or choose a preset from the menu as a guideline. The "
    "target value is shown as a red line on the history graph.";
const char* const filterTip =
    "Post Filter: To measure the dynamics of a selective frequency range e.g. Bass or Mids, use the Filters to "
    "select the frequency range.";

// The view group and the filter group both get these bounds. updatePage shows the view group only
// on page 1 and the filter group only on page 0, so they take turns in one spot. The two buttons
// join bottom to top to draw as one column. The selection starts from the parameter's current
// value without sending a notification.
void setUpColumnGroup (ButtonGroup& group, juce::Component& parent, ParameterDelegate& delegate,
                       ParameterAddress address, const char* tip, const char* first, const char* second)
{
    group.setBounds (516, 543, 57, 60);
    group.setParameter (address);
    group.layoutMode = ButtonGroup::column;
    group.setTooltip (tip);
    parent.addAndMakeVisible (group);
    configureToggleButton (group, std::make_unique<ToggleButton> (&delegate, first), juce::Colour (groupOnColour),
                           juce::Button::ConnectedOnBottom);
    configureToggleButton (group, std::make_unique<ToggleButton> (&delegate, second), juce::Colour (groupOnColour),
                           juce::Button::ConnectedOnTop);
    group.setSizeAndLayout (57, 60);
    group.setSelectedIndex (CallbackParameters::toInt (delegate.getValue (address)), juce::dontSendNotification);
}

// The box takes the image's size, then gives up 2 px of width.
void setNarrowedImage (NumberBox& box, const juce::Image& image)
{
    box.setImage (image, true);
    box.setSize (box.getWidth() - 2, box.getHeight());
}
} // namespace loudness_page

// page starts at 0 and view at 1, so the dynamics page is what first shows.
LoudnessController::LoudnessController (EditorDelegate* delegate_, juce::Component* parent_, Korvidan* model_)
    : Controller (delegate_, parent_, model_),
      meterPane (delegate_, parent_, model_),
      integratedButton (delegate_, "I"),
      shortTermButton (delegate_, "S"),
      momentaryButton (delegate_, "M"),
      autoScaleButton (delegate_, "Auto Scale"),
      psrLabel ("Target PSR"),
      psrBox (delegate_),
      psrMenu (delegate_),
      filterGroup (delegate_),
      targetLabel ("Target"),
      targetBox (delegate_),
      targetMenu (delegate_),
      viewGroup (delegate_),
      scrollButton (delegate_, "Scroll"),
      scrollBox (delegate_)
{
    using namespace loudness_page;

    display.setBounds (0, 92, 912, 400);
    parent->addAndMakeVisible (display);

    title.setText ("LOUDNESS", juce::dontSendNotification);
    title.setFont (Fonts::getRegular18());
    title.setJustificationType (juce::Justification::centredLeft);
    title.setBounds (260, 515, 250, 24);
    parent->addAndMakeVisible (title);

    // One row of trace switches at y 515, shown only in the history view.
    struct TraceSwitch
    {
        ToggleButton* button;
        int x;
        ParameterAddress address;
        const char* tip;
    };
    for (const auto& t : { TraceSwitch { &integratedButton, 363, integratedAddress, "Show Integrated Loudness" },
                           TraceSwitch { &shortTermButton, 439, shortTermAddress, "Show Short Term Loudness" },
                           TraceSwitch { &momentaryButton, 513, momentaryAddress, "Show Momentary Loudness" } })
    {
        t.button->setBounds (t.x, 515, 61, 24);
        t.button->setTooltip (t.tip);
        t.button->setParameter (t.address);
        parent->addAndMakeVisible (t.button);
    }

    setUpColumnGroup (viewGroup, *parent, *delegate, viewAddress, viewTip, "Meters", "History");

    const auto& boxImage = delegate->getImage (numberBoxImage);
    scrollButton.setBounds (240, 575, 59, 24);
    scrollButton.setParameter (scrollingAddress);
    scrollButton.setTooltip (scrollTip);
    // Drawn joined on its right edge to scrollBox, which is placed directly after it.
    scrollButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    scrollBox.setBounds (298, 575, 59, 24);
    scrollBox.setParameter (timeWindowAddress);
    scrollBox.setTooltip (scrollBoxTip);
    scrollBox.setImage (boxImage, false);
    autoScaleButton.setBounds (363, 575, 108, 24);
    autoScaleButton.setParameter (autoScaleAddress);
    autoScaleButton.setTooltip (autoScaleTip);
    // The target label, box and menu take the same bounds as the PSR label, box and menu below.
    // updatePage shows PSR ones on page 0 and target ones on page 1.
    targetLabel.setBounds (235, 547, 70, 25);
    targetLabel.setJustificationType (juce::Justification::centred);
    targetBox.setBounds (298, 547, 59, 24);
    targetBox.setParameter (targetAddress);
    targetBox.setTooltip (targetTip);
    setNarrowedImage (targetBox, boxImage);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &scrollButton, &scrollBox, &autoScaleButton,
                                                                        &targetLabel, &targetBox })
        parent->addAndMakeVisible (c);

    // Item ids start at 1 while targetValues is indexed from 0, so item index i (id i + 1) pairs
    // with targetValues[i]. Both showMenuText and comboBoxChanged rely on this.
    int id = 1;
    for (const auto& preset : targetPresets)
    {
        targetValues.push_back (preset.value);
        targetMenu.addItem (preset.name, id++);
    }
    targetMenu.setPositionAndImage (363, 547, delegate->getImage (menuImage));
    targetMenu.addListener (this);
    parent->addAndMakeVisible (targetMenu);

    psrLabel.setBounds (235, 547, 70, 25);
    psrLabel.setJustificationType (juce::Justification::centredLeft);
    // The box covers the label's last 7 px: the text ends where the box begins.
    psrLabel.setBorderSize ({ 1, 0, 1, 7 });
    psrBox.setBounds (298, 547, 59, 24);
    psrBox.setParameter (minPsrAddress);
    psrBox.setTooltip (psrTip);
    setNarrowedImage (psrBox, boxImage);
    parent->addAndMakeVisible (psrLabel);
    parent->addAndMakeVisible (psrBox);

    juce::StringArray psrNames;
    juce::Array<int> psrNamedValues;
    id = 1;
    for (const auto& preset : psrPresets)
    {
        psrValues.push_back (preset.value);
        psrNames.add (preset.name);
        psrNamedValues.add (preset.value);
        psrMenu.addItem (juce::String (preset.name) + " " + juce::String (preset.value) + "dB", id++);
    }
    psrMenu.setPositionAndImage (363, 547, delegate->getImage (menuImage));
    psrMenu.addListener (this);
    parent->addAndMakeVisible (psrMenu);

    // The graph gets the bare preset names, without the value and "dB" that the menu items add.
    display.setTargetLabels (psrNames, psrNamedValues);
    display.setGraphFont (Fonts::getItalicOrRegular (false));

    setUpColumnGroup (filterGroup, *parent, *delegate, prePostAddress, filterTip, "Pre Filter", "Post Filter");

    updatePage();
    updatePage();

    // Listening starts only after every control exists, since parameterChanged writes to the
    // display, the meter pane and the menus.
    for (const auto& address : followed)
        delegate->addListener (address, this);
}

LoudnessController::~LoudnessController()
{
    // Walks the same followed list it registered with, so every registration is undone.
    for (const auto& address : loudness_page::followed)
        delegate->removeListener (address, this);
}

// Any page or view value other than these makes all three flags false. The title then reads
// "LOUDNESS" and every other control, and the meter pane, is hidden. The display with its scale
// and scroll controls serves both histories. The PSR set and the filter group belong to dynamics,
// and the target set and the view switch belong to page 1.
void LoudnessController::updatePage()
{
    const bool dynamics = page == 0;
    const bool meters = page == 1 && view == 0;
    const bool history = page == 1 && view == 1;

    title.setText (dynamics ? "DYNAMICS" : "LOUDNESS", juce::dontSendNotification);
    title.setSize (dynamics ? 320 : 250, 24);
    meterPane.setShown (meters);
    display.setDynamicsMode (dynamics);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &display, &autoScaleButton, &scrollButton, &scrollBox })
        c->setVisible (dynamics || history);
    viewGroup.setVisible (meters || history);
    for (auto* b : { &integratedButton, &shortTermButton, &momentaryButton })
        b->setVisible (history);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &psrLabel, &psrBox, &psrMenu, &filterGroup })
        c->setVisible (dynamics);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &targetLabel, &targetBox, &targetMenu })
        c->setVisible (meters || history);
}

void LoudnessController::setPage (int newPage)
{
    // Stored with no range check; updatePage decides what an unknown value shows.
    page = newPage;
    updatePage();
}

void LoudnessController::setView (int newView)
{
    view = newView;
    updatePage();
}

void LoudnessController::setStreamLayout (int displayMode)
{
    display.setStreamLayout (displayMode);
    meterPane.setDisplayMode (displayMode);
}

// Compares each preset as a float with value, so 7.0 matches a 7 preset while 7.1 reads "Custom".
// The item text is fetched by index, which works because the items were added in the same order as
// values. Selecting id 0 clears the selection, so the name shows only as the nothing-selected
// text, and no change notification is sent.
void LoudnessController::showMenuText (juce::ComboBox& menu, const std::vector<int>& values, float value)
{
    juce::String name ("Custom");
    for (size_t i = 0; i < values.size(); ++i)
    {
        if ((float) values[i] == value)
        {
            name = menu.getItemText ((int) i);
            break;
        }
    }
    menu.setSelectedId (0, juce::dontSendNotification);
    menu.setTextWhenNothingSelected (name);
}

void LoudnessController::updateTargetMenuText (float value)
{
    showMenuText (targetMenu, targetValues, value);
}

// Rounding to a tenth lets a near value read as its preset. For example, 6.96 becomes round(69.6)
// / 10 = 7.0 and shows "Loud 7dB", while 7.2 stays 7.2 and reads "Custom".
void LoudnessController::updatePsrMenuText (float value)
{
    // std::round takes halves away from zero.
    showMenuText (psrMenu, psrValues, (float) (std::round ((double) value * 10.0) / 10.0));
}

// The (int) casts drop any fraction, so a stream or view value of 1.9 acts as 1. A target change
// reaches the graph, the meter pane and the menu text. A min PSR change only updates the PSR
// menu's text.
void LoudnessController::parameterChanged (ParameterAddress address, double value)
{
    using namespace loudness_page;

    if (address == addresses::abSwitch)
        display.setSelectedStream ((int) value);
    else if (address == viewAddress)
        setView ((int) value);
    else if (address == autoScaleAddress)
        display.setAutoScale ((int) value != 0);
    else if (address == targetAddress)
    {
        display.setTargetLoudness ((float) value);
        meterPane.setTarget ((float) value);
        updateTargetMenuText ((float) value);
    }
    else if (address == integratedAddress)
        display.setShowIntegrated (value != 0.0);
    else if (address == shortTermAddress)
        display.setShowShortTerm (value != 0.0);
    else if (address == momentaryAddress)
        display.setShowMomentary (value != 0.0);
    else if (address == minPsrAddress)
        updatePsrMenuText ((float) value);
}

void LoudnessController::comboBoxChanged (juce::ComboBox* box)
{
    using namespace loudness_page;

    // Gives the preset value of the selected item, or 0 when no valid item is selected (index -1).
    // For the target menu, 0 is also the "OFF" preset's value.
    const auto chosen = [box] (const std::vector<int>& values) {
        const int index = box->getSelectedItemIndex();
        return index >= 0 && index < (int) values.size() ? values[(size_t) index] : 0;
    };

    // Written with this page as the source, so the chosen item stays selected while the number
    // box shows the new value.
    if (box == &psrMenu)
    {
        // Only the parameter is written for PSR; picking "Competitive 9dB" writes 9.
        delegate->setValue (minPsrAddress, chosen (psrValues), this);
    }
    else if (box == &targetMenu)
    {
        // Picking "Loud Master" sets -8 on the graph and the meters, then writes -8 to the target
        // parameter.
        const int value = chosen (targetValues);
        display.setTargetLoudness ((float) value);
        meterPane.setTarget ((float) value);
        delegate->setValue (targetAddress, value, this);
    }
}

bool LoudnessController::isAnalysisTransportOn()
{
    // Any nonzero value of the transport parameter counts as on.
    return delegate->getValue (addresses::analysisTransport) != 0.0f;
}

void LoudnessController::setGraphData (const zanalysis::SAnalysisGraphSnapshot& a, const zanalysis::SAnalysisGraphSnapshot& b)
{
    // While the analysis transport runs the graph is fed behind every page.
    const bool transport = isAnalysisTransportOn();
    // Worked cases: page 0, view 1, transport off feeds the graph only. Page 1, view 0, transport
    // off feeds the meters only. Page 0, view 0, transport on feeds both. The meters are never fed
    // while view is 1.
    const bool toGraph = transport || page == 0 || (page == 1 && view == 1);
    const bool toMeters = view == 0 && (transport || page == 1);
    if (toGraph)
    {
        display.setStreamData (0, a);
        display.setStreamData (1, b);
    }
    if (toMeters)
        meterPane.setLoudnessData (a, b);
    if (toGraph)
        display.repaint();
}

void LoudnessController::setMeterData (int stream, const MeterSnapshot& snapshot)
{
    // Unlike setGraphData, there is no page or transport check here: snapshots reach the meter
    // pane whenever view is 0, even on the dynamics page.
    if (view == 0)
        meterPane.setRmsValue (stream, snapshot);
}

} // namespace korvix
