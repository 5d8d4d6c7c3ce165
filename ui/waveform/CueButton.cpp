/*
 * A cue marker button whose press, drag and release handlers share the moved flag, so a press that
 * became a drag neither toggles nor notifies a click. A left click flips the on state and tells
 * listeners, a left drag past the threshold starts a drag-and-drop carrying the drag description,
 * and a right click shows a delete menu through the delegate's dialogs. Without text it paints a
 * plain rectangle in the cue colour, filled when on; with text it uses the shared button body and
 * caption.
 */
#include "ui/waveform/CueButton.h"

#include "ui/services/DialogService.h"
#include "ui/services/LookAndFeels.h"

namespace korvix
{

namespace
{
constexpr juce::uint32 cueButtonColour = 0xFFD18952;
}

CueButton::CueButton (EditorDelegate* d) : delegate (d) {}

CueButton::~CueButton() = default;

void CueButton::addListener (Listener* listener)
{
    listeners.add (listener); // juce::ListenerList adds each listener once
}

// Unchanged text skips the repaint; setConnectedEdges does the same.
void CueButton::setText (const juce::String& newText)
{
    if (newText == text)
        return;
    text = newText;
    repaint();
}

void CueButton::setConnectedEdges (int flags)
{
    if (flags == connectedEdges)
        return;
    connectedEdges = flags;
    repaint();
}

// Sets the state without telling listeners, unlike a click.
void CueButton::setActive (bool shouldBeOn)
{
    on = shouldBeOn;
    repaint();
}

void CueButton::notifyDropped (juce::int64 samplePosition)
{
    // The checker stops the calls if a listener deletes this button.
    listeners.callChecked (juce::Component::BailOutChecker (this),
                           [this, samplePosition] (Listener& l) { l.cueButtonDropped (this, samplePosition); });
}

void CueButton::mouseDown (const juce::MouseEvent& e)
{
    // Every press resets moved, so a right press also clears a drag left over from an earlier
    // press.
    moved = false;

    if (! e.mods.isRightButtonDown() || delegate == nullptr)
        return;

    juce::PopupMenu menu;
    menu.addItem (deleteCueItem, "Delete Cue");
    // The menu answers later, when the button may be gone; the safe pointer drops the answer then,
    // and any item other than delete does nothing.
    delegate->getDialogs().showMenu (menu, this, [self = juce::Component::SafePointer<CueButton> (this)] (int itemId) {
        if (self != nullptr && itemId == deleteCueItem)
            self->listeners.callChecked (juce::Component::BailOutChecker (self.getComponent()),
                                         [b = self.getComponent()] (Listener& l) { l.cueButtonDeleteRequested (b); });
    });
}

void CueButton::mouseDrag (const juce::MouseEvent& e)
{
    // A press that stays within the click's tolerance is a click, never also a drag. (The
    // framework's own dragged flag is also set by a press held for 300 ms, which is still a click.)
    if (! e.mods.isLeftButtonDown() || e.getDistanceFromDragStart() < dragThreshold)
        return;

    moved = true;

    // A drag only starts under a drag-and-drop container and when none is active, so further drag
    // events during the drag start nothing.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        if (! container->isDragAndDropActive())
            container->startDragging (juce::var (dragDescription), this);
}

void CueButton::mouseUp (const juce::MouseEvent& e)
{
    // mouseUp's modifiers still hold the button being released.
    if (! e.mods.isLeftButtonDown() || moved)
        return;

    // The state flips before listeners run, so they see the new value.
    on = ! on;
    // A listener may delete the button, so repaint only if it still exists.
    juce::Component::SafePointer<CueButton> self (this);
    listeners.callChecked (juce::Component::BailOutChecker (this), [this] (Listener& l) { l.cueButtonClicked (this); });
    if (self != nullptr)
        repaint();
}

void CueButton::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds();

    if (text.isEmpty())
    {
        g.setColour (juce::Colour (cueButtonColour));
        if (on)
            g.fillRect (area);
        else
            g.drawRect (area, 1);
        return;
    }

    drawButtonShape (g, area, on, connectedEdges, drawOutline, drawHighlight);
    // A lit caption uses the on colour, otherwise the text colour.
    drawButtonCaption (g, text, area, on, juce::Colour (on ? Palette::onColour : Palette::text));
}

} // namespace korvix
