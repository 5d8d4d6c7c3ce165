/*
 * Implements the playlist row. Drags of audio files from the system and drags of other rows both
 * swap the text for a drop prompt while they hover, and put the old text back on exit. Drops,
 * clicks and row drags are passed on to the listeners. A press that moves further than the drag
 * threshold starts a row drag on the enclosing drag container and turns the release into no click.
 * Resting the mouse on text wider than the row minus the reserved width starts a delay timer; a
 * second timer then raises the scroll amount, which paint uses to slide the text left inside a
 * clip.
 */
#include "tracks/FileDrop.h"

#include "ui/services/FileLoading.h"
#include "ui/services/Fonts.h"

#include <cmath>

namespace korvix
{

namespace
{
constexpr juce::uint32 fileDropAccent = 0xFFD18952;

// The accent with red, green and blue each scaled by 1/1.4 and truncated: 0xFF95613A.
juce::Colour fileDropIdleTextColour()
{
    const juce::Colour c (fileDropAccent);
    const auto scale = [] (juce::uint8 v) { return (juce::uint8) (v * 0.71428573f); };
    return juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha());
}
} // namespace

FileDrop::FileDrop() = default;

FileDrop::~FileDrop()
{
    // Both timers are stopped here, so that no tick reaches a row that is being destroyed.
    stopTimer (hoverDelayTimer);
    stopTimer (scrollTimer);
}

void FileDrop::addListener (Listener* listener)
{
    if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void FileDrop::removeListener (Listener* listener)
{
    std::erase (listeners, listener);
}

template <typename Call>
void FileDrop::callListeners (Call&& call)
{
    // A listener may delete the row or remove listeners while it is called. The safe pointer stops
    // the loop once the row is gone. The size check skips indices that removals have left past the
    // end, and walking backwards keeps the entries not yet visited in place.
    const juce::Component::SafePointer<FileDrop> self (this);
    for (auto i = (int) listeners.size() - 1; i >= 0; --i)
    {
        if (self == nullptr)
            return;
        if (i < (int) listeners.size())
            call (*listeners[(size_t) i]);
    }
}

void FileDrop::setText (const juce::String& newText)
{
    // One exchange, so a pending paint sees the old text or the new one, never a mix.
    juce::String replacement (newText);
    text.swapWith (replacement);
    repaint();
}

void FileDrop::setHighlighted (bool shouldBeHighlighted)
{
    highlighted = shouldBeHighlighted;
    repaint();
}

void FileDrop::setRegularStyle (bool regular)
{
    regularStyle = regular;
    repaint();
}

void FileDrop::showPrompt()
{
    // Keeps what was showing, so that restoreText can put it back when the drag leaves or lands.
    savedText = text;
    setText (dropPrompt);
}

void FileDrop::restoreText()
{
    setText (savedText);
}

//==============================================================================
bool FileDrop::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One supported file is enough to accept the drag; filesDropped then hands the whole list on,
    // unsupported names included.
    for (const auto& file : files)
        if (isSupportedAudioFile (file))
            return true;
    return false;
}

void FileDrop::fileDragEnter (const juce::StringArray&, int, int)
{
    showPrompt();
}

void FileDrop::fileDragExit (const juce::StringArray&)
{
    restoreText();
}

void FileDrop::filesDropped (const juce::StringArray& files, int, int)
{
    // The prompt stays until the playlist shows the loaded track's name.
    callListeners ([this, &files] (Listener& l) { l.filesDropped (*this, files); });
}

bool FileDrop::isInterestedInDragSource (const SourceDetails& details)
{
    auto* source = dynamic_cast<FileDrop*> (details.sourceComponent.get());
    // Only another row that carries the move description is accepted, so a row never takes a drop
    // of itself.
    return source != nullptr && source != this && details.description.toString() == moveDescription;
}

void FileDrop::itemDragEnter (const SourceDetails&)
{
    showPrompt();
}

void FileDrop::itemDragExit (const SourceDetails&)
{
    restoreText();
}

void FileDrop::itemDropped (const SourceDetails& details)
{
    // Unlike a file drop, a row drop puts the old text back at once, before the listeners run.
    restoreText();
    auto* source = details.sourceComponent.get();
    callListeners ([this, source] (Listener& l) { l.rowDropped (*this, source); });
}

