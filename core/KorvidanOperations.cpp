// The model's operations for the editor.

#include "core/Korvidan.h"

#include "core/KorvidanIndices.h"

#include <algorithm>
#include <cmath>

namespace korvix
{

using namespace modelindices;

ParameterScope* Korvidan::trackScope (int track) const noexcept
{
    return CallbackParameters::isTrack (track) ? scopes.tracks[(size_t) track] : nullptr;
}

void Korvidan::setModelValue (ParameterScope& scope, int index, double value)
{
    // The model's own writes pass nullptr as the source, while the listener's writes into track
    // scopes pass this; both carry changeSourceModel.
    scope.setValue (index, value, nullptr, changeSourceModel);
}

bool Korvidan::isOpenGLEnabled() const noexcept
{
    return scopes.preferences->getValue (Pref::openGL) != 0.0;
}

// Copies every analysis and loudness parameter into the analyzer's settings in one pass;
// applySettings comes last so the analyzer takes the whole set at once.
void Korvidan::updateAnalysis()
{
    using P = CallbackParameters;
    const auto& an = *scopes.analysis;
    const auto& lo = *scopes.loudness;

    analyzer.setFFTWindow (P::toInt (an.getValue (A::fftWindowType)));
    analyzer.setFFTSize (P::toInt (an.getValue (A::fftWindowSize)));

    const bool followTransport = an.getValue (A::analysisTransport) != 0.0;
    // When following the transport, activity mirrors bPlaying, which processPiece writes each
    // block; otherwise the Analysis Active parameter decides.
    analyzer.setActive (followTransport ? transport.bPlaying.load (std::memory_order_acquire)
                                        : an.getValue (A::analysisActive) != 0.0);

    auto& s = analyzer.getSettings();
    s.plotType = P::toInt (an.getValue (A::plotType));
    // Weighting applies only to plot type 0; any other plot type gets 0.
    s.spectrumWeighting = s.plotType == 0 ? P::toInt (an.getValue (A::fftWeighting)) : 0;

    const bool zoom = an.getValue (A::frequencyZoomSwitch) != 0.0;
    s.lowestFrequency = zoom ? P::toInt (an.getValue (A::frequencyZoomLow)) : (int) lowestEdge;
    s.highestFrequency = zoom ? P::toInt (an.getValue (A::frequencyZoomHigh)) : (int) highestEdge;

    // Four consecutive parameters from multiBandFrequency1, indices 5 to 8, give the zone
    // frequencies.
    for (int i = 0; i < 4; ++i)
        s.zoneFrequencies[i] = (float) an.getValue (A::multiBandFrequency1 + i);

    const int tab = P::toInt (scopes.global->getValue (G::selectedTab));
    // Tab values decide which measurements run: 1 spectrum, 2 meter and correlation, 3 meter and
    // pan, 4 or 5 loudness. Following the transport keeps loudness on in any tab.
    s.loudnessEnabled = tab == 4 || tab == 5 || followTransport;
    s.spectrumEnabled = tab == 1;
    s.spectralPanEnabled = tab == 3;
    s.meterEnabled = tab == 2 || tab == 3;
    s.spectralCorrelationEnabled = tab == 2;

    // The toggle multiplies the time, so toggle 1 with time 500 gives a hold of 500, and toggle 0
    // gives 0.
    const auto holdTime = [&an] (int toggle, int time) { return (float) (an.getValue (toggle) * an.getValue (time)); };
    s.spectrumReleaseRate = (float) an.getValue (A::spectrumPeakDecay);
    s.spectrumHoldTime = holdTime (A::spectrumPeakHoldToggle, A::spectrumHoldTime);
    s.spectrumAveragingTime = (float) (an.getValue (A::spectrumAverageTime) / 1000.0);
    s.panReleaseRate = (float) an.getValue (A::panPeakDecay);
    s.panHoldTime = holdTime (A::panPeakHoldToggle, A::panHoldTime);
    s.panAveragingTime = (float) (an.getValue (A::panAverageTime) / 1000.0);
    s.correlationReleaseRate = (float) an.getValue (A::correlationPeakDecay);
    s.correlationHoldTime = holdTime (A::correlationPeakHoldToggle, A::correlationHoldTime);
    s.correlationAveragingTime = (float) (an.getValue (A::correlationAverageTime) / 1000.0);

    s.meterHistoryScrolling = an.getValue (A::correlationHistoryScroll) != 0.0;
    s.meterHistoryWindow = (float) an.getValue (A::correlationTimeWindow);
    s.loudnessHistoryWindow = (float) lo.getValue (L::timeWindow);
    s.dynamicsTarget = (float) lo.getValue (L::dynamicsMinPsr);
    s.loudnessHistoryScrolling = lo.getValue (L::historyScrolling) != 0.0;
    s.integratedShown = lo.getValue (L::integrated) != 0.0;
    s.shortTermShown = lo.getValue (L::shortTerm) != 0.0;
    s.momentaryShown = lo.getValue (L::momentary) != 0.0;

    analyzer.applySettings();
}

// Presets 0 to 4 read their stored edges, rounded and clamped, so 4.6 becomes 10 and 30000 becomes
// 22050; any other preset gets the full 10 to 22050 range. With enable false the filter switch
// keeps its state. The mode is always written as 1.
void Korvidan::applyFilterPreset (int preset, bool enable)
{
    auto& an = *scopes.analysis;
    double low = lowestEdge, high = highestEdge;

    if (preset >= 0 && preset < 5)
    {
        // Stored edges come from documents: keep them inside the filter's range.
        low = std::clamp (std::round (an.getValue (presetEdges[preset][0])), lowestEdge, highestEdge);
        high = std::clamp (std::round (an.getValue (presetEdges[preset][1])), lowestEdge, highestEdge);
    }

    const bool on = enable || an.getValue (A::filterSwitch) != 0.0;
    setModelValue (an, A::filterSwitch, on ? 1.0 : 0.0);
    setModelValue (an, A::filterMode, 1.0);
    setModelValue (an, A::filterLowFreq, low);
    setModelValue (an, A::filterHighFreq, high);
}

// Rounded edges are stored only while the preset is 0 to 4; other presets keep nothing.
void Korvidan::storeFilterPresetEdges()
{
    auto& an = *scopes.analysis;
    const int preset = CallbackParameters::toInt (an.getValue (A::filterPreset));
    if (preset < 0 || preset >= 5)
        return;

    setModelValue (an, presetEdges[preset][0], std::round (an.getValue (A::filterLowFreq)));
    setModelValue (an, presetEdges[preset][1], std::round (an.getValue (A::filterHighFreq)));
}

// Does nothing unless the zoom lock is set; otherwise it turns zoom on and sets the zoom range
// from the filter mode.
void Korvidan::lockFrequencyZoomToFilter()
{
    auto& an = *scopes.analysis;
    if (an.getValue (A::filterZoomLock) == 0.0)
        return;

    if (an.getValue (A::frequencyZoomSwitch) == 0.0)
        setModelValue (an, A::frequencyZoomSwitch, 1.0);

    const double low = an.getValue (A::filterLowFreq), high = an.getValue (A::filterHighFreq);
    const auto zoomTo = [&] (double from, double to) {
        setModelValue (an, A::frequencyZoomLow, from);
        setModelValue (an, A::frequencyZoomHigh, to);
    };

    // Mode 0 zooms from lowestEdge to the low edge, 1 to the band between both edges, and 2 from
    // the high edge to highestEdge; other modes leave the range as it is. With low 200 and high
    // 5000, mode 0 gives 10 to 200.
    switch (CallbackParameters::toInt (an.getValue (A::filterMode)))
    {
        case 0: zoomTo (lowestEdge, low); break;
        case 1: zoomTo (low, high); break;
        case 2: zoomTo (high, highestEdge); break;
        default: break;
    }
}

// Acts once per cue: it returns for an invalid or inactive cue, or when the cue's loop is already
// set, and marks the loop set at the end.
void Korvidan::locateToSelectedCue (int track)
{
    auto* scope = trackScope (track);
    if (scope == nullptr)
        return;

    const int c = CallbackParameters::toInt (scope->getValue (T::selectedCue));
    if (! isCue (c) || scope->getValue (T::cueActive + c) == 0.0 || scope->getValue (T::cueLoopSet + c) != 0.0)
        return;

    const auto table = sampleManager.readTable();
    const auto& sample = table->getLoadedSample (track);
    if (sample == nullptr)
        return;

    // Both voices play the slot's record, so the playing source is as long as the file.
    const auto* slot = slotTable.getSlot (track);
    const int kind = slot != nullptr ? slot->getSourceKind() : -1;
    const bool voice = kind == SampleSlot::memorySource || kind == SampleSlot::streamingSource;
    // Other sources count one frame less. For a memory source of 1000 frames, cue frame 200 moves
    // the slot to 200 with loop end 1000, while cue frame 1200 moves nothing and keeps loop end
    // 999.
    const int64_t length = voice ? sample->getLength() : sample->getLength() - 1;

    const int64_t frame = CallbackParameters::toInt64 (scope->getValue (T::cueFrame + c));
    int64_t loopEnd = sample->getLength() - 1;
    if (frame < length)
    {
        slotTable.setPosition (track, frame);
        loopEnd = length;
    }

    setModelValue (*scope, T::cueLoopFrame + c, (double) loopEnd);
    setModelValue (*scope, T::cueLoopSet + c, 1.0);
}

// An active cue is jumped to; an inactive one is created at the current position.
void Korvidan::setCueAtPlayPosition (int track, int cue)
{
    auto* scope = trackScope (track);
    if (scope == nullptr || ! isCue (cue))
        return;

    const bool bPlaying = transport.bPlaying.load (std::memory_order_acquire);

    if (scope->getValue (T::cueActive + cue) != 0.0)
    {
        // While playing, a regular cue goes through the restart trigger; when stopped, or for the
        // sync cue, the slot position is set at once.
        if (bPlaying && cue != syncCue)
        {
            restartTrigger.setValue (cue);
        }
        else
        {
            // The slot takes the sync offset off in SYNC itself.
            slotTable.setPosition (track, CallbackParameters::toInt64 (scope->getValue (T::cueFrame + cue)));
            if (cue == syncCue && bPlaying)
                slotTable.requestSelectionResync();
        }
        return;
    }

    const auto table = sampleManager.readTable();
    const auto& sample = table->getLoadedSample (track);
    if (sample == nullptr)
        return;

    // A new regular cue records the slot's position (0 without a slot) and a loop end at the last
    // frame; the sync cue is only marked active, with its loop end at the sample length.
    if (cue != syncCue)
    {
        // The slot's own reading: the table's also reports resampler misses, which may log, and
        // this can run on the audio thread.
        const auto* slot = slotTable.getSlot (track);
        setModelValue (*scope, T::cueFrame + cue, (double) (slot != nullptr ? slot->getPosition() : 0));
        setModelValue (*scope, T::cueActive + cue, 1.0);
        setModelValue (*scope, T::cueLoopFrame + cue, (double) (sample->getLength() - 1));
    }
    else
    {
        setModelValue (*scope, T::cueActive + cue, 1.0);
        setModelValue (*scope, T::cueLoopFrame + cue, (double) sample->getLength());
    }
}

void Korvidan::resetTrackSync (int track)
{
    if (auto* scope = trackScope (track))
        setModelValue (*scope, T::trackSync, scopes.preferences->getValue (Pref::trackSync));
}

void Korvidan::clearTrackCues (int track)
{
    auto* scope = trackScope (track);
    if (scope == nullptr)
        return;

    setModelValue (*scope, T::selectedCue, 0.0);
    // Zeroes all five per-cue groups for every cue; the sync box frame is cleared only by
    // clearSyncPoint.
    for (int c = 0; c < numCues; ++c)
        for (int first : { T::cueActive, T::cueFrame, T::cueLoop, T::cueLoopSet, T::cueLoopFrame })
            setModelValue (*scope, first + c, 0.0);
}

void Korvidan::clearSyncPoint (int track)
{
    if (auto* scope = trackScope (track))
        setModelValue (*scope, T::cueSyncBoxFrame, 0.0);
}

// Returns the position to sync to, or none when the host is taken as stopped.
std::optional<int64_t> Korvidan::getHostSyncPosition()
{
    const double sinceLastBlock = juce::Time::getMillisecondCounterHiRes()
                                  - transport.lastCallbackTime.load (std::memory_order_acquire);
    const juce::PluginHostType host;
    const bool stoppedInWavelab = (host.isWavelab() || host.isWavelabLegacy())
                                  && ! transport.wasPlaying.load (std::memory_order_acquire);

    // More than 100 ms without a callback, or Wavelab not playing, counts as stopped: the position
    // is dropped, and the next result will come from the play start position.
    if (sinceLastBlock > 100.0 || stoppedInWavelab)
    {
        transport.hostPosition.store (std::nullopt);
        transport.useStartPosition.store (true);
        return std::nullopt;
    }

    // Taking the block's position empties it in one step, so a block that arrives meanwhile is
    // not lost.
    const auto current = transport.hostPosition.exchange (std::nullopt);
    const auto source = transport.useStartPosition.load() ? transport.playStartPosition.load() : current;
    // The flag stays set until the start position yields a value; the block position is emptied
    // even when the start position is returned.
    transport.useStartPosition.store (! source.has_value());
    return source;
}

void Korvidan::onMatchResult (float offsetA, float offsetB) noexcept
{
    const int track = slotTable.firstActiveSlot();
    auto* scope = trackScope (track);
    if (scope == nullptr)
        return;

    // A gain the match moves stays within its fader's range. Scopes store values unclamped and
    // the gain stages play them, while the host's normalised value (what the fader and the host
    // show) stops at the range's end: two streams far apart in loudness would otherwise play
    // tens of dB above the fader's top without anything showing it.
    const auto setGain = [this] (ParameterScope& target, int index, double decibels) {
        const auto& spec = target.getSpec (index);
        setModelValue (target, index, std::clamp (decibels, spec.min, spec.max));
    };

    const int mode = loudnessManager.getMatchMode();
    // B's offset goes to that track's gain for B-to-A, lowest and target matching; A's offset goes
    // to the A fader for A-to-B, lowest and target matching.
    if (mode == LoudnessManager::matchBToA || mode == LoudnessManager::matchToLowest || mode == LoudnessManager::matchToTarget)
        setGain (*scope, T::trackGain, scope->getValue (T::trackGain) + offsetB);
    if (mode == LoudnessManager::matchAToB || mode == LoudnessManager::matchToLowest || mode == LoudnessManager::matchToTarget)
        setGain (*scopes.global, G::aStreamFader, scopes.global->getValue (G::aStreamFader) + offsetA);

    if (scopes.global->getValue (G::loudnessMatchAll) == 0.0)
        return;

    const auto table = sampleManager.readTable();
    const auto& playing = table->getLoadedSample (track);
    const double lt = playing != nullptr ? playing->getLoudness() : 0.0;

    // A playing file whose loudness is not measured yet gives no reference: relating the other
    // tracks to -200 LUFS would push their gains some 180 dB down.
    if (lt <= SampleInfo::notMeasured)
        return;

    const double g = scope->getValue (T::trackGain);
    // Each other measured track gets the playing track's loudness minus its own, plus the playing
    // track's gain. A playing track at -14 with gain 2 and another at -20 gives 8 dB, which is
    // then clamped to the gain range.
    for (int j = 0; j < CallbackParameters::numTracks; ++j)
    {
        const auto& other = table->getLoadedSample (j);
        if (j == track || other == nullptr || ! other->isAvailable() || other->getLoudness() <= SampleInfo::notMeasured)
            continue;

        setGain (*scopes.tracks[(size_t) j], T::trackGain, (lt - other->getLoudness()) + g);
    }
}

} // namespace korvix
