#pragma once

#include "ui/widgets/ButtonGroup.h"
#include "ui/widgets/SVGButton.h"
#include "ui/widgets/ToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

class EditorDelegate;
class Korvidan;

// The display-mode pane below the analysis graphs: how the two streams share the graphs
// ("Single", "Dual", "Layered"), the analysis switch, the switch that makes the analysis follow
// the host's transport, and a reset of every running measurement.
class GraphicsController : public juce::Button::Listener
{
public:
    GraphicsController (EditorDelegate* delegate, juce::Component* parent, Korvidan* model);
    ~GraphicsController() override = default;

    void buttonClicked (juce::Button* button) override;

    ButtonGroup& getLayoutGroup() noexcept { return layoutGroup; }
    ToggleButton& getActiveButton() noexcept { return activeButton; }
    SVGButton& getResetButton() noexcept { return resetButton; }
    ToggleButton& getTransportButton() noexcept { return transportButton; }

private:
    EditorDelegate* delegate;
    Korvidan* model;
    juce::Label displayLabel;
    ButtonGroup layoutGroup;
    ToggleButton activeButton;
    SVGButton resetButton;
    ToggleButton transportButton;

    JUCE_DECLARE_NON_COPYABLE (GraphicsController)
};

} // namespace korvix
