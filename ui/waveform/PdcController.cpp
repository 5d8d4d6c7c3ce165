/*
 * Implements the delay-compensation panel and its delay box. The box is a NumberBox dragged
 * vertically; a double-click shows a text field filled with the rounded delay, and Return applies
 * the typed sample count as a fraction of the parameter's maximum. The field is created and
 * destroyed only through setTextFieldHeld. While the field has the focus it is a global mouse
 * listener, so a press anywhere else takes the focus away, and focus loss or Escape hides it. The
 * panel binds its switches in the constructor, lays them out at fixed positions and paints its own
 * frame and captions.
 */
#include "ui/waveform/PdcController.h"

#include "core/CallbackParameters.h"

namespace korvix
{

namespace
{
constexpr double pdcDragFine = 0.05, pdcDragFinest = 0.0005;
}

//==============================================================================
PdcController::DelayNumberBox::FocusAwareTextEditor::FocusAwareTextEditor() : juce::TextEditor (juce::String(), 0) {}

PdcController::DelayNumberBox::FocusAwareTextEditor::~FocusAwareTextEditor()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

// Presses on other components arrive here too, so the event is converted to this editor's
// coordinates before the bounds test and before it is forwarded.
void PdcController::DelayNumberBox::FocusAwareTextEditor::mouseDown (const juce::MouseEvent& e)
{
    // As a global listener it hears presses anywhere: one elsewhere ends the typing.
    const auto local = e.getEventRelativeTo (this);
    if (getLocalBounds().contains (local.getPosition()))
        juce::TextEditor::mouseDown (local);
    else
        giveAwayKeyboardFocus();
}

// The global listener is added only while focused and removed on focus loss and in the destructor,
// so it is not left registered.
void PdcController::DelayNumberBox::FocusAwareTextEditor::focusGained (FocusChangeType cause)
{
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    juce::TextEditor::focusGained (cause);
}

void PdcController::DelayNumberBox::FocusAwareTextEditor::focusLost (FocusChangeType cause)
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    juce::TextEditor::focusLost (cause);
}

//==============================================================================
PdcController::DelayNumberBox::DelayNumberBox (ParameterDelegate* delegate_) : NumberBox (delegate_), delegate (delegate_)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    // The panel's dark field shows through.
    setColour (backgroundColourId, juce::Colour (0x00000000));
    // With fine as the default, mouseDrag scales the step down without shift and leaves it
    // unscaled with shift.
    fineByDefault = true;
    dragPixelsPerRange = 1000.0f;

    // Set on the shared look-and-feel: every text field drawn with it takes them.
    auto& look = getLookAndFeel();
    look.setColour (juce::TextEditor::textColourId, findColour (textColourId));
    look.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    look.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF202125));
    look.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));

    // The box starts holding a text field.
    setTextFieldHeld (true);
}

PdcController::DelayNumberBox::~DelayNumberBox()
{
    setTextFieldHeld (false);
}

// Calling it with the state it already has does nothing, so repeated calls are harmless.
void PdcController::DelayNumberBox::setTextFieldHeld (bool held)
{
    if (held == (textField != nullptr))
        return;

    if (! held)
    {
        // Typing, if any, ends unapplied, as when the field loses the focus.
        textField->onFocusLost = nullptr;
        textField->onEscapeKey = nullptr;
        textField->onReturnKey = nullptr;
        textField.reset();
        return;
    }

    textField = std::make_unique<FocusAwareTextEditor>();
    addChildComponent (*textField);
    textField->setJustification (juce::Justification::centred);
    textField->setFont (juce::Font (13.0f, juce::Font::plain));
    // At most six digits, so the largest typed value is 999999.
    textField->setInputRestrictions (6, "0123456789");
    textField->setSelectAllWhenFocused (true);
    // Handled after the loss: a window manager that takes the window's focus at each click (one
    // into the field too) has handed it straight back to the field by then, and typing goes on.
    textField->onFocusLost = [this] {
        if (! textField->hasKeyboardFocus (false))
            textField->setVisible (false);
    };
    textField->onEscapeKey = [this] { textField->setVisible (false); };
    textField->onReturnKey = [this] { applyTypedValue(); };
    // Places the new field inside the box before it is first shown.
    resized();
}

// Typing 480 with a spec maximum of 1000 sets the normalised value 0.48.
void PdcController::DelayNumberBox::applyTypedValue()
{
    // Digits only, so an empty field reads 0; values above the maximum clamp to it.
    const double typed = textField->getText().getDoubleValue();
    const auto spec = delegate->getSpec (getBinding().getAddress());
    setNormalisedValue (typed / spec.max);
    textField->setVisible (false);
}

