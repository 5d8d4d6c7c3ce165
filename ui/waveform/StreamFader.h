#pragma once

#include "core/ParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

// The thin vertical volume fader beside a stream's meter: a centre line, a coloured segment from
// the middle (the parameter's normalised 0.5) to the knob, and a round knob. A click off the knob
// jumps there, a drag or the wheel moves it (shift: a twentieth as far), a double-click or a
// release with ctrl held resets the parameter to its default.
class StreamFader : public juce::Component,
                    public ParameterListener,
                    public juce::SettableTooltipClient
{
public:
    enum ColourIds
    {
        faderColourId = 0x1001200
    };

    static constexpr int knobSize = 12, knobHalf = 6;

    explicit StreamFader (ParameterDelegate* delegate);
    ~StreamFader() override;

    // Shows the parameter's value at once; the fader must be bound before it is used.
    void bindParameter (ParameterAddress address);
    // Clamped to 0..1, written to the parameter with the fader as the source.
    void setNormalisedValue (double value);

    double getNormalisedValue() const noexcept { return normalisedValue; }
    double getPlainValue() const noexcept { return plainValue; }
    const ParameterBinding& getBinding() const noexcept { return binding; }
    // The y of the knob's centre for a normalised value at the current height.
    int knobYFor (double value) const noexcept;

    void parameterChanged (ParameterAddress address, double plain) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

private:
    ParameterBinding binding;
    double normalisedValue = 0.0;
    double plainValue = 0.0;
    juce::Point<int> lastMousePosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StreamFader)
};

} // namespace korvix
