#pragma once

#include "ui/Controller.h"
#include "ui/meters/CorrelationDisplay.h"
#include "ui/meters/IsolationBandSettings.h"
#include "ui/meters/SpectralPan.h"
#include "ui/meters/SpectrumDisplay.h"
#include "ui/widgets/ButtonGroup.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/ToggleButton.h"

#include <memory>

namespace zanalysis
{
struct SAnalysisGraphSnapshot;
}

namespace korvix
{

// The three analysis pages of the workspace (0 spectrum, 1 stereo image, 2 correlation): their
// displays, of which only the current page's shows, and one row of controls that each page binds
// to its own parameters. Turns parameter changes into display settings, keeps the zoom and filter
// edge pairs from crossing, and offers the menus that save and restore user defaults.
class AnalyzerController : public Controller,
                           public ParameterListener,
                           public NumberBox::Listener,
                           public ButtonGroup::Listener,
                           public juce::MouseListener
{
public:
    enum BallisticsMenuItem
    {
        saveBallistics = 1,
        restoreBallistics = 2,
        restoreBallisticsFactory = 3
    };

    enum PlotTypeMenuItem
    {
        savePlotType = 1,
        restorePlotTypeFactory = 2,
        restoreAllPlotTypesFactory = 3
    };

    AnalyzerController (EditorDelegate* delegate, juce::Component* parent, Korvidan* model);
    ~AnalyzerController() override;

    void setPage (int page);
    // 0 meters, 1 history.
    void setCorrelationView (int view);

    // The shown page's graph takes both snapshots and its display repaints; other page numbers
    // take nothing.
    void setGraphData (const zanalysis::SAnalysisGraphSnapshot& a, const zanalysis::SAnalysisGraphSnapshot& b);
    void restartFades();
    // The analysis computes at the spectrum graph's and the stereo image graph's axis lengths.
    void applyDisplayResolutions();

    // The menus of boxes 1 to 3 and of the plot-type box for a page, and what each item does.
    static juce::PopupMenu createBallisticsMenu (int page);
    void handleBallisticsMenuResult (int page, int itemId);
    static juce::PopupMenu createPlotTypeMenu (int page, const juce::String& plotName);
    void handlePlotTypeMenuResult (int page, int plotType, int itemId);

    void parameterChanged (ParameterAddress address, double value) override;
    void numberBoxValueChanged (NumberBox* box, float value) override;
    void numberBoxMenuRequested (NumberBox* box) override;
    void buttonGroupSelectionChanged (ButtonGroup* group, int index, bool changed) override;
    void mouseUp (const juce::MouseEvent& event) override;

    int getPage() const noexcept { return page; }
    int getCorrelationView() const noexcept { return correlationView; }
    juce::Label& getTitle() noexcept { return title; }
    SpectrumDisplay& getSpectrumDisplay() noexcept { return spectrumDisplay; }
    SpectralPan& getStereoImageDisplay() noexcept { return stereoImageDisplay; }
    CorrelationDisplay& getCorrelationDisplay() noexcept { return correlationDisplay; }
    const IsolationBandSettings& getIsolationBands() const noexcept { return isolationBands; }
    ComboBox& getPlotTypeBox() noexcept { return plotTypeBox; }
    // Switches and boxes 1 to 3 (index 0 to 2).
    ToggleButton& getSwitch (int index) noexcept { return *switches[index]; }
    NumberBox& getBox (int index) noexcept { return *boxes[index]; }
    ButtonGroup& getCorrelationModeGroup() noexcept { return correlationModeGroup; }
    ToggleButton& getScrollSwitch() noexcept { return scrollSwitch; }
    NumberBox& getScrollTimeBox() noexcept { return scrollTimeBox; }
    ToggleButton& getFrequencyZoomSwitch() noexcept { return frequencyZoomSwitch; }
    NumberBox& getFrequencyZoomLowBox() noexcept { return frequencyZoomLowBox; }
    NumberBox& getFrequencyZoomHighBox() noexcept { return frequencyZoomHighBox; }
    ToggleButton& getDecibelZoomSwitch() noexcept { return decibelZoomSwitch; }
    NumberBox& getDecibelZoomLowBox() noexcept { return decibelZoomLowBox; }
    NumberBox& getDecibelZoomHighBox() noexcept { return decibelZoomHighBox; }

private:
    void updateIsolationBands();
    // The partner value of a pair, read from the model; a crossing value is pulled one unit
    // short of it by a model write, which comes back at the next flush.
    bool correctCrossing (const ParameterAddress& address, double value, const ParameterAddress& partner, bool isLow);

    juce::Label title;
    int page = 0;
    SpectrumDisplay spectrumDisplay;
    SpectralPan stereoImageDisplay;
    CorrelationDisplay correlationDisplay;
    IsolationBandSettings isolationBands;
    ComboBox plotTypeBox;
    ToggleButton switch1;
    NumberBox box1;
    ToggleButton switch2;
    NumberBox box2;
    ToggleButton switch3;
    NumberBox box3;
    int correlationView = 0;
    ButtonGroup correlationModeGroup;
    ToggleButton scrollSwitch;
    NumberBox scrollTimeBox;
    ToggleButton frequencyZoomSwitch;
    NumberBox frequencyZoomHighBox, frequencyZoomLowBox;
    ToggleButton decibelZoomSwitch;
    NumberBox decibelZoomHighBox, decibelZoomLowBox;
    ToggleButton* const switches[3] { &switch1, &switch2, &switch3 };
    NumberBox* const boxes[3] { &box1, &box2, &box3 };
    // Menu answers hold it weakly: one arriving after the pane went does nothing.
    std::shared_ptr<AnalyzerController*> self;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalyzerController)
};

} // namespace korvix
