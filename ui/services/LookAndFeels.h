#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace korvix
{

// The editor's palette and the colours derived from it in hue-saturation-brightness form.
namespace Palette
{
constexpr juce::uint32 text = 0xFFAEB7CA;
constexpr juce::uint32 panelGrey = 0xFF32353A;
constexpr juce::uint32 pressedArrow = 0xFF5C636F;
constexpr juce::uint32 onColour = 0xFFFFB060;

juce::Colour brightText();     // text, brightness x 1.1
juce::Colour menuBackground(); // panel grey, brightness x 0.9
juce::Colour frameLine();      // black at brightness 0.07
}

// A button that chooses which layers of the rounded body the button look-and-feel draws; other
// buttons get both.
class ButtonBodyLayers
{
public:
    virtual ~ButtonBodyLayers() = default;
    virtual bool drawsOutline() const = 0;
    virtual bool drawsHighlight() const = 0;
};

// A combo box with an image the default look-and-feel stretches behind its arrows.
class ComboBoxBackground
{
public:
    virtual ~ComboBoxBackground() = default;
    virtual juce::Image getBackgroundImage() const = 0;
};

// The rounded translucent button body (corner 3). connectedEdgeFlags are juce::Button's
// ConnectedOn... flags: corners next to a connected edge stay square.
void drawButtonShape (juce::Graphics& g, juce::Rectangle<int> area, bool down, int connectedEdgeFlags,
                      bool drawOutline, bool drawHighlight);

// A centred one-line caption in the Medium face (height 11 unless given). A lit caption sits one
// pixel lower and glows in its own colour.
void drawButtonCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, bool lit,
                        juce::Colour colour, std::optional<float> fontHeight = std::nullopt);

// The glow of a lit caption or icon, drawn before the shape is filled: a soft halo in its colour
// and a thin dark edge just above it.
void drawLitGlow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour);

// The outline of an SVG document's drawing; empty for a missing document or one that yields no
// drawable.
juce::Path outlineOfSvg (const juce::XmlElement* svg);

// The icon scaled to fit the bounds (proportions kept, centred); an empty area leaves it in its
// own coordinates.
juce::Path fitIconInto (juce::Path icon, juce::Rectangle<float> bounds);

// A sunken frame: light upper-left and dark lower-right inner lines inside a dark rounded outline.
void drawBevelFrame (juce::Graphics& g, juce::Rectangle<int> area, float cornerSize);

// The default look of the editor's combo boxes, popup menus and labels.
class Korvidan_DefaultLookAndFeel : public juce::LookAndFeel_V4
{
public:
    Korvidan_DefaultLookAndFeel();

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    // Message boxes with their icon whole in the margin left of the text.
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
};

// The look of the editor's push and toggle buttons: a two-state image strip (up or off above,
// down or on below) for a button without text, else the rounded body and a caption.
class Korvidan_TextButton : public juce::LookAndFeel_V4
{
public:
    void setImage (juce::Image image);
    const juce::Image& getImage() const noexcept { return buttonImage; }

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

private:
    juce::Image buttonImage;
};

// The preset box: no box drawing, only its centred text.
class Korvidan_PresetMenuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    Korvidan_PresetMenuLookAndFeel();

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;
};

// The playlist rows' menu buttons: three bars.
class Korvidan_TrackMenuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    Korvidan_TrackMenuLookAndFeel();

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

} // namespace korvix
