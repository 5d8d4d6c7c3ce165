/*
 * Draws a numbered disc with a stem at the column of each set cue over the overview strip, and
 * turns a release on a disc into a listener call. Each of the five cues has a frame binding and an
 * active binding; any change repaints. Positions map to columns through WaveformRenderer with the
 * true flag. Presses and drags always go to the parent. A release is matched against the discs by
 * where the button went down, and goes to the parent when no disc is hit. Dropped cue buttons
 * receive the overview sample under the drop point.
 */
#include "ui/waveform/CueOverview.h"

#include "core/CallbackParameters.h"
#include "ui/services/Fonts.h"
#include "ui/waveform/CueButton.h"
#include "ui/waveform/WaveformRenderer.h"

namespace korvix
{

CueOverview::CueOverview (ParameterDelegate* delegate)
{
    // Index i of both arrays belongs to cue i.
    for (int i = 0; i < numCues; ++i)
    {
        frameBindings.add (new ParameterBinding (delegate));
        activeBindings.add (new ParameterBinding (delegate));
    }
    for (auto* binding : frameBindings)
        binding->setListener (this);
    for (auto* binding : activeBindings)
        binding->setListener (this);
}

CueOverview::~CueOverview()
{
    // Removing from an OwnedArray deletes the binding; the active bindings go first, back to
    // front.
    for (int i = activeBindings.size(); --i >= 0;)
        activeBindings.remove (i);
    for (int i = frameBindings.size(); --i >= 0;)
        frameBindings.remove (i);
}

void CueOverview::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void CueOverview::bindCueFrame (int cue, ParameterAddress address)
{
    // Out of range this asserts in debug builds; OwnedArray's operator[] then yields nullptr, and
    // the bind is skipped.
    jassert (juce::isPositiveAndBelow (cue, numCues));
    if (auto* binding = frameBindings[cue])
        binding->bind (address);
}

void CueOverview::bindCueActive (int cue, ParameterAddress address)
{
    jassert (juce::isPositiveAndBelow (cue, numCues));
    if (auto* binding = activeBindings[cue])
        binding->bind (address);
}

void CueOverview::setTrackScope (const std::string& scopeName)
{
    // All ten bindings share one track scope.
    for (auto* binding : frameBindings)
        binding->setScope (scopeName);
    for (auto* binding : activeBindings)
        binding->setScope (scopeName);
}

void CueOverview::setWaveformInfo (std::shared_ptr<WaveformInfo> info)
{
    waveform = std::move (info);
    repaint();
}

bool CueOverview::isReady() const noexcept
{
    if (! WaveformRenderer::isViewDataReady (waveform.get()))
        return false;
    // Every cue's pair must be bound, not just the ones in use.
    for (int i = 0; i < numCues; ++i)
        if (! frameBindings[i]->isBound() || ! activeBindings[i]->isBound())
            return false;
    return true;
}

bool CueOverview::isCueSet (int cue) const
{
    // Both helpers index the arrays unchecked and the column helper dereferences waveform, so the
    // cue must be 0..4 and isReady must hold.
    return activeBindings[cue]->getValue() != 0.0;
}

int CueOverview::getCueColumn (int cue) const
{
    const auto frame = CallbackParameters::toInt64 (frameBindings[cue]->getValue());
    return WaveformRenderer::columnOfSample (*waveform, true, frame);
}

void CueOverview::parameterChanged (ParameterAddress, double)
{
    repaint();
}

//==============================================================================
void CueOverview::mouseDown (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDown (e.getEventRelativeTo (parent));
}

void CueOverview::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDrag (e.getEventRelativeTo (parent));
}

void CueOverview::mouseUp (const juce::MouseEvent& e)
{
    if (! isReady())
        return;

    // Where the button went down: a press on a disc that became a drag of the zoom window still counts.
    const int mx = juce::roundToInt (e.mouseDownPosition.x);
    const int my = juce::roundToInt (e.mouseDownPosition.y);

    for (int i = 0; i < numCues; ++i)
    {
        if (! isCueSet (i))
            continue;
        const int c = getCueColumn (i);
        // The hit area runs from c-7 to c+8 across and from the top down to itemSize: with c = 100
        // it spans x 93..108. The lowest-numbered set cue under the press is reported, the fifth
        // included.
        if (mx >= c - 7 && my >= 0 && mx < c + 9 && my < itemSize)
        {
            listeners.callChecked (juce::Component::BailOutChecker (this),
                                   [this, i] (Listener& l) { l.cueOverviewClicked (this, i); });
            return;
        }
    }

    if (auto* parent = getParentComponent())
        parent->mouseUp (e.getEventRelativeTo (parent));
}

void CueOverview::paint (juce::Graphics& g)
{
    if (! isReady())
        return;

    const auto height = (float) getHeight();
    const auto corner = (float) (itemSize / 2);

    // The fifth cue, the sync point, has no mark; later cues are drawn over earlier ones.
    for (int i = 0; i < 4; ++i)
    {
        if (! isCueSet (i))
            continue;
        const int c = getCueColumn (i);
        // For an even itemSize the disc's centre lands on c + 1, the middle of the 2 px stem.
        const juce::Rectangle<float> disc ((float) (c - itemSize / 2 + 1), 0.0f, (float) itemSize, (float) itemSize);
        const juce::Rectangle<float> stem ((float) c, 0.0f, 2.0f, height);

        // Dark outlines go first and the fills cover their inner halves, as with the editor's
        // markers.
        g.setColour (juce::Colour (0x99000000));
        g.drawRoundedRectangle (disc, corner, 1.0f);
        g.drawRoundedRectangle (stem, 0.0f, 1.0f);
        g.setColour (juce::Colour (WaveformRenderer::waveColour));
        g.fillRect (stem);
        g.fillRoundedRectangle (disc, corner);
        g.setColour (juce::Colours::black);
        g.setFont (Fonts::getRegular13());
        g.drawText (juce::String (i + 1), disc, juce::Justification::centred, true);
    }
}

//==============================================================================
bool CueOverview::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString() == CueButton::dragDescription;
}

void CueOverview::itemDropped (const SourceDetails& details)
{
    // Unlike the editor, a drop here needs every binding bound as well as the view data.
    if (! isReady())
        return;
    if (auto* button = dynamic_cast<CueButton*> (details.sourceComponent.get()))
        button->notifyDropped (WaveformRenderer::sampleOfColumn (*waveform, true, details.localPosition.x, getWidth()));
}

} // namespace korvix
