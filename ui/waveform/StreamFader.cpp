/*
 * Turns mouse gestures into a normalised value, clamps it to 0..1 and writes it through a
 * ParameterBinding, and draws the fader from the stored value. setNormalisedValue and
 * parameterChanged both keep normalisedValue and plainValue in step and repaint, so paint only
 * reads them. Changes made elsewhere arrive through the binding's listener, which bindParameter
 * sets. mouseDown records the pointer position that mouseDrag then moves from.
 */
#include "ui/waveform/StreamFader.h"

#include "ui/services/LookAndFeels.h"

#include <algorithm>

namespace korvix
{

namespace
{
constexpr double streamFaderFineFactor = 0.05;
}

StreamFader::StreamFader (ParameterDelegate* delegate) : binding (delegate)
{
    setColour (faderColourId, juce::Colour (Palette::text));
}

StreamFader::~StreamFader()
{
    binding.unbind();
}

void StreamFader::bindParameter (ParameterAddress address)
{
    binding.setListener (this);
    binding.bind (address);
}

// Height 100 gives mid 50 and travel 44. Value 1.0 puts the centre at 50 - 43 = 7, 0.5 puts it at
// 50, and 0.0 puts it at 50 + 44 = 94, so the centre stays knobHalf plus one pixel from the top
// and knobHalf from the bottom.
int StreamFader::knobYFor (double value) const noexcept
{
    const int height = getHeight();
    const int mid = height / 2;
    const int travel = (int) (height * 0.5 - knobHalf);
    // The upper half has one pixel less travel than the lower one.
    if (value > 0.5)
        return (int) ((float) mid - (float) ((value - 0.5) * 2.0) * (float) (travel - 1));
    return (int) ((float) ((0.5 - value) * 2.0) * (float) travel + (float) mid);
}

void StreamFader::setNormalisedValue (double value)
{
    normalisedValue = std::clamp (value, 0.0, 1.0);
    // Unbound, the plain value is the normalised one.
    plainValue = binding.isBound() ? binding.fromNormalised (normalisedValue) : normalisedValue;
    binding.setValue (plainValue, 0);
    repaint();
}

// Stores the value and redraws, writing nothing back to the binding.
void StreamFader::parameterChanged (ParameterAddress, double plain)
{
    plainValue = plain;
    normalisedValue = binding.toNormalised (plain);
    repaint();
}

void StreamFader::mouseDown (const juce::MouseEvent& e)
{
    lastMousePosition = e.getPosition();
    const int knobTop = knobYFor (normalisedValue) - knobHalf;
    const auto& p = lastMousePosition;
    const bool onKnob = p.x >= 0 && p.x <= knobSize - 1 && p.y >= knobTop && p.y <= knobTop + knobSize - 1;
    if (onKnob)
        return; // only starts a drag

    // Off the knob, a click maps y to a value. Height 100 gives travel 88, so y 50 gives 1 - 44/88
    // = 0.5. Any y at or above knobHalf gives 1.0, and a y past the bottom gives a value below 0,
    // which setNormalisedValue clamps.
    const int travel = getHeight() - knobSize;
    if (travel > 0)
        setNormalisedValue (1.0 - std::max (0, p.y - knobHalf) / (double) travel);
}

void StreamFader::mouseDrag (const juce::MouseEvent& e)
{
    const int travel = getHeight() - knobSize;
    // The delta is measured from the previous event, with upward movement positive. With travel
    // 88, a 44-pixel upward drag adds 0.5, or 0.025 with shift; storing the position on each call
    // keeps a step from being counted twice.
    double delta = travel > 0 ? (lastMousePosition.y - e.getPosition().y) / (double) travel : 0.0;
    lastMousePosition = e.getPosition();
    if (e.mods.isShiftDown())
        delta *= streamFaderFineFactor;
    setNormalisedValue (normalisedValue + delta);
}

void StreamFader::mouseUp (const juce::MouseEvent& e)
{
    // The reset comes after whatever the click or drag before it has already written.
    if (e.mods.isCtrlDown())
        binding.resetToDefault();
}

void StreamFader::mouseDoubleClick (const juce::MouseEvent&)
{
    binding.resetToDefault();
}

void StreamFader::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A reversed wheel is flipped, so the same physical turn moves the fader the same way.
    double delta = wheel.deltaY * 0.1;
    if (wheel.isReversed)
        delta = -delta;
    if (e.mods.isShiftDown())
        delta *= streamFaderFineFactor;
    setNormalisedValue (normalisedValue + delta);
}

void StreamFader::paint (juce::Graphics& g)
{
    const auto colour = findColour (faderColourId);
    const auto x = (float) (getWidth() / 2);
    const int knobY = knobYFor (normalisedValue);

    g.setColour (colour.darker (0.4f));
    // Draws a dim full-height line, then the bright segment from the middle to the knob centre,
    // above or below the middle depending on which side of 0.5 the value lies.
    g.drawLine (x, 0.0f, x, (float) getHeight(), 1.5f);
    g.setColour (colour);
    g.drawLine (x, (float) (getHeight() / 2), x, (float) knobY, 1.5f);

    const juce::Rectangle<float> knob (1.0f, (float) (knobY - knobHalf), (float) knobSize, (float) knobSize);
    g.setColour (juce::Colour (0xFF555555).darker (0.4f));
    g.fillRoundedRectangle (knob, (float) knobHalf);
    g.setColour (colour);
    g.drawRoundedRectangle (knob, (float) knobHalf, 1.5f);
}

} // namespace korvix