//==============================================================================
void FileDrop::mouseDown (const juce::MouseEvent&)
{
    // Cleared on every press, so each press can become either one drag or one click.
    draggedSincePress = false;
}

void FileDrop::mouseDrag (const juce::MouseEvent& e)
{
    // Once this press has started a drag, the rest of its drag events are ignored; the pointer
    // must move more than dragThreshold (5) pixels first.
    if (draggedSincePress || e.getDistanceFromDragStart() <= dragThreshold)
        return;

    // On the editor's container, so that the drag can land on another row; a row standing
    // alone drags inside itself.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr)
        container = this;
    // No second drag is started while the container already has one running.
    if (container->isDragAndDropActive())
        return;

    draggedSincePress = true;
    container->startDragging (moveDescription, this);
}

void FileDrop::mouseUp (const juce::MouseEvent& e)
{
    if (draggedSincePress)
        return;
    const bool shift = e.mods.isShiftDown();
    callListeners ([this, shift] (Listener& l) { l.rowClicked (*this, shift); });
}

void FileDrop::mouseEnter (const juce::MouseEvent&)
{
    mouseIsOver = true;
    // The measurement uses the same font choice and rounding as paint. For example, with a row 200
    // wide the room is 178, and a text measured at 178.3 rounds to 179, so it overflows.
    textOverflows = std::ceil (Fonts::getItalicOrRegular (! regularStyle).getStringWidthFloat (text))
                    > (float) (getWidth() - reservedWidth);
    if (textOverflows)
        startTimer (hoverDelayTimer, hoverDelayMilliseconds);
}

void FileDrop::mouseExit (const juce::MouseEvent&)
{
    mouseIsOver = false;
    // Text that fits never started the timers or a scroll, so there is nothing to undo.
    if (! textOverflows)
        return;
    stopTimer (hoverDelayTimer);
    stopTimer (scrollTimer);
    scrollAmount = 0.0f;
    repaint();
}

void FileDrop::timerCallback (int timerId)
{
    if (timerId == hoverDelayTimer)
    {
        stopTimer (hoverDelayTimer);
        // The mouse may have left during the delay, and then no scroll starts.
        if (mouseIsOver)
        {
            scrollAmount = 0.0f;
            startTimer (scrollTimer, scrollStepMilliseconds);
        }
    }
    else if (timerId == scrollTimer)
    {
        // Each tick adds 0.05 every 40 ms. The timer stops on the first tick that finds the amount
        // above 1, so the last step can leave it a little over 1, after roughly a second of
        // scrolling.
        if (scrollAmount > 1.0f)
        {
            stopTimer (scrollTimer);
            return;
        }
        scrollAmount += scrollStep;
        repaint();
    }
}

//==============================================================================
void FileDrop::paint (juce::Graphics& g)
{
    const auto font = Fonts::getItalicOrRegular (! regularStyle);
    juce::Colour textColour;

    if (highlighted)
    {
        g.setColour (juce::Colour (fileDropAccent));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
        textColour = juce::Colours::black;
    }
    else
    {
        textColour = fileDropIdleTextColour();
    }

    const float available = (float) (getWidth() - reservedWidth);
    const float textWidth = std::ceil (font.getStringWidthFloat (text));
    // Recomputed on each paint, because the text or the width can have changed since mouseEnter
    // measured it.
    textOverflows = textWidth > available;

    juce::Rectangle<float> area (0.0f, 1.0f, available, (float) getHeight());
    if (textOverflows && scrollAmount > 0.0f)
    {
        g.reduceClipRegion (area.toNearestInt());
        // The area is shifted left by the overflow times the scroll amount. With text 250 wide and
        // 178 of room, an amount of 0.5 moves it 36 left, and an amount of 1 moves it 72 left,
        // which lines its right end up with the room's edge.
        area.setX (-(textWidth - available) * scrollAmount);
        area.setWidth (textWidth);
    }

    if (textNeedsSystemFont (text))
    {
        // The system font path draws 2 smaller than the row font.
        drawTextWithSystemFont (g, text, font.getHeight() - 2.0f, textColour, juce::Justification::centred, area);
        return;
    }

    g.setColour (textColour);
    g.setFont (font);
    // When the text is not scrolling, an overflowing name is cut short with an ellipsis, because
    // the last argument allows one.
    g.drawText (text, area, juce::Justification::centred, true);
}

} // namespace korvix
