#include "ui/waveform/CueEditor.h"

#include "core/CallbackParameters.h"

namespace korvix
{

CueEditor::CueEditor (ParameterDelegate* delegate)
    : selectedCueBinding (delegate), activeBinding (delegate), frameBinding (delegate), loopFrameBinding (delegate),
      loopBinding (delegate)
{
    setInterceptsMouseClicks (false, false);
}

CueEditor::~CueEditor() = default;

void CueEditor::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void CueEditor::setWaveformInfo (std::shared_ptr<WaveformInfo> info)
{
    waveform = std::move (info);
    updateMarkers();
}

static void bindCueEditorBinding (ParameterBinding& binding, CueEditor* editor, ParameterAddress address)
{
    binding.bind (address);
    binding.setListener (editor);
}

void CueEditor::bindSelectedCue (ParameterAddress address) { bindCueEditorBinding (selectedCueBinding, this, address); }
void CueEditor::bindActive (ParameterAddress address) { bindCueEditorBinding (activeBinding, this, address); }
void CueEditor::bindFrame (ParameterAddress address) { bindCueEditorBinding (frameBinding, this, address); }
void CueEditor::bindLoopFrame (ParameterAddress address) { bindCueEditorBinding (loopFrameBinding, this, address); }
void CueEditor::bindLoop (ParameterAddress address) { bindCueEditorBinding (loopBinding, this, address); }

void CueEditor::updateMarkers()
{
    ++markerUpdates;
    notifyLoopRegion();
}

void CueEditor::addLoopRegionCallback (LoopRegionCallback callback)
{
    loopRegionCallbacks.push_back (std::move (callback));
}

void CueEditor::clearLoopRegionCallbacks()
{
    loopRegionCallbacks.clear();
}

void CueEditor::notifyLoopRegion()
{
    const bool cueActive = activeBinding.isBound() && activeBinding.getValue() != 0.0;
    const auto cue = CallbackParameters::toInt64 (frameBinding.getValue());
    const bool loopOn = loopBinding.isBound() && loopBinding.getValue() != 0.0;
    const auto end = CallbackParameters::toInt64 (loopFrameBinding.getValue());
    for (auto& callback : loopRegionCallbacks)
        if (callback)
            callback (cueActive, cue, loopOn, end);
}

void CueEditor::parameterChanged (ParameterAddress, double)
{
    updateMarkers();
}

} // namespace korvix
