/*
 * Builds the display pane's controls on the parent component at fixed pixel positions: a caption,
 * a three-choice layout group bound to the stream-layout parameter, an analysis toggle, a reset
 * button and a transport toggle. The controls are members of this object, and addAndMakeVisible
 * does not give ownership of them to parent. The toggles and the group work through their
 * parameters. The reset button is the only control that reports its clicks here, and buttonClicked
 * then restarts the analyzer, the loudness analysers and both streams' meter data on the model.
 */
#include "ui/GraphicsController.h"

#include "core/CallbackParameters.h"
#include "core/Korvidan.h"
#include "ui/EditorDelegate.h"
#include "ui/services/Fonts.h"
#include "ui/services/Icons.h"
#include "ui/services/LookAndFeels.h"
#include "ui/services/ParameterAddresses.h"

namespace korvix
{

namespace
{
const ParameterAddress graphicsAnalysisActive { "Analysis", 11 };
const juce::Colour graphicsOnColour { Palette::onColour };

// The same parsed drawable is passed for both states, so the icon stays the same when the button
// toggles; bounds places it inside the button.
void setGraphicsIcon (ToggleButton& button, Icon icon, juce::Rectangle<float> bounds)
{
    const auto svg = juce::parseXML (getIconSvg (icon));
    button.setSVGIcons (svg.get(), svg.get());
    button.iconBounds = bounds;
}
} // namespace

GraphicsController::GraphicsController (EditorDelegate* delegate_, juce::Component* parent, Korvidan* model_)
    : delegate (delegate_),
      model (model_),
      layoutGroup (delegate_),
      activeButton (delegate_, {}),
      resetButton (delegate_),
      transportButton (delegate_, {})
{
    displayLabel.setText ("DISPLAY", juce::dontSendNotification);
    displayLabel.setFont (Fonts::getRegular18());
    displayLabel.setJustificationType (juce::Justification::centred);
    displayLabel.setBounds (18, 14, 123, 24);
    parent->addAndMakeVisible (displayLabel);

    layoutGroup.setTopLeftPosition (25, 42);
    layoutGroup.setSize (102, 60);
    layoutGroup.setParameter (addresses::streamLayout);
    // The edges below fit this layout: Single and Dual sit on the top row joined to each other and
    // to the row below, and Layered is joined only upward.
    layoutGroup.layoutMode = ButtonGroup::twoOverOne;
    layoutGroup.setTooltip ("Single = Current audio stream only. Dual = Each audio streams has their own panel. Layered = Both "
                            "audio streams in one panel. The selected audio stream is shaded and bold.");
    parent->addAndMakeVisible (layoutGroup);
    const struct
    {
        const char* caption;
        int edges;
    } members[] = {
        { "Single", juce::Button::ConnectedOnRight | juce::Button::ConnectedOnBottom },
        { "Dual", juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnBottom },
        { "Layered", juce::Button::ConnectedOnTop },
    };
    // The buttons are added in this order, so index 0 is Single, 1 is Dual and 2 is Layered; the
    // parameter's integer value selects by that index.
    for (const auto& member : members)
        configureToggleButton (layoutGroup, std::make_unique<ToggleButton> (delegate, member.caption), juce::Colour (0xFF50A4E4),
                               member.edges);
    // This is called after all three buttons are added, so each of them is placed within the 102
    // by 60 area.
    layoutGroup.setSizeAndLayout (102, 60);
    // The stored value is shown without a notification, so the setup is not sent back as a change.
    layoutGroup.setSelectedIndex (CallbackParameters::toInt (delegate->getValue (addresses::streamLayout)), juce::dontSendNotification);

    // The three buttons form one column at x 138: active spans y 14 to 44, reset 43 to 72 and
    // transport 71 to 101, each overlapping the next by a pixel; the connected edges mark the
    // shared sides.
    activeButton.setConnectedEdges (juce::Button::ConnectedOnBottom);
    activeButton.setColour (juce::ToggleButton::textColourId, graphicsOnColour);
    setGraphicsIcon (activeButton, Icon::play, { 23.0f, 10.0f, 9.0f, 11.0f });
    activeButton.setBounds (138, 14, 54, 30);
    activeButton.setParameter (graphicsAnalysisActive);
    parent->addAndMakeVisible (activeButton);

    resetButton.setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    const auto restart = juce::parseXML (getIconSvg (Icon::restart));
    resetButton.setSVGIcons (restart.get(), restart.get());
    resetButton.iconBounds = { 21.0f, 7.0f, 12.0f, 14.0f };
    resetButton.setBounds (138, 43, 54, 29);
    // Only the reset button is listened to; the toggles act through their parameters.
    resetButton.addListener (this);
    parent->addAndMakeVisible (resetButton);

    transportButton.setConnectedEdges (juce::Button::ConnectedOnTop);
    transportButton.setColour (juce::ToggleButton::textColourId, graphicsOnColour);
    setGraphicsIcon (transportButton, Icon::cycle, { 19.0f, 8.0f, 15.0f, 14.5f });
    transportButton.setBounds (138, 71, 54, 30);
    transportButton.setParameter (addresses::analysisTransport);
    parent->addAndMakeVisible (transportButton);
}

void GraphicsController::buttonClicked (juce::Button* button)
{
    // A guard so that no other button this might listen to triggers the reset.
    if (button != &resetButton)
        return;
    // The spectral restart waits for the next block in which the analysis runs; loudness and
    // meters start again at once.
    model->getAnalyzer().requestAnalysisReset();
    model->getLoudnessManager().resetLoudnessAnalysers();
    // Both streams' meter data, 0 and 1, are cleared.
    model->getMeterData (0).reset();
    model->getMeterData (1).reset();
}

} // namespace korvix
