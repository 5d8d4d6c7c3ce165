#pragma once

#include "core/ParameterDelegate.h"
#include "ui/Pane.h"
#include "ui/waveform/PlaylistGrid.h"
#include "ui/widgets/ButtonGroup.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/FilterLockButton.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/ToggleButton.h"

#include <memory>

namespace korvix
{

class EditorDelegate;
class Korvidan;

// The "Filters" pane of the workspace: the listening filter's switch, slope, edges, mode and band
// presets, with each band's user and factory defaults on its right-click menu, and the lock that
// ties the analysis zoom to the filter edges. A plain controller: its widgets are children of the
// parent it is given.
class FilterController : public ParameterListener,
                         public NumberBox::Listener,
                         public ButtonGroup::Listener
{
public:
    // Band menu items.
    enum BandMenuItem
    {
        saveUserDefault = 1,
        restoreUserDefault = 2,
        restoreFactoryDefault = 3,
        restoreAllFactoryDefaults = 4
    };

    FilterController (EditorDelegate* delegate, juce::Component* parent, Korvidan* model);
    ~FilterController() override;

    // The lock on the analysis tabs, the two lines joining labels and boxes elsewhere.
    void setZoomLockVisible (bool show);

    void parameterChanged (ParameterAddress address, double value) override;
    void numberBoxValueChanged (NumberBox* box, float value) override;
    void buttonGroupSelectionChanged (ButtonGroup* group, int index, bool changed) override;
    void buttonGroupMenuRequested (ButtonGroup* group, int index) override;

    // The menu of a band (0 Low Mid .. 4 High, 5 the reset) and what each item does.
    static juce::PopupMenu createBandMenu (int index);
    void handleBandMenuResult (int index, int itemId);

    ToggleButton& getFilterSwitch() noexcept { return filterSwitch; }
    ComboBox& getSlopeBox() noexcept { return slopeBox; }
    NumberBox& getLowBox() noexcept { return lowBox; }
    NumberBox& getHighBox() noexcept { return highBox; }
    Label& getHighLabel() noexcept { return highLabel; }
    Label& getLowLabel() noexcept { return lowLabel; }
    Pane& getUpperLine() noexcept { return upperLine; }
    Pane& getLowerLine() noexcept { return lowerLine; }
    FilterLockButton& getZoomLock() noexcept { return zoomLock; }
    ButtonGroup& getModeGroup() noexcept { return modeGroup; }
    PlaylistGrid& getModeGrid() noexcept { return modeGrid; }
    ButtonGroup& getBandGroup() noexcept { return bandGroup; }
    PlaylistGrid& getBandGrid() noexcept { return bandGrid; }

private:
    void updateEdgeBoxes (int mode);
    // Writes both filter edges, the one that moves away from the other first, so that a
    // listener keeping the pair ordered never sees them cross on the way.
    void writeFilterEdges (double low, double high);
    void restoreBandFactoryDefaults (int band, bool applyToFilter);

    EditorDelegate* const delegate;
    Korvidan* const model;
    ToggleButton filterSwitch;
    ComboBox slopeBox;
    NumberBox lowBox, highBox;
    Label highLabel, lowLabel;
    Pane upperLine, lowerLine;
    FilterLockButton zoomLock;
    ButtonGroup modeGroup;
    PlaylistGrid modeGrid;
    ButtonGroup bandGroup;
    PlaylistGrid bandGrid;
    // Menu answers hold it weakly: one arriving after the pane went does nothing.
    std::shared_ptr<FilterController*> self;

    JUCE_DECLARE_NON_COPYABLE (FilterController)
};

} // namespace korvix
