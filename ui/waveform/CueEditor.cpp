/*
 * Edits the selected cue and its loop over the detail view by mapping bound sample positions to
 * view columns through WaveformRenderer, and columns back to samples. Any bound parameter change
 * reaches parameterChanged, which runs updateMarkers: it places both markers, runs the loop-region
 * callbacks, rebuilds the loop bar and repaints. On a press the mouse handlers pick a drag state
 * from the marker boxes and the loop bar. On a drag they move columns while writing the bound
 * samples, and they pass anything untouched to the parent. Right clicks open one-item menus
 * through the delegate's dialogs, whose choice comes back to handleMenuResult.
 */
#include "ui/waveform/CueEditor.h"

#include "core/CallbackParameters.h"
#include "ui/EditorDelegate.h"
#include "ui/services/DialogService.h"
#include "ui/services/FileLoading.h"
#include "ui/services/Fonts.h"
#include "ui/waveform/CueButton.h"
#include "ui/waveform/WaveformRenderer.h"

#include <cmath>

namespace korvix
{

namespace
{
// Serves two uses: it decides when a marker switches sides, and it extends how far past the last
// column a right-anchored marker still counts as visible.
constexpr int cueMarkerSideMargin = 20; // pixels a box needs beside its column
constexpr float cueTimeBoxGap = 10.0f;

// The raw flags are compared for equality, so a right click with a modifier key held, or with
// another button also down, does not count as a right click here.
bool isOnlyRightButton (const juce::MouseEvent& e)
{
    return e.mods.getRawFlags() == juce::ModifierKeys::rightButtonModifier;
}

// Outlines go down before fills, and a 1 px stroke is centred on the edge, so only the outer half
// of each dark outline stays visible around the cue-coloured box and its stem, which runs from y 3
// to the bottom.
void drawCueMarkerBody (juce::Graphics& g, juce::Rectangle<float> box, int column, int height)
{
    const juce::Rectangle<float> stem ((float) column, 3.0f, 2.0f, (float) (height - 3));
    g.setColour (juce::Colour (0x99000000));
    g.drawRoundedRectangle (box, 2.0f, 1.0f);
    g.drawRoundedRectangle (stem, 2.0f, 1.0f);
    g.setColour (juce::Colour (CueEditor::cueColour));
    g.fillRoundedRectangle (box, 2.0f);
    g.fillRect (stem);
}
} // namespace

void CueEditor::Marker::setColumn (int c, int viewWidth)
{
    // A right-anchored box starts 19 px left of the column, so it spans c-19 to c+1 and ends on
    // the column's 2 px stem.
    const int a = rightAnchored ? 1 : 0;
    column = c;
    // For example, with a view width of 500 a left-anchored marker is visible for columns 0..499,
    // and a right-anchored one for columns 0..519.
    visible = c >= 0 && c <= viewWidth - 1 + cueMarkerSideMargin * a;
    box.setX ((float) (c - 19 * a));
}

bool CueEditor::Marker::hits (juce::Point<int> p) const
{
    const auto px = (float) p.x, py = (float) p.y;
    // The bounds are half-open: a 20x14 box at (100, 0) takes x from 95 to 124 and y from -5 to
    // 18; an invisible marker never hits.
    return visible && px >= box.getX() - 5.0f && py >= box.getY() - 5.0f
           && px < box.getX() - 5.0f + juce::jmax (box.getWidth() + 10.0f, 0.0f)
           && py < box.getY() - 5.0f + juce::jmax (box.getHeight() + 10.0f, 0.0f);
}

CueEditor::CueEditor (EditorDelegate* delegate_)
    : delegate (delegate_),
      selectedCueBinding (delegate_),
      activeBinding (delegate_),
      frameBinding (delegate_),
      loopFrameBinding (delegate_),
      loopBinding (delegate_)
{
    // Only the loop end starts right-anchored; the cue marker starts with its box to the right of
    // its column until the first update decides otherwise.
    loopEndMarker.rightAnchored = true;
    // Every binding reports to this editor, so a change to any of the five reaches
    // parameterChanged.
    for (auto* binding : { &selectedCueBinding, &activeBinding, &frameBinding, &loopFrameBinding, &loopBinding })
        binding->setListener (this);
}

CueEditor::~CueEditor() = default;

void CueEditor::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void CueEditor::setWaveformInfo (std::shared_ptr<WaveformInfo> info)
{
    // The markers stay where they were until isReady holds for the new record.
    waveform = std::move (info);
    updateMarkers();
}

void CueEditor::bindAndListen (ParameterBinding& binding, ParameterAddress address)
{
    // The listener was set in the constructor, so this first value already runs updateMarkers.
    binding.bind (address); // the registration reports the value at once
}

void CueEditor::bindSelectedCue (ParameterAddress address) { bindAndListen (selectedCueBinding, address); }
void CueEditor::bindActive (ParameterAddress address) { bindAndListen (activeBinding, address); }
void CueEditor::bindFrame (ParameterAddress address) { bindAndListen (frameBinding, address); }
void CueEditor::bindLoopFrame (ParameterAddress address) { bindAndListen (loopFrameBinding, address); }
void CueEditor::bindLoop (ParameterAddress address) { bindAndListen (loopBinding, address); }

bool CueEditor::isReady() const noexcept
{
    // The selected-cue and active bindings are not required here; placing markers and grabbing
    // them need only the view data and these three bindings.
    return WaveformRenderer::isViewDataReady (waveform.get()) && frameBinding.isBound() && loopFrameBinding.isBound()
           && loopBinding.isBound();
}

bool CueEditor::isLooping() const
{
    return loopBinding.getValue() != 0.0;
}

bool CueEditor::isCueSet() const
{
    return activeBinding.getValue() != 0.0;
}

int CueEditor::columnOf (juce::int64 samplePosition) const
{
    // Both helpers dereference waveform, so callers must have checked isReady (or the view data)
    // first; the same false flag is used in both directions so a column round-trips.
    return WaveformRenderer::columnOfSample (*waveform, false, samplePosition);
}

juce::int64 CueEditor::sampleAt (int column) const
{
    return WaveformRenderer::sampleOfColumn (*waveform, false, column, getWidth());
}

//==============================================================================
void CueEditor::updateMarkers()
{
    // Nothing is placed until the record and the three bindings are ready.
    if (! isReady())
        return;

    const int width = getWidth();
    const auto rate = waveform->getSampleRate();

    // Each box is placed with the side decided at the previous update, then the side is decided anew.
    const auto p1 = CallbackParameters::toInt64 (frameBinding.getValue());
    const int c1 = columnOf (p1);
    cueMarker.setColumn (c1, width);
    // The cue marker turns right-anchored once fewer than 22 columns remain to its right: with
    // width 500 and c1 480, 500 - 480 - 2 = 18 < 20.
    cueMarker.rightAnchored = cueMarkerSideMargin > width - c1 - 2;
    cueMarker.timeText = formatMinutesSeconds (rate, p1);

    const auto p2 = CallbackParameters::toInt64 (loopFrameBinding.getValue());
    const int c2 = columnOf (p2);
    loopEndMarker.setColumn (c2, width);
    // The loop end keeps its box left of its column from column 20 on; nearer the left edge its
    // box goes to the right so it stays in the view.
    loopEndMarker.rightAnchored = c2 >= cueMarkerSideMargin;
    loopEndMarker.timeText = formatMinutesSeconds (rate, p2);

    // A callback may delete this editor; after that no member may be touched, so the bar and the
    // repaint are skipped.
    juce::Component::SafePointer<CueEditor> self (this);
    notifyLoopRegion();
    if (self == nullptr)
        return;
    updateLoopBar();
    repaint();
}

void CueEditor::updateLoopBar()
{
    if (! isReady())
        return;

    const int width = getWidth();
    // The bar is centred as if it were 15 px tall, although it is 10 px: with a height of 60, y =
    // 22.
    const int y = (getHeight() - 15) / 2;
    const auto cue = CallbackParameters::toInt64 (frameBinding.getValue());
    const auto end = CallbackParameters::toInt64 (loopFrameBinding.getValue());
    const auto viewStart = sampleAt (0);
    const auto viewEnd = sampleAt (width - 1);

    // With both ends off the view on opposite sides the bar spans the full width; with both past
    // the right edge it is empty.
    if (cue < viewStart && end > viewEnd)
    {
        loopBar = { 0, y, width, loopBarHeight };
    }
    else if (cue > viewEnd && end > viewEnd)
    {
        loopBar = { 0, y, 0, 0 };
    }
    else
    {
        // Otherwise the bar starts at the cue's column, or at 0 when the cue is hidden. It ends at
        // the loop end's column; when the loop end is hidden it ends at the right edge, unless
        // both columns lie left of the view. For example, cue 100 and end 300 give {102, y, 200,
        // 10}.
        const int c1 = cueMarker.column, c2 = loopEndMarker.column;
        const int left = cueMarker.visible ? c1 : 0;
        int right = 0;
        if (loopEndMarker.visible)
            right = c2;
        else if (cueMarker.visible || ! (c1 < 0 && c2 < 0))
            right = width;
        loopBar = { left + 2, y, right - left, loopBarHeight };
    }
}

void CueEditor::addLoopRegionCallback (LoopRegionCallback callback)
{
    // Callbacks run in the order they were added; empty functions stay in the list and are skipped
    // when notified.
    loopRegionCallbacks.push_back (std::move (callback));
}

void CueEditor::clearLoopRegionCallbacks()
{
    loopRegionCallbacks.clear();
}

void CueEditor::notifyLoopRegion()
{
    // An unbound active or loop binding reads as off here, while the frames are passed as their
    // converted values whether bound or not.
    const bool cueActive = activeBinding.isBound() && activeBinding.getValue() != 0.0;
    const auto cue = CallbackParameters::toInt64 (frameBinding.getValue());
    const bool loopOn = loopBinding.isBound() && loopBinding.getValue() != 0.0;
    const auto end = CallbackParameters::toInt64 (loopFrameBinding.getValue());
    for (auto& callback : loopRegionCallbacks)
        if (callback)
            callback (cueActive, cue, loopOn, end);
}

// The address and value are ignored: any of the five bindings, the selected cue index included,
// triggers a full re-placement.
void CueEditor::parameterChanged (ParameterAddress, double)
{
    updateMarkers();
}

//==============================================================================
void CueEditor::showMenu (int itemId, const juce::String& text)
{
    // Without a delegate no menu is shown and no command can be chosen.
    if (delegate == nullptr)
        return;
    juce::PopupMenu menu;
    menu.addItem (itemId, text);
    // The result may come back after this editor is gone; the SafePointer drops it then.
    delegate->getDialogs().showMenu (menu, this, [self = juce::Component::SafePointer<CueEditor> (this)] (int chosen) {
        if (self != nullptr)
            self->handleMenuResult (chosen);
    });
}

void CueEditor::handleMenuResult (int itemId)
{
    // The checker stops the remaining listener calls as soon as one of them deletes this editor.
    const juce::Component::BailOutChecker checker (this);
    switch (itemId)
    {
        case deleteCueItem: listeners.callChecked (checker, [this] (Listener& l) { l.cueDeleteRequested (this); }); break;
        case resetCueItem: listeners.callChecked (checker, [this] (Listener& l) { l.cueResetRequested (this); }); break;
        case deleteLoopMarkerItem:
            listeners.callChecked (checker, [this] (Listener& l) { l.loopMarkerDeleteRequested (this); });
            break;
        case resetLoopRegionItem:
            // The loop end is a sample of the view: nothing to compute from without one.
            if (! isReady())
                return;
            // The cue returns to its default, and the loop end moves to the sample at the last
            // column, so the loop then reaches the right edge of the current view.
            frameBinding.resetToDefault();
            if (loopFrameBinding.isBound())
                delegate->setValue (loopFrameBinding.getAddress(), (double) sampleAt (getWidth() - 1), nullptr);
            break;
        default: break;
    }
}

void CueEditor::mouseDown (const juce::MouseEvent& e)
{
    // Cleared on every press so that only a loop drag begun by this press is rounded on release.
    loopChanged = false;
    // A press the editor ignores must not leave the previous press's state to swallow its release.
    dragState = dragNothing;

    if (! isReady())
        return;

    // The reference point for the horizontal deltas in mouseDrag.
    lastMouse = e.getPosition();

    // Only what is drawn can be grabbed: nothing while the cue is unset, the loop parts only while looping.
    if (isCueSet())
    {
        // Where elements overlap, the cue marker wins over the loop end, and the loop end wins
        // over the bar.
        if (cueMarker.hits (lastMouse))
            dragState = dragCue;
        else if (isLooping() && loopEndMarker.hits (lastMouse))
            dragState = dragLoopEnd;
        else if (isLooping() && loopBar.contains (lastMouse))
            dragState = dragLoop;
    }

    const bool rightClick = isOnlyRightButton (e);

    switch (dragState)
    {
        case dragNothing:
            // A right click on empty space offers only the loop reset, and only while looping; a
            // left press goes to the view beneath.
            if (rightClick)
            {
                if (isLooping())
                    showMenu (resetLoopRegionItem, "Reset Loop Region");
            }
            else if (auto* parent = getParentComponent())
            {
                parent->mouseDown (e.getEventRelativeTo (parent));
            }
            break;

        case dragCue:
            if (rightClick)
            {
                if (syncMode == 0)
                    showMenu (deleteCueItem, "Delete Cue");
                else
                    showMenu (resetCueItem, "Reset");
            }
            else
            {
                // A left press on the cue snaps its value to its column's sample and notifies the
                // callbacks even before any movement.
                frameBinding.setValue ((double) sampleAt (cueMarker.column), 0);
                notifyLoopRegion();
            }
            break;

        case dragLoopEnd:
            // A left press on the loop end only arms the drag; its right-click menu exists only
            // outside sync mode.
            if (rightClick && syncMode == 0)
                showMenu (deleteLoopMarkerItem, "Delete Loop Marker");
            break;

        case dragLoop:
            if (rightClick)
            {
                showMenu (resetLoopRegionItem, "Reset Loop Region");
            }
            else
            {
                // The loop drag keeps its own running columns, so both ends can be carried past
                // the view's edges while their samples are clamped separately.
                dragCueColumn = cueMarker.column;
                dragEndColumn = loopEndMarker.column;
            }
            break;

        default: break;
    }
}

void CueEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! isReady() || ! e.mouseWasDraggedSinceMouseDown())
        return;

    // Only horizontal movement counts; a purely vertical move leaves lastMouse unchanged, so small
    // steps add up to later deltas.
    const int dx = e.getPosition().x - lastMouse.x;
    if (dx == 0)
        return;
    lastMouse = e.getPosition();

    const int width = getWidth();

    switch (dragState)
    {
        case dragNothing:
            if (auto* parent = getParentComponent())
                parent->mouseDrag (e.getEventRelativeTo (parent));
            return;

        case dragCue:
        {
            // The cue stays within columns 0..width-2 and, while looping, not past the loop end:
            // with width 500 a move to 510 gives 498, or 300 if the loop end is at 300.
            int c = cueMarker.column + dx;
            if (c < 0)
                c = 0;
            else
            {
                c = juce::jmin (c, width - 2);
                if (isLooping())
                    c = juce::jmin (c, loopEndMarker.column);
            }
            cueMarker.setColumn (c, width);
            frameBinding.setValue ((double) sampleAt (c), 0);
            break;
        }

        case dragLoopEnd:
        {
            int c = loopEndMarker.column + dx;
            // The loop end cannot pass left of the cue and is otherwise capped at width - 2.
            c = c < cueMarker.column ? cueMarker.column : juce::jmin (c, width - 2);
            loopEndMarker.setColumn (c, width);
            loopFrameBinding.setValue ((double) sampleAt (c), 0);
            break;
        }

        case dragLoop:
        {
            loopChanged = true;
            // Each end is clamped to samples 0..length-1 and its marker placed on that sample's
            // column: with 1000 samples, an end dragged beyond the record stays at 999.
            const auto last = (juce::int64) waveform->getLength() - 1;
            dragCueColumn += dx;
            const auto cue = juce::jlimit ((juce::int64) 0, last, sampleAt (dragCueColumn));
            cueMarker.setColumn (columnOf (cue), width);
            frameBinding.setValue ((double) cue, 0);
            dragEndColumn += dx;
            const auto end = juce::jlimit ((juce::int64) 0, last, sampleAt (dragEndColumn));
            loopEndMarker.setColumn (columnOf (end), width);
            loopFrameBinding.setValue ((double) end, 0);
            break;
        }

        default: return;
    }

    // updateMarkers then re-places both markers from the values just written, which also settles
    // their sides.
    juce::Component::SafePointer<CueEditor> self (this);
    notifyLoopRegion();
    if (self == nullptr)
        return;
    updateLoopBar();
    updateMarkers();
}

