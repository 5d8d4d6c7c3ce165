// The model's parameter listener.

#include "core/Korvidan.h"

#include "core/Constants.h"
#include "core/KorvidanIndices.h"

namespace korvix
{

using namespace modelindices;

// Only the global and analysis scopes are handled; a change in any other scope returns without
// effect.
void Korvidan::parameterChanged (ParameterAddress address, double value)
{
    if (address.scope == globalSection)
        onGlobalChanged (address.index, value);
    else if (address.scope == analysisSection)
        onAnalysisChanged (address.index, value);
}

void Korvidan::startMatch (int track)
{
    // A track whose sample is not ready starts no match.
    if (! sampleManager.isSampleReady (track))
        return;

    const int mode = CallbackParameters::toInt (scopes.preferences->getValue (Pref::matchMode));
    if (mode == LoudnessManager::matchToTarget)
        loudnessManager.setTarget ((float) scopes.preferences->getValue (Pref::matchReference));
    loudnessManager.start (mode);
}

// Swaps in the track whose selection must not switch the stream, and keeps the value it replaced;
// the destructor puts that value back, so nested guards unwind in order. onGlobalChanged compares
// a new selection with this value before forcing AB Switch.
Korvidan::StreamKeepingSelection::StreamKeepingSelection (Korvidan& m, int track) noexcept
    : model (m), previous (m.streamKeptForTrack.exchange (track, std::memory_order_acq_rel))
{
}

Korvidan::StreamKeepingSelection::~StreamKeepingSelection()
{
    model.streamKeptForTrack.store (previous, std::memory_order_release);
}

void Korvidan::onGlobalChanged (int index, double value)
{
    using P = CallbackParameters;
    // The selected track is read from the scope on every notification, since all branches act on
    // it, not only a track change.
    const int t = P::toInt (scopes.global->getValue (G::selectedTrack));
    auto* scope = trackScope (t);
    if (scope == nullptr) // a damaged document's selection names no track
        return;

    const int mode = P::toInt (scope->getValue (T::trackSync));

    switch (index)
    {
        case G::selectedTrack:
            // Reset, AB switching and cue copying happen only on a real change; a repeated
            // notification of the same track still reaches the restart trigger below.
            if (t != lastSelectedTrack)
            {
                lastSelectedTrack = t;
                if (scopes.preferences->getValue (Pref::bTrackReset) != 0.0)
                {
                    analyzer.requestAnalysisReset();
                    loudnessManager.resetLoudnessAnalysers();
                }

                // A restored document brings its own "AB Switch", written before the track.
                if (! isApplyingDocument() && streamKeptForTrack.load (std::memory_order_acquire) != t)
                    setModelValue (*scopes.global, G::abSwitch, 1.0);

                // The host's "Selected Cue" is the selected track's. Left at the previous track's
                // (the host switched tracks with the editor closed), the editor's next opening,
                // lighting the track's cue by a click, told the host then, as an edit the user
                // never made. Taken as selected first, so that it moves nothing here.
                const int cue = P::toInt (scope->getValue (T::selectedCue));
                if (! isApplyingDocument() && cue >= 0 && cue < syncCue
                    && cue != P::toInt (scopes.global->getValue (G::selectedCue)))
                {
                    lastSelectedCue = cue;
                    setModelValue (*scopes.global, G::selectedCue, (double) cue);
                }
            }
            // In cue or sync mode every track notification is passed on, including repeats of the
            // current track.
            if (mode == cueMode || mode == syncMode)
                restartTrigger.noteValue (t);
            break;

        case G::selectedCue:
        {
            const int cue = P::toInt (value);
            // A value equal to the last one is ignored; the track-change branch sets
            // lastSelectedCue before writing, so its own write ends here.
            if (cue != lastSelectedCue)
            {
                // In sync mode the track keeps its own selected cue; only the play position moves.
                if (mode != syncMode)
                    scope->setValue (T::selectedCue, value, this, changeSourceModel);
                lastSelectedCue = cue;
                setCueAtPlayPosition (t, cue);
            }
            break;
        }

        case G::trackGain:
            scope->setValue (T::trackGain, value, this, changeSourceModel);
            break;

        case G::loudnessMatch:
            // Only the value 1 starts a match; returning to 0 does nothing.
            if (value == 1.0)
                startMatch (t);
            break;

        case G::loudnessMatchAll:
            if (value == 1.0)
            {
                const auto table = sampleManager.readTable();
                // Every loaded, available track without a measurement is sent for measuring before
                // the match, since onMatchResult relates the other tracks to each other through
                // their loudness.
                for (int j = 0; j < P::numTracks; ++j)
                {
                    const auto& sample = table->getLoadedSample (j);
                    if (sample != nullptr && sample->isAvailable() && sample->getLoudness() <= SampleInfo::notMeasured)
                        sampleManager.measureLoudness (j); // only noted when off the message thread
                }
                startMatch (t);
            }
            break;

        default:
            break;
    }
}

void Korvidan::onAnalysisChanged (int index, double value)
{
    using P = CallbackParameters;

    switch (index)
    {
        case A::filterPreset:
            // Choosing a preset enables the filter and rewrites its edges, then the zoom follows
            // them if it is locked.
            applyFilterPreset (P::toInt (value), true);
            lockFrequencyZoomToFilter();
            break;

        case A::filterSwitch: filterBank.setOn (value != 0.0); break;
        case A::filterMode: filterBank.setMode (P::toInt (value)); break;
        case A::filterSlope: filterBank.setSlope (P::toInt (value)); break;

        case A::filterLowFreq:
            filterBank.setLowFrequency ((float) value);
            // Each edge change is remembered as the current preset's edge, so reselecting that
            // preset brings it back.
            storeFilterPresetEdges();
            lockFrequencyZoomToFilter();
            break;

        case A::filterHighFreq:
            filterBank.setHighFrequency ((float) value);
            storeFilterPresetEdges();
            lockFrequencyZoomToFilter();
            break;

        default:
            break;
    }
}

} // namespace korvix
