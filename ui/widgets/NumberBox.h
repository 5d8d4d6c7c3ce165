#pragma once

#include "core/ParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

// The numeric field of the editor: shows a parameter's value as text and changes its normalised
// value by vertical drag or mouse wheel; double-click or ctrl-click resets it, a right-click or
// ctrl-click asks the listeners for a menu. Converts with the bound parameter's spec, or with a
// private spec whose values go to the listeners instead of a parameter.
class NumberBox : public juce::Component,
                  public ParameterListener,
                  public juce::SettableTooltipClient
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // After a change made through the box, with the new plain value.
        virtual void numberBoxValueChanged (NumberBox*, float /*value*/) {}
        // On a right-button or ctrl press.
        virtual void numberBoxMenuRequested (NumberBox*) {}
    };

    enum ColourIds
    {
        backgroundColourId = 0x1001200,
        textColourId = 0x1001201
    };

    explicit NumberBox (ParameterDelegate* delegate);
    ~NumberBox() override;

    // Binds the box (dropping an earlier address and any private spec); it shows the value at once.
    void setParameter (ParameterAddress address);
    void setParameterSpec (const ParameterSpec& spec);

    // The user's change: clamped to 0..1, written to the bound parameter (not with a private
    // spec) and told to the listeners.
    void setNormalisedValue (double value);
    // For boxes with a private spec: shows the value (limited to its range) without telling the
    // listeners, and writes it when bound.
    void setValue (float plainValue);

    // Shown in place of the value while the box is disabled; an empty text shows the value.
    void setDisabledText (const juce::String& text);
    // Shown in place of the value when it reaches the maximum.
    void setAtMaximumText (const juce::String& text);

    // Draws the image and a bevel frame instead of the filled box. With resizeToImage the box
    // keeps its position and takes the image's size (halved for a "2xResolution" image).
    void setImage (juce::Image image, bool resizeToImage);
    void setPositionAndImage (int x, int y, juce::Image image);

    void addListener (Listener* listener);

    double getNormalisedValue() const noexcept { return normalisedValue; }
    double getPlainValue() const noexcept { return plainValue; }
    // The text the last paint drew.
    const juce::String& getDisplayText() const noexcept { return displayText; }
    ParameterBinding& getBinding() noexcept { return binding; }

    // Set by owners.
    bool fineByDefault = false; // shift then gives the coarse step
    float dragPixelsPerRange = 200.0f;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    void parameterChanged (ParameterAddress address, double value) override;

protected:
    // Where the last mouse-down or drag event was; a subclass with a drag of its own moves it on.
    juce::Point<int> lastMousePosition;

private:
    // The private spec, or the bound parameter's; a default one while there is neither.
    ParameterSpec currentSpec() const;
    double stepFor (double step, const juce::ModifierKeys& mods) const;

    juce::ListenerList<Listener> listeners;
    ParameterBinding binding;
    double normalisedValue = 0.0;
    double plainValue = 0.0;
    juce::String displayText;
    bool hasDisabledText = false;
    juce::String disabledText;
    juce::String atMaximumText;
    bool imageMode = false;
    juce::Image image;
    bool hasOwnSpec = false;
    ParameterSpec ownSpec;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberBox)
};

} // namespace korvix