void CueEditor::mouseUp (const juce::MouseEvent& e)
{
    // A left release with nothing grabbed belongs to the view beneath; cue and loop-end drags
    // already wrote their values while moving, and dragState is cleared at the next press.
    if (dragState == dragNothing && ! isOnlyRightButton (e))
    {
        if (auto* parent = getParentComponent())
            parent->mouseUp (e.getEventRelativeTo (parent));
        return;
    }

    if (loopChanged && isReady())
    {
        // The release rounds both ends to the first samples of their columns.
        frameBinding.setValue ((double) sampleAt (cueMarker.column), 0);
        loopFrameBinding.setValue ((double) sampleAt (loopEndMarker.column), 0);
        dragState = dragNothing;
        loopChanged = false;
        notifyLoopRegion();
    }
}

//==============================================================================
juce::Rectangle<float> CueEditor::getTimeBoxArea (const Marker& marker) const
{
    // The width is the text width rounded up plus 20 px of padding.
    const auto w = std::ceil (Fonts::getRegular13().getStringWidthFloat (marker.timeText)) + 20.0f;
    const auto h = marker.box.getHeight();
    // The box goes 10 px right of the marker when at least w columns remain from the column to the
    // right edge, otherwise 10 px left: with width 500, column 480 and w 60, x = box.getX() - 70.
    const auto x = (float) getWidth() - (float) marker.column >= w ? marker.box.getRight() + cueTimeBoxGap
                                                                   : marker.box.getX() - w - cueTimeBoxGap;
    // The playback pane lays its file-format line over the last 5 px of the view: the loop end's
    // time stays above it (one pixel clear) instead of sitting on the line's text.
    constexpr float formatLineOverlap = 6.0f;
    const auto y = &marker == &loopEndMarker ? juce::jmin (marker.box.getY(), (float) getHeight() - formatLineOverlap - h)
                                             : marker.box.getY();
    // The position is truncated to whole pixels.
    return { (float) (int) x, (float) (int) y, w, h };
}

