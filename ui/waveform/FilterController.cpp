/*
 * Builds the filter pane's widgets as children of the given parent, binds each to an "Analysis"
 * parameter through the delegate, and reacts to their changes. Edge edits switch the filter on,
 * and edge edits, mode changes and lock changes re-lock the model's frequency zoom to the filter;
 * the mode also decides which edge boxes can be edited. Band clicks go to the model as presets,
 * and a second click on the active band selects the reset. A band's right-click menu answers
 * asynchronously through a weak handle to the controller, and handleBandMenuResult saves or
 * restores that band's "Preferences" and "Analysis" defaults.
 */
#include "ui/waveform/FilterController.h"

#include "core/CallbackParameters.h"
#include "core/Korvidan.h"
#include "ui/EditorDelegate.h"
#include "ui/services/DialogService.h"
#include "ui/services/Icons.h"

namespace korvix
{

namespace
{
// Preset selection and the zoom lock use raw indices in the "Analysis" scope; the other addresses
// take their indices from CallbackParameters.
const ParameterAddress filterPresetAddress { "Analysis", 39 };
const ParameterAddress filterZoomLockAddress { "Analysis", 40 };
const ParameterAddress filterSwitchAddress { "Analysis", CallbackParameters::filterSwitch };
const ParameterAddress filterModeAddress { "Analysis", CallbackParameters::filterMode };
const ParameterAddress filterSlopeAddress { "Analysis", CallbackParameters::filterSlope };
const ParameterAddress filterLowAddress { "Analysis", CallbackParameters::filterLowFreq };
const ParameterAddress filterHighAddress { "Analysis", CallbackParameters::filterHighFreq };

constexpr juce::uint32 filterBlue = 0xFF50A4E4;
constexpr int filterBoxImage = 9;
constexpr int resetBand = 5;
// The full range that "Restore User Default" writes when it is chosen on the reset band or on an
// index that is not a band.
constexpr double lowestFilterEdge = 10.0, highestFilterEdge = 22050.0;

// Per band (0 Low Mid, 1 Mid, 2 High, 3 Sub, 4 Bass, 5 the reset): name, connected edges, and the
// indices of its edges in "Analysis" and of its user default in "Preferences".
struct FilterBand
{
    const char* name;
    // Passed unchanged to configureToggleButton as the button's edge flags.
    int edges;
    // The band's low edge is at this index and its high edge at the next one, as
    // restoreBandFactoryDefaults reads them; -1 on the reset row, which is never used for an
    // address.
    int analysisLow;
    // Same layout in "Preferences": low at this index and high at the next, so Sub uses 19 and 20.
    int preferenceLow;
};

// The order is also the order of bandGroup's buttons, so an entry's position is the index the
// group reports, and resetBand (5) is the last entry.
constexpr FilterBand filterBands[] = {
    { "Low Mid", 2 | 8, 50, 23 },
    { "Mid", 1 | 2 | 8, 52, 25 },
    { "High", 1 | 8, 54, 27 },
    { "Sub", 2 | 4, 46, 19 },
    { "Bass", 1 | 2 | 4, 48, 21 },
    { "Reset", 1 | 4, -1, -1 },
};

// True for 0 to 4 only, so the reset and the -1 from an unmatched right-click are never used to
// index preferences.
bool isFilterBand (int index) noexcept { return index >= 0 && index < resetBand; }

struct FilterModeIcon
{
    Icon icon;
    int edges;
    juce::Rectangle<float> area;
};

// Button order gives the mode values 0, 1 and 2 that updateEdgeBoxes reads: low, inside, high.
const FilterModeIcon filterModeIcons[] = {
    { Icon::filterLow, 2, { 22.0f, 8.0f, 12.0f, 9.0f } },
    { Icon::filterInside, 1 | 2, { 19.0f, 8.0f, 17.0f, 9.0f } },
    { Icon::filterHigh, 1, { 21.0f, 8.0f, 12.0f, 9.0f } },
};

// Used for both the 1×3 mode grid and the 2×3 band grid; cellCount is rows times columns, so 6 for
// the bands.
void styleFilterGrid (PlaylistGrid& grid, int rows, int columns, juce::Rectangle<int> bounds)
{
    grid.setGridSize (rows, columns);
    grid.cellCount = rows * columns;
    grid.repaint();
    grid.setBounds (bounds);
    grid.fillBackground = false;
    grid.cornerSize = 3.0f;
    grid.outlineColour = 0xFF000000;
    grid.backgroundColour = 0xFF25252B;
}
} // namespace

// self owns only a pointer to this controller; menu callbacks take weak copies of it, and those
// expire when the controller and its self go away.
FilterController::FilterController (EditorDelegate* delegate_, juce::Component* parent, Korvidan* model_)
    : delegate (delegate_),
      model (model_),
      filterSwitch (delegate_, "Filters"),
      slopeBox (delegate_),
      lowBox (delegate_),
      highBox (delegate_),
      zoomLock (delegate_),
      modeGroup (delegate_),
      bandGroup (delegate_),
      self (std::make_shared<FilterController*> (this))
{
    // Widgets are placed at fixed positions in the parent's coordinates.
    filterSwitch.setBounds (877, 515, 61, 24);
    filterSwitch.setParameter (filterSwitchAddress);
    filterSwitch.setTooltip ("Toggle the filter on/off.");
    filterSwitch.setColour (juce::ToggleButton::textColourId, juce::Colour (filterBlue));
    parent->addAndMakeVisible (filterSwitch);

    slopeBox.setPositionAndImage (944, 515, delegate->getImage (filterBoxImage));
    slopeBox.setParameter (filterSlopeAddress);
    slopeBox.setTooltip ("Select the filter type between 12dB (smooth) and 48dB (sharp).");
    parent->addAndMakeVisible (slopeBox);

    // The high box sits above the low box (y 547 vs 575), and each shares its row with the label
    // of the same name below.
    const struct
    {
        NumberBox& box;
        int y;
        ParameterAddress address;
        const char* tooltip;
    } edgeBoxes[] = {
        { highBox, 547, filterHighAddress, "Edit the high value of the filter zone. To reset, double-click the value." },
        { lowBox, 575, filterLowAddress, "Edit the low value of the filter zone. To reset, double-click the value." },
    };
    for (const auto& e : edgeBoxes)
    {
        e.box.setPositionAndImage (944, e.y, delegate->getImage (filterBoxImage));
        e.box.setParameter (e.address);
        // Only the two edge boxes report to numberBoxValueChanged; the slope box has no listener
        // here.
        e.box.addListener (this);
        e.box.setTooltip (e.tooltip);
        e.box.setDisabledText ("Bypassed");
        parent->addAndMakeVisible (e.box);
    }

    for (auto [label, text, y] : { std::tuple { &highLabel, "HIGH", 547 }, std::tuple { &lowLabel, "LOW", 575 } })
    {
        label->setBounds (877, y, 60, 25);
        label->setText (text, juce::dontSendNotification);
        label->setJustificationType (juce::Justification::centred);
        parent->addAndMakeVisible (*label);
    }

    // Each line sits in the vertical middle of its 25-pixel label row: 547 + 12 = 559 and 575 + 12
    // = 587.
    upperLine.setBounds (925, 559, 12, 1);
    lowerLine.setBounds (925, 587, 12, 1);
    for (auto* line : { &upperLine, &lowerLine })
    {
        line->setColour (juce::Colour (Palette::text));
        parent->addAndMakeVisible (*line);
    }

    // The lock spans y 559 to 587, the same place as the two lines, so setZoomLockVisible shows
    // one or the other.
    zoomLock.setBounds (873, 559, 66, 28);
    zoomLock.setParameter (filterZoomLockAddress);
    zoomLock.setTooltip ("Links the Filter to the Zoom, so editing the high/low Filter values will update the Zoom. Use "
                         "this to explore the details of a specific frequency range.");
    parent->addAndMakeVisible (zoomLock);

    modeGroup.setBounds (1012, 515, 165, 24);
    modeGroup.setParameter (filterModeAddress);
    modeGroup.layoutMode = ButtonGroup::row;
    modeGroup.addListener (this);
    modeGroup.setTooltip ("Use this to quickly select and audition the audio inside the high and low values. Default is "
                          "inside the high and low values. The other two options are below the low value and above the "
                          "high value.");
    parent->addAndMakeVisible (modeGroup);
    for (const auto& m : filterModeIcons)
    {
        auto button = std::make_unique<ToggleButton> (delegate, juce::String());
        const IconSpec icon { getIconSvg (m.icon), m.area };
        // The same icon is given for both button states, and m.edges become the button's edge
        // flags.
        configureToggleButton (modeGroup, std::move (button), juce::Colour (filterBlue), m.edges, icon, icon);
    }
    modeGroup.setSizeAndLayout (165, 24);
    // Initial selection is read from the parameter without notification, so no listener runs
    // during construction.
    modeGroup.setSelectedIndex (CallbackParameters::toInt (delegate->getValue (filterModeAddress)), juce::dontSendNotification);
    modeGroup.repaint();

    // Added after its group: the grid's lines lie over the buttons and take no clicks.
    styleFilterGrid (modeGrid, 1, 3, modeGroup.getBounds().withTrimmedRight (2));
    parent->addAndMakeVisible (modeGrid);

    bandGroup.setBounds (1012, 543, 165, 60);
    bandGroup.setParameter (filterPresetAddress);
    bandGroup.layoutMode = ButtonGroup::grid;
    bandGroup.addListener (this);
    bandGroup.setTooltip ("Click to select a preset and automatically set the high and low value of the zone. Click "
                          "\"Reset\" to revert to full range.");
    parent->addAndMakeVisible (bandGroup);
    for (const auto& band : filterBands)
    {
        auto button = std::make_unique<ToggleButton> (delegate, band.name);
        // The button pointer is captured before the group takes ownership, and the handler finds
        // its index by comparing pointers; an unmatched button gives -1.
        button->rightClickHandler = [this, member = button.get()] (const juce::MouseEvent&) {
            int index = -1;
            for (int i = 0; i < bandGroup.getNumButtons(); ++i)
                if (bandGroup.getButton (i) == member)
                    index = i;
            buttonGroupMenuRequested (&bandGroup, index);
            return true;
        };
        configureToggleButton (bandGroup, std::move (button), juce::Colour (filterBlue), band.edges);
    }
    bandGroup.gridColumns = 3;
    bandGroup.gridRows = 2;
    bandGroup.setSizeAndLayout (165, 60);
    // As with the modes, the stored preset is shown without notifying listeners.
    bandGroup.setSelectedIndex (CallbackParameters::toInt (delegate->getValue (filterPresetAddress)), juce::dontSendNotification);
    bandGroup.repaint();

    styleFilterGrid (bandGrid, 2, 3, bandGroup.getBounds().withTrimmedRight (2).withTrimmedBottom (1));
    parent->addAndMakeVisible (bandGrid);

    // Only mode and zoom lock are observed here, and the destructor removes the same two
    // registrations.
    delegate->addListener (filterModeAddress, this);
    delegate->addListener (filterZoomLockAddress, this);
}

FilterController::~FilterController()
{
    delegate->removeListener (filterModeAddress, this);
    delegate->removeListener (filterZoomLockAddress, this);
}

// Shows the lock or the two lines, never both.
void FilterController::setZoomLockVisible (bool show)
{
    zoomLock.setVisible (show);
    upperLine.setVisible (! show);
    lowerLine.setVisible (! show);
}

void FilterController::parameterChanged (ParameterAddress address, double value)
{
    // The scope is checked first, so addresses from other scopes that share an index are skipped.
    if (address.scope != "Analysis")
        return;

    if (address == filterZoomLockAddress)
    {
        model->lockFrequencyZoomToFilter();
    }
    else if (address == filterModeAddress)
    {
        model->lockFrequencyZoomToFilter();
        updateEdgeBoxes (CallbackParameters::toInt (value));
    }
}

// Modes outside 0 to 2 leave the boxes as they are but still repaint them. Mode 0 gives lowUsed
// true and highUsed false, so only the low box takes clicks.
void FilterController::updateEdgeBoxes (int mode)
{
    if (mode >= 0 && mode <= 2)
    {
        // Low hears only below the low edge, High only above the high edge.
        const bool lowUsed = mode != 2, highUsed = mode != 0;
        lowBox.setEnabled (lowUsed);
        lowBox.setInterceptsMouseClicks (lowUsed, lowUsed);
        highBox.setEnabled (highUsed);
        highBox.setInterceptsMouseClicks (highUsed, highUsed);
    }
    lowBox.repaint();
    highBox.repaint();
}

// Any change, from either box, re-locks the zoom after the filter is switched on.
void FilterController::numberBoxValueChanged (NumberBox* box, float)
{
    // Editing an edge means the user wants to hear the filter.
    if (box == &lowBox || box == &highBox)
        filterSwitch.setToggleState (true, juce::sendNotification);
    model->lockFrequencyZoomToFilter();
}

// changed is false when the selected band is clicked again; for example, clicking Mid while Mid is
// active goes to the else branch, but clicking Reset while Reset is active still reaches the
// model.
void FilterController::buttonGroupSelectionChanged (ButtonGroup* group, int index, bool changed)
{
    if (group != &bandGroup)
        return;

    if (changed || index == resetBand)
    {
        model->applyFilterPreset (index, changed);
        model->lockFrequencyZoomToFilter();
    }
    else
    {
        // The active band clicked again: back to the whole range (this comes back here with the reset).
        bandGroup.setSelectedIndex (resetBand, juce::sendNotification);
    }
}

// Static, so it can build the menu without an instance. An index outside 0 to 5, such as -1, gives
// an empty name, and the reset gets only the last item.
juce::PopupMenu FilterController::createBandMenu (int index)
{
    const juce::String name = index >= 0 && index <= resetBand ? filterBands[index].name : "";
    juce::PopupMenu menu;
    if (index != resetBand)
    {
        menu.addItem (saveUserDefault, "Save '" + name + "' as User Default");
        menu.addSeparator();
        menu.addItem (restoreUserDefault, "Restore '" + name + "' User Default");
        menu.addItem (restoreFactoryDefault, "Restore '" + name + "' Factory Default");
    }
    menu.addItem (restoreAllFactoryDefaults, "Restore All Factory Defaults");
    return menu;
}

// The menu answer may arrive after this controller is destroyed; the callback locks the weak copy
// and does nothing if self has gone.
void FilterController::buttonGroupMenuRequested (ButtonGroup* group, int index)
{
    if (group != &bandGroup)
        return;

    std::weak_ptr<FilterController*> owner = self;
    delegate->getDialogs().showMenu (createBandMenu (index), nullptr, [owner, index] (int itemId) {
        if (const auto pane = owner.lock())
            (*pane)->handleBandMenuResult (index, itemId);
    });
}

// With current edges 100..500 and new 800..2000, low 800 is at least 500, so high moves to 2000
// first and the pair passes through 100..2000; with new 20..60, low goes first and the pair passes
// through 20..500.
void FilterController::writeFilterEdges (double low, double high)
{
    if (low >= delegate->getValue (filterHighAddress))
    {
        delegate->setValue (filterHighAddress, high, nullptr);
        delegate->setValue (filterLowAddress, low, nullptr);
    }
    else
    {
        delegate->setValue (filterLowAddress, low, nullptr);
        delegate->setValue (filterHighAddress, high, nullptr);
    }
}

// For Sub this restores Preferences 19 and 20 and Analysis 46 and 47, then, when asked, writes the
// restored Analysis pair to the filter.
void FilterController::restoreBandFactoryDefaults (int band, bool applyToFilter)
{
    const auto& b = filterBands[band];
    const ParameterAddress preferenceLow { "Preferences", b.preferenceLow }, preferenceHigh { "Preferences", b.preferenceLow + 1 };
    const ParameterAddress analysisLow { "Analysis", b.analysisLow }, analysisHigh { "Analysis", b.analysisLow + 1 };

    for (const auto& address : { preferenceLow, preferenceHigh, analysisLow, analysisHigh })
        delegate->restoreFactoryDefault (address);
    if (applyToFilter)
        writeFilterEdges (delegate->getValue (analysisLow), delegate->getValue (analysisHigh));
}

// For a non-band index preferenceLow falls back to index 0; only restoreUserDefault acts then, and
// it writes the full range instead of reading preferences.
void FilterController::handleBandMenuResult (int index, int itemId)
{
    const bool band = isFilterBand (index);
    const ParameterAddress preferenceLow { "Preferences", band ? filterBands[index].preferenceLow : 0 };
    const ParameterAddress preferenceHigh { "Preferences", preferenceLow.index + 1 };

    switch (itemId)
    {
        case saveUserDefault:
            if (band)
            {
                delegate->setValue (preferenceLow, delegate->getValue (filterLowAddress), nullptr);
                delegate->setValue (preferenceHigh, delegate->getValue (filterHighAddress), nullptr);
            }
            break;

        case restoreUserDefault:
            if (band)
                writeFilterEdges (juce::roundToIntAccurate (delegate->getValue (preferenceLow)),
                                  juce::roundToIntAccurate (delegate->getValue (preferenceHigh)));
            else
                writeFilterEdges (lowestFilterEdge, highestFilterEdge);
            break;

        case restoreFactoryDefault:
            if (band)
                restoreBandFactoryDefaults (index, true);
            break;

        case restoreAllFactoryDefaults:
            // No band's edges pass through the filter on the way: the model keeps the filter's
            // edges as the selected band's, which would end up holding the last band restored.
            for (int b : { 3, 4, 0, 1, 2 }) // Sub, Bass, Low Mid, Mid, High
                restoreBandFactoryDefaults (b, false);
            model->applyFilterPreset (index, false);
            model->lockFrequencyZoomToFilter();
            break;

        default: // dismissed
            break;
    }
}

} // namespace korvix
