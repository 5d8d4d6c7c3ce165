/*
 * Keeps a normalised value (0..1) and a plain value in step. User gestures go through
 * setNormalisedValue, which converts with the current spec, writes the binding unless a private
 * spec is set, and tells the listeners. Binding callbacks arrive in parameterChanged, which only
 * updates both values and repaints. setValue is the owner's route for boxes with a private spec.
 * paint turns the plain value into text through the same spec, or shows the disabled or at-maximum
 * text instead.
 */
#include "ui/widgets/NumberBox.h"

#include "ui/services/Fonts.h"
#include "ui/services/ImageTable.h"
#include "ui/services/LookAndFeels.h"

namespace korvix
{

namespace
{
// The share of a step taken in fine mode; for example, a drag step of 0.1 becomes 0.005.
constexpr double fineStepFactor = 0.05;
// Normalised change per unit of wheel deltaY, before the fine factor: a deltaY of 0.5 moves the
// value by 0.05.
constexpr double wheelStepFactor = 0.1;
constexpr float numberBoxCorner = 3.0f;
}

NumberBox::NumberBox (ParameterDelegate* delegate) : binding (delegate)
{
    setColour (backgroundColourId, juce::Colour (0xFF202125));
    setColour (textColourId, juce::Colour (Palette::text));
    binding.setListener (this);
}

NumberBox::~NumberBox()
{
    binding.unbind();
    listeners.clear();
}

void NumberBox::setParameter (ParameterAddress address)
{
    hasOwnSpec = false;
    binding.bind (address);
}

void NumberBox::setParameterSpec (const ParameterSpec& spec)
{
    ownSpec = spec;
    hasOwnSpec = true;
}

ParameterSpec NumberBox::currentSpec() const
{
    // A private spec wins even while the box is bound, so conversions then ignore the parameter's
    // spec.
    if (hasOwnSpec)
        return ownSpec;
    return binding.isBound() ? binding.getSpec() : ParameterSpec();
}

void NumberBox::setNormalisedValue (double value)
{
    // Clamped before conversion, so a drag past either end stays at that end of the range.
    normalisedValue = juce::jlimit (0.0, 1.0, value);
    plainValue = currentSpec().fromNormalised (normalisedValue);

    // With a private spec the owner acts on the listener call instead.
    if (! hasOwnSpec)
        binding.setValue (plainValue, 0);

    // A listener may delete the box; the checker then stops both the walk and the repaint below.
    juce::Component::BailOutChecker checker (this);
    const auto told = (float) plainValue;
    listeners.callChecked (checker, [this, told] (Listener& l) { l.numberBoxValueChanged (this, told); });

    if (! checker.shouldBailOut())
        repaint();
}

void NumberBox::setValue (float newPlainValue)
{
    // Uses ownSpec directly rather than currentSpec, and calls no listeners; the plain value is
    // clamped, the normalised one is converted from the unclamped input.
    normalisedValue = ownSpec.toNormalised (newPlainValue);
    plainValue = juce::jlimit (ownSpec.min, ownSpec.max, (double) newPlainValue);
    repaint();
    binding.setValue (plainValue, 0);
}

void NumberBox::setDisabledText (const juce::String& text)
{
    disabledText = text;
    hasDisabledText = text.isNotEmpty();
    repaint();
}

void NumberBox::setAtMaximumText (const juce::String& text)
{
    atMaximumText = text;
}

void NumberBox::setImage (juce::Image newImage, bool resizeToImage)
{
    if (resizeToImage && newImage.isValid())
    {
        // A high-resolution image is shown at half its pixel size: a 120x40 image gives a 60x20
        // box.
        const int divisor = isHighResolutionImage (newImage) ? 2 : 1;
        setSize (newImage.getWidth() / divisor, newImage.getHeight() / divisor);
    }
    imageMode = true;
    image = std::move (newImage);
    repaint();
}

void NumberBox::setPositionAndImage (int x, int y, juce::Image newImage)
{
    setTopLeftPosition (x, y);
    setImage (std::move (newImage), true);
}

void NumberBox::addListener (Listener* listener)
{
    if (listener != nullptr && ! listeners.contains (listener))
        listeners.add (listener);
}

void NumberBox::parameterChanged (ParameterAddress, double value)
{
    plainValue = value;
    normalisedValue = binding.toNormalised (value);
    repaint();
}

double NumberBox::stepFor (double step, const juce::ModifierKeys& mods) const
{
    // Shift and fineByDefault act as an exclusive or: either one alone gives the fine step, both
    // together give the normal step.
    return mods.isShiftDown() != fineByDefault ? step * fineStepFactor : step;
}

void NumberBox::mouseDown (const juce::MouseEvent& e)
{
    // The next drag step is measured from this position.
    lastMousePosition = e.getPosition();

    // The right button's own flag; ctrl asks for the menu too, and resets on the release.
    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
    {
        juce::Component::BailOutChecker checker (this);
        listeners.callChecked (checker, [this] (Listener& l) { l.numberBoxMenuRequested (this); });
    }
}

void NumberBox::mouseDrag (const juce::MouseEvent& e)
{
    // Up increases; each step is measured from the previous event, so the change accumulates.
    const double step = (double) (lastMousePosition.y - e.getPosition().y) / (double) dragPixelsPerRange;
    // Example: 20 px up at 200 px per range gives a step of 0.1 (0.005 fine); the stored position
    // then moves on for the next event.
    lastMousePosition = e.getPosition();
    setNormalisedValue (normalisedValue + stepFor (step, e.mods));
}

void NumberBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A reversed wheel has its sign flipped, so the same physical direction still increases the
    // value.
    const double step = (double) (wheel.isReversed ? -wheel.deltaY : wheel.deltaY) * wheelStepFactor;
    setNormalisedValue (normalisedValue + stepFor (step, e.mods));
}