void CueEditor::drawTimeBox (juce::Graphics& g, const Marker& marker) const
{
    const auto area = getTimeBoxArea (marker);
    g.setColour (juce::Colour (0xC0222222));
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (juce::Colour (cueColour));
    g.setFont (Fonts::getItalicOrRegular (false));
    g.drawText (marker.timeText, area, juce::Justification::centred, true);
}

void CueEditor::paint (juce::Graphics& g)
{
    if (! isReady() || ! isCueSet())
        return;

    // The selected cue index only chooses the label.
    const int n = CallbackParameters::toInt (selectedCueBinding.getValue());
    const bool looping = isLooping();
    const int height = getHeight();

    // The loop end is drawn first, so the cue marker covers it where they overlap; its
    // left-pointing triangle fills the box inset by 6 and 4 px.
    if (looping && loopEndMarker.visible)
    {
        drawCueMarkerBody (g, loopEndMarker.box, loopEndMarker.column, height);
        const auto inner = loopEndMarker.box.reduced (6.0f, 4.0f);
        juce::Path triangle;
        triangle.addTriangle (inner.getX(), inner.getCentreY(), inner.getRight(), inner.getY(), inner.getRight(),
                              inner.getBottom());
        g.setColour (juce::Colour (panelGrey));
        g.fillPath (triangle);
    }

    if (cueMarker.visible)
    {
        drawCueMarkerBody (g, cueMarker.box, cueMarker.column, height);
        juce::String label;
        // Cue indices 0..3 show 1..4; from index 4 upward the box stays blank.
        if (syncMode == 1)
            label = "s";
        else if (n + 1 < 5)
            label = juce::String (n + 1);
        g.setColour (juce::Colour (panelGrey));
        g.setFont (Fonts::getRegular13());
        g.drawText (label, cueMarker.box, juce::Justification::centred, true);
        drawTimeBox (g, cueMarker);
    }

    if (looping)
    {
        // The two dark half-pixel lines along the top and bottom run 2 px shorter than the bar.
        if (loopBar.getWidth() > 0)
        {
            g.setColour (juce::Colour (cueColour));
            g.fillRect (loopBar);
            const auto bar = loopBar.toFloat();
            const auto lineWidth = juce::jmax (bar.getWidth() - 2.0f, 0.0f);
            g.setColour (juce::Colour (0x99000000));
            g.drawRect (juce::Rectangle<float> (bar.getX(), bar.getY(), lineWidth, 0.5f), 1.0f);
            g.drawRect (juce::Rectangle<float> (bar.getX(), bar.getBottom(), lineWidth, 0.5f), 1.0f);
        }
        // While looping, the loop end's time is drawn even when its marker is hidden.
        drawTimeBox (g, loopEndMarker);
    }
}

void CueEditor::resized()
{
    // The loop end sits on the bottom edge; the cue box keeps y 0.
    loopEndMarker.box.setY ((float) getHeight() - loopEndMarker.box.getHeight());
}

//==============================================================================
bool CueEditor::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString() == CueButton::dragDescription;
}

void CueEditor::itemDropped (const SourceDetails& details)
{
    // A drop needs only the view data, not the bindings; the button receives the sample under the
    // drop's x.
    if (! WaveformRenderer::isViewDataReady (waveform.get()))
        return;
    if (auto* button = dynamic_cast<CueButton*> (details.sourceComponent.get()))
        button->notifyDropped (sampleAt (details.localPosition.x));
}

} // namespace korvix