void PdcController::DelayNumberBox::mouseDrag (const juce::MouseEvent& e)
{
    // Screen y grows downward, so an upward drag gives a positive step.
    double step = (double) (lastMousePosition.y - e.getPosition().y) / (double) dragPixelsPerRange;
    lastMousePosition = e.getPosition();

    if (e.mods.isAltDown())
        step *= pdcDragFinest;
    else if (e.mods.isShiftDown() != fineByDefault)
        step *= pdcDragFine;

    // The box keeps the unrounded value, so steps below one sample add up.
    setNormalisedValue (getNormalisedValue() + step);
}

// Double-clicks do nothing while no field is held.
void PdcController::DelayNumberBox::mouseDoubleClick (const juce::MouseEvent&)
{
    if (textField == nullptr)
        return;
    // The field shows the current value rounded to whole samples, for example 12.7 becomes 13.
    textField->setText (juce::String (juce::roundToInt (getPlainValue())), true);
    textField->setVisible (true);
    textField->grabKeyboardFocus();
}

void PdcController::DelayNumberBox::resized()
{
    if (textField != nullptr)
        textField->setBounds (2, 2, juce::jmax (getWidth() - 4, 0), juce::jmax (getHeight() - 4, 0));
}

//==============================================================================
PdcController::PdcController (EditorDelegate* delegate)
    : delayBox (delegate),
      listenSwitch (delegate, "Listen A + B"),
      activeSwitch (delegate, "Active"),
      closeButton (delegate, "X")
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { &listenSwitch, &closeButton, &delayBox, &activeSwitch })
        addAndMakeVisible (c);

    delayBox.setParameter ({ "Analysis", CallbackParameters::pdcValue });
    delayBox.setTooltip ("Increase / decrease samples amount until the A+B stream are in sync.");
    activeSwitch.setParameter ({ "Analysis", CallbackParameters::pdcSwitch });
    activeSwitch.setTooltip ("Click to bypass Plugin Delay Compensation (PDC).");
    activeSwitch.addListener (this);
    listenSwitch.setParameter ({ "Global", CallbackParameters::listenAPlusB });
    listenSwitch.setTooltip ("Click to listen to both streams A and B");
    closeButton.setTooltip ("Close the PDC controller");
    closeButton.addListener (this);
}

PdcController::~PdcController() = default;

// The flag and the visibility change together; the listen switch is toggled with notification, so
// closing the panel also turns "Listen A + B" off.
void PdcController::setOpen (bool shouldBeOpen)
{
    open = shouldBeOpen;
    setVisible (shouldBeOpen);
    listenSwitch.setToggleState (shouldBeOpen, juce::sendNotification);
}

void PdcController::buttonClicked (juce::Button* button)
{
    // The two switches write their own parameters.
    if (button == &closeButton)
        setOpen (false);
}

void PdcController::resized()
{
    delayBox.setBounds (71, 35, 62, 20);
    listenSwitch.setBounds (141, 9, 86, 20);
    closeButton.setBounds (207, 35, 20, 20);
    activeSwitch.setBounds (141, 35, 60, 20);
}

void PdcController::paint (juce::Graphics& g)
{
    // The frame is inset one pixel so its 1-pixel outline is not clipped at the edges.
    const juce::Rectangle<float> frame (1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0), (float) juce::jmax (getHeight() - 2, 0));
    g.setColour (juce::Colour (0xFF464952));
    g.fillRoundedRectangle (frame, 4.0f);
    g.setColour (juce::Colour (0xFF000000));
    g.drawRoundedRectangle (frame, 4.0f, 1.0f);

    g.setColour (juce::Colour (0xFF1D1E21));
    // The dark field runs from x 8 to 133; the delay box covers its right part (x 71 to 133), and
    // "samples" is centred in its left 62 pixels.
    g.fillRoundedRectangle (8.0f, 35.0f, 125.0f, 20.0f, 4.0f);

    g.setColour (juce::Colour (0xFF919EAE));
    g.setFont (12.0f);
    g.drawText ("samples", juce::Rectangle<int> (8, 35, 125 / 2, 20), juce::Justification::centred, true);

    g.setColour (juce::Colour (0xFFB6C6D9));
    g.setFont (13.0f);
    g.drawText ("Manual Align", juce::Rectangle<int> (7, 8, 127, 22), juce::Justification::centred, true);
}

} // namespace korvix