void NumberBox::mouseDoubleClick (const juce::MouseEvent&)
{
    binding.resetToDefault();
}

void NumberBox::mouseUp (const juce::MouseEvent& e)
{
    // The ctrl press has already asked for a menu in mouseDown; the release also resets the value.
    if (e.mods.isCtrlDown())
        binding.resetToDefault();
}

void NumberBox::paint (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();

    // In image mode the image is stretched over the whole box and then framed.
    if (imageMode)
    {
        g.setOpacity (1.0f);
        if (image.isValid())
            g.drawImage (image, 0, 0, width, height, 0, 0, image.getWidth(), image.getHeight());
        drawBevelFrame (g, getLocalBounds(), numberBoxCorner);
    }
    else
    {
        g.setColour (findColour (backgroundColourId));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), numberBoxCorner);
    }

    g.setColour (findColour (textColourId));
    g.setFont (Fonts::getRegular13());

    // A disabled box draws in grey; with no disabled text it still shows the value, in grey.
    if (! isEnabled())
    {
        g.setColour (juce::Colour (0xFF808080));
        if (hasDisabledText)
        {
            // Stored so that getDisplayText reports what this paint drew.
            displayText = disabledText;
            g.drawText (disabledText, 0, 0, width, height, juce::Justification::centred, true);
            return;
        }
    }

    const auto spec = currentSpec();
    // The at-maximum text replaces the value once plainValue reaches spec.max.
    displayText = atMaximumText.isNotEmpty() && plainValue >= spec.max ? atMaximumText
                                                                       : spec.valueToText ((float) plainValue);

    const int textWidth = juce::roundToInt (Fonts::getRegular13().getStringWidthFloat (displayText));
    // Text narrower than the box goes on one line, 1 px lower; otherwise it wraps to the box
    // width, with the first baseline at mid-height.
    if (textWidth < width)
        g.drawText (displayText, 0, 1, width, height, juce::Justification::centred, false);
    else
        g.drawMultiLineText (displayText, 0, height / 2, width, juce::Justification::centred, 0.0f);
}

} // namespace korvix
