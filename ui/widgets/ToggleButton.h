#pragma once

#include "core/ParameterBinding.h"
#include "ui/services/LookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace korvix
{

// The on/off switch of the editor, bound to one on/off parameter: shows the parameter's state and
// writes it when clicked. Draws a rounded body with a caption, or a two-state image strip (off
// above on), and optionally a pair of vector icons over it.
class ToggleButton : public ParameterListener,
                     public juce::ToggleButton,
                     public juce::Button::Listener,
                     public ButtonBodyLayers
{
public:
    ToggleButton (ParameterDelegate* delegate, const juce::String& text);
    ~ToggleButton() override;

    // Binds the button (dropping an earlier address); the delegate calls back at once with the
    // current value, so the button shows it without writing anything.
    void setParameter (ParameterAddress address);

    // The two-state strip, off above on; drawn only while the button has no text. With
    // resizeToImage the button keeps its position and takes the size of one half (halved again
    // for a "2xResolution" image).
    void setImage (juce::Image image, bool resizeToImage);

    // The outlines of two SVG documents: the off icon and the on icon. A document that does not
    // parse into a drawable leaves its icon empty, and then no icon is drawn.
    void setSVGIcons (const juce::XmlElement* offSvg, const juce::XmlElement* onSvg);

    // Asked first on a right-button press; true consumes the press.
    std::function<bool (const juce::MouseEvent&)> rightClickHandler;
    // The area the icons are fitted into (proportions kept, centred); empty: their own coordinates.
    juce::Rectangle<float> iconBounds;
    bool drawOutline = true;
    bool drawHighlight = true;
    bool drawBody = true;

    void parameterChanged (ParameterAddress address, double value) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void buttonClicked (juce::Button*) override;

    bool drawsOutline() const override { return drawOutline; }
    bool drawsHighlight() const override { return drawHighlight; }

    const juce::Path& getOffIcon() const noexcept { return offIcon; }
    const juce::Path& getOnIcon() const noexcept { return onIcon; }

private:
    ParameterBinding binding;
    Korvidan_TextButton look;
    juce::Path offIcon, onIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleButton)
};

// An icon for configureToggleButton: SVG text and the area it is fitted into.
struct IconSpec
{
    juce::String svgText;
    juce::Rectangle<float> bounds;
};

class ButtonGroup;

// The set-up of a radio-group member: connected edges, on-colour, the icons when both are given
// (with the on icon's bounds); then the group takes the button over.
void configureToggleButton (ButtonGroup& group, std::unique_ptr<ToggleButton> button, juce::Colour onColour,
                            int connectedEdgeFlags, const std::optional<IconSpec>& onIcon = std::nullopt,
                            const std::optional<IconSpec>& offIcon = std::nullopt);

} // namespace korvix
