#pragma once

#include "ui/Controller.h"
#include "ui/meters/LoudnessDisplay.h"
#include "ui/meters/LoudnessMeterController.h"
#include "ui/widgets/ButtonGroup.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/ToggleButton.h"

#include <vector>

namespace korvix
{

class MeterSnapshot;

// The dynamics page (page 0: dynamics history against a target PSR) and the loudness page
// (page 1: meters with read-outs, or loudness histories) in one area of the workspace. Keeps
// the controls, the graph and the meters in step with the "Loudness" parameters, turns the preset
// menus into parameter values and hands the engines' and the meters' snapshots to what is in use.
class LoudnessController : public Controller, public ParameterListener, public juce::ComboBox::Listener
{
public:
    LoudnessController (EditorDelegate* delegate, juce::Component* parent, Korvidan* model);
    ~LoudnessController() override;

    void updatePage();
    void setPage (int page);
    void setView (int view);
    void setGraphData (const zanalysis::SAnalysisGraphSnapshot& a, const zanalysis::SAnalysisGraphSnapshot& b);
    void setMeterData (int stream, const MeterSnapshot& snapshot);
    // The display's graph layout for modes 0..3 (others leave it), then the meters' layout.
    void setStreamLayout (int displayMode);
    void restartFade() { display.restartFade(); }
    int getFrequencyAxisLength() const { return display.getFrequencyAxisLength(); }

    // The menu selects nothing and reads the first preset of that value, or "Custom".
    void updateTargetMenuText (float value);
    // The same with the value taken to the nearest tenth.
    void updatePsrMenuText (float value);

    void parameterChanged (ParameterAddress address, double value) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    int getPage() const noexcept { return page; }
    int getView() const noexcept { return view; }
    korvix::Label& getTitle() noexcept { return title; }
    LoudnessDisplay& getDisplay() noexcept { return display; }
    LoudnessMeterController& getMeterPane() noexcept { return meterPane; }
    ToggleButton& getIntegratedButton() noexcept { return integratedButton; }
    ToggleButton& getShortTermButton() noexcept { return shortTermButton; }
    ToggleButton& getMomentaryButton() noexcept { return momentaryButton; }
    ToggleButton& getAutoScaleButton() noexcept { return autoScaleButton; }
    korvix::Label& getPsrLabel() noexcept { return psrLabel; }
    NumberBox& getPsrBox() noexcept { return psrBox; }
    ComboBox& getPsrMenu() noexcept { return psrMenu; }
    ButtonGroup& getFilterGroup() noexcept { return filterGroup; }
    korvix::Label& getTargetLabel() noexcept { return targetLabel; }
    NumberBox& getTargetBox() noexcept { return targetBox; }
    ComboBox& getTargetMenu() noexcept { return targetMenu; }
    ButtonGroup& getViewGroup() noexcept { return viewGroup; }
    ToggleButton& getScrollButton() noexcept { return scrollButton; }
    NumberBox& getScrollBox() noexcept { return scrollBox; }

private:
    // The first item whose value equals value as a single-precision number, or "Custom".
    static void showMenuText (juce::ComboBox& menu, const std::vector<int>& values, float value);
    bool isAnalysisTransportOn();

    korvix::Label title;
    LoudnessDisplay display;
    LoudnessMeterController meterPane;
    ToggleButton integratedButton, shortTermButton, momentaryButton;
    ToggleButton autoScaleButton;
    korvix::Label psrLabel;
    NumberBox psrBox;
    ComboBox psrMenu;
    std::vector<int> psrValues;
    ButtonGroup filterGroup;
    korvix::Label targetLabel;
    NumberBox targetBox;
    ComboBox targetMenu;
    std::vector<int> targetValues;
    int page = 0;
    int view = 1;
    ButtonGroup viewGroup;
    ToggleButton scrollButton;
    NumberBox scrollBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessController)
};

} // namespace korvix
