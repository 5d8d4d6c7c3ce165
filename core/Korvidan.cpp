#include "core/Korvidan.h"

#include "core/Constants.h"
#include "core/KorvidanAudioProcessor.h"
#include "core/XmlTags.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <cmath>

namespace korvix
{

namespace
{
// Parameter indices used by the editor operations and the listener, beyond the callback's own.
namespace G
{
    enum
    {
        abSwitch = CallbackParameters::abSwitch,
        aStreamFader = CallbackParameters::aStreamFader,
        selectedTab = CallbackParameters::selectedTab,
        selectedTrack = CallbackParameters::selectedTrack,
        selectedCue = 5,
        trackGain = 6,
        loudnessMatch = 12,
        loudnessMatchAll = 13
    };
}

namespace A
{
    enum
    {
        fftWindowType = 2,
        fftWindowSize = 3,
        fftWeighting = 4,
        multiBandFrequency1 = 5,
        plotType = 9,
        analysisTransport = 10,
        analysisActive = 11,
        spectrumPeakDecay = 13,
        spectrumPeakHoldToggle = 14,
        spectrumHoldTime = 15,
        spectrumAverageTime = 17,
        panPeakDecay = 19,
        panPeakHoldToggle = 20,
        panHoldTime = 21,
        panAverageTime = 23,
        correlationPeakDecay = 25,
        correlationPeakHoldToggle = 26,
        correlationHoldTime = 27,
        correlationAverageTime = 29,
        correlationHistoryScroll = 31,
        correlationTimeWindow = 32,
        frequencyZoomSwitch = 33,
        frequencyZoomLow = 34,
        frequencyZoomHigh = 35,
        filterPreset = 39,
        filterZoomLock = 40,
        filterSwitch = CallbackParameters::filterSwitch,
        filterMode = CallbackParameters::filterMode,
        filterSlope = CallbackParameters::filterSlope,
        filterLowFreq = CallbackParameters::filterLowFreq,
        filterHighFreq = CallbackParameters::filterHighFreq
    };
}

namespace L
{
    enum
    {
        historyScrolling = 1,
        integrated = 4,
        shortTerm = 5,
        momentary = 6,
        dynamicsMinPsr = 7,
        timeWindow = 8
    };
}

namespace T
{
    enum
    {
        trackSync = CallbackParameters::trackSync,
        trackGain = CallbackParameters::trackGain,
        selectedCue = 4,
        cueActive = 5, // cue c (0..4) at cueActive + c, and so on
        cueFrame = 10,
        cueLoop = 15,
        cueLoopSet = 20,
        cueLoopFrame = 25,
        cueSyncBoxFrame = CallbackParameters::cueSyncBoxFrame
    };
}

namespace Pref
{
    enum
    {
        openGL = 2,
        bTrackReset = 4,
        trackSync = 6,
        matchReference = 9,
        matchMode = 10
    };
}

constexpr int numCues = 5;
constexpr int syncCue = 4;
constexpr double lowestEdge = 10.0, highestEdge = 22050.0;

// The "Analysis" parameters that remember each filter preset's low and high edge; "Rest" has none.
constexpr int presetEdges[5][2] { { 50, 51 }, { 52, 53 }, { 54, 55 }, { 46, 47 }, { 48, 49 } };

bool isCue (int cue) noexcept { return cue >= 0 && cue < numCues; }
} // namespace

Korvidan::Korvidan (KorvidanAudioProcessor& processor_, double sampleRate_, juce::AudioProcessorValueTreeState& treeState)
    : processor (processor_),
      sampleRate (sampleRate_),
      parameterManager (&treeState),
      diskTaskManager(),
      presetPaths (brandName, productName, shortCode),
      sampleManager (diskTaskManager),
      slotTable (sampleRate_, parameterManager, diskTaskManager),
      preferenceManager (parameterManager, preferencesSection, brandName, productName),
      latencyDelay (LatencyDelay::defaultMaximumDelay),
      analyzer (sampleRate_),
      loudnessManager (sampleRate_),
      crossfade (sampleRate_, 0.012, StreamCrossfade::linear),
      gainA (sampleRate_, 0.012),
      gainB (sampleRate_, 0.012),
      meterDataA (sampleRate_),
      meterDataB (sampleRate_)
{
    editorSizePresets.presets = { { "75%", 0.75f }, { "100%", 1.0f }, { "125%", 1.25f }, { "150%", 1.5f } };
    parameterManager.createParameters (preferenceManager);
    preferenceManager.createPreferences();
    params.bind (parameterManager);
    slotTable.bindParameters();

    scopes.global = parameterManager.findScope (globalSection);
    scopes.analysis = parameterManager.findScope (analysisSection);
    scopes.loudness = parameterManager.findScope (loudnessSection);
    scopes.preferences = parameterManager.findScope (preferencesSection);
    for (int t = 0; t < CallbackParameters::numTracks; ++t)
        scopes.tracks[(size_t) t] = parameterManager.findScope (trackScopeName (t));

    for (int index : { G::trackGain, G::selectedCue, G::selectedTrack, G::loudnessMatch, G::loudnessMatchAll })
        parameterManager.addListener ({ globalSection, index }, this, changeSourceHost);
    for (int index : { A::filterPreset, A::filterLowFreq, A::filterHighFreq, A::filterSwitch, A::filterMode, A::filterSlope })
        parameterManager.addListener ({ analysisSection, index }, this, changeSourceHost);

    // A block that arrives before any prepare must still find the A-and-B delay usable.
    prepareListenDelay (sampleRate_, streamBufferFrames);

    analyzer.createStreamEngines();
    const auto& engines = analyzer.getStreamEngines();
    loudnessManager.setEngines ({ engines.begin(), engines.end() });
    loudnessManager.setHandler ([this] (float offsetA, float offsetB) { onMatchResult (offsetA, offsetB); });
    crossfade.setRampSeconds (0.05f);
    slotTable.useStreamingSources();
    sampleManager.setBeforePublish ([this] (int track) { slotTable.makeStorageResident (track); });
    diskTaskManager.start();
}

void Korvidan::loadStartupPreset()
{
    if (preferenceManager.getValue ("LoadPresetOnStartup", 0.0) != 0.0)
        loadPresetFile();
}

Korvidan::~Korvidan()
{
    // Streaming tasks write into the voices' rings: the workers stop before the slot table and
    // the sample manager are destroyed.
    diskTaskManager.stopWorkers();
    sampleManager.setBeforePublish ({});
}

void Korvidan::prepareListenDelay (double rate, int maximumBlockSize)
{
    abDelayLine.prepare ({ rate, (juce::uint32) std::max (1, maximumBlockSize), 2 });
    abDelayLine.setMaximumDelayInSamples (maximumPdcFrames);
    abDelaySmoothing.reset (rate, 0.01);
}

void Korvidan::prepareToPlay (double newSampleRate, int maximumBlockSize, int numInputChannels)
{
    if (newSampleRate != sampleRate)
    {
        sampleRate = newSampleRate;
        slotTable.setHostSampleRate (newSampleRate);
        crossfade.setSampleRate (newSampleRate);
        analyzer.setSampleRate (newSampleRate);
        loudnessManager.setSampleRate (newSampleRate);
        gainA.setSampleRate (newSampleRate);
        gainB.setSampleRate (newSampleRate);
        meterDataA.setSampleRate (newSampleRate);
        meterDataB.setSampleRate (newSampleRate);
        sampleManager.notifyAllSamples();
    }

    prepareListenDelay (newSampleRate, maximumBlockSize);

    using P = CallbackParameters;
    filterBank.prepare (newSampleRate, maximumBlockSize, numInputChannels);
    filterBank.setOn (params.analysis (P::filterSwitch) != 0.0);
    filterBank.setLowFrequency ((float) params.analysis (P::filterLowFreq));
    filterBank.setHighFrequency ((float) params.analysis (P::filterHighFreq));
    filterBank.setSlope (P::toInt (params.analysis (P::filterSlope)));
    filterBank.setMode (P::toInt (params.analysis (P::filterMode)));

    // The reported latency must be the delay actually applied, so the delay line holds one tenth of
    // the rate at any rate, whether or not that latency is on now.
    latencyDelay.ensureCapacity ((int) (newSampleRate * (double) 0.1f) + 1);
    applyLatency();
}

int Korvidan::getLatencySamples() const
{
    if (params.preference (CallbackParameters::graphicsLatency) != 0.0)
        return (int) (sampleRate * (double) 0.1f);
    return 1;
}

void Korvidan::applyLatency()
{
    const int latency = getLatencySamples();
    analyzer.setDisplayLatency ((double) latency / sampleRate);
    latencyDelay.setDelay (latency);
    if (processor.getLatencySamples() != latency)
        processor.setLatencySamples (latency);
}

//==============================================================================
// Operations for the editor

ParameterScope* Korvidan::trackScope (int track) const noexcept
{
    return CallbackParameters::isTrack (track) ? scopes.tracks[(size_t) track] : nullptr;
}

void Korvidan::setModelValue (ParameterScope& scope, int index, double value)
{
    scope.setValue (index, value, nullptr, changeSourceModel);
}

bool Korvidan::isOpenGLEnabled() const noexcept
{
    return scopes.preferences->getValue (Pref::openGL) != 0.0;
}

void Korvidan::updateAnalysis()
{
    using P = CallbackParameters;
    const auto& an = *scopes.analysis;
    const auto& lo = *scopes.loudness;

    analyzer.setFFTWindow (P::toInt (an.getValue (A::fftWindowType)));
    analyzer.setFFTSize (P::toInt (an.getValue (A::fftWindowSize)));

    const bool followTransport = an.getValue (A::analysisTransport) != 0.0;
    analyzer.setActive (followTransport ? transport.bPlaying.load (std::memory_order_acquire)
                                        : an.getValue (A::analysisActive) != 0.0);

    auto& s = analyzer.getSettings();
    s.plotType = P::toInt (an.getValue (A::plotType));
    s.spectrumWeighting = s.plotType == 0 ? P::toInt (an.getValue (A::fftWeighting)) : 0;

    const bool zoom = an.getValue (A::frequencyZoomSwitch) != 0.0;
    s.lowestFrequency = zoom ? P::toInt (an.getValue (A::frequencyZoomLow)) : (int) lowestEdge;
    s.highestFrequency = zoom ? P::toInt (an.getValue (A::frequencyZoomHigh)) : (int) highestEdge;

    for (int i = 0; i < 4; ++i)
        s.zoneFrequencies[i] = (float) an.getValue (A::multiBandFrequency1 + i);

    const int tab = P::toInt (scopes.global->getValue (G::selectedTab));
    s.loudnessEnabled = tab == 4 || tab == 5 || followTransport;
    s.spectrumEnabled = tab == 1;
    s.spectralPanEnabled = tab == 3;
    s.meterEnabled = tab == 2 || tab == 3;
    s.spectralCorrelationEnabled = tab == 2;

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

void Korvidan::storeFilterPresetEdges()
{
    auto& an = *scopes.analysis;
    const int preset = CallbackParameters::toInt (an.getValue (A::filterPreset));
    if (preset < 0 || preset >= 5)
        return;

    setModelValue (an, presetEdges[preset][0], std::round (an.getValue (A::filterLowFreq)));
    setModelValue (an, presetEdges[preset][1], std::round (an.getValue (A::filterHighFreq)));
}

void Korvidan::lockFrequencyZoomToFilter()
{
    auto& an = *scopes.analysis;
    if (an.getValue (A::filterZoomLock) == 0.0)
        return;

    if (an.getValue (A::frequencyZoomSwitch) == 0.0)
        setModelValue (an, A::frequencyZoomSwitch, 1.0);

    const double low = an.getValue (A::filterLowFreq), high = an.getValue (A::filterHighFreq);
    const auto zoomTo = [&] (double from, double to)
    {
        setModelValue (an, A::frequencyZoomLow, from);
        setModelValue (an, A::frequencyZoomHigh, to);
    };

    switch (CallbackParameters::toInt (an.getValue (A::filterMode)))
    {
        case 0: zoomTo (lowestEdge, low); break;
        case 1: zoomTo (low, high); break;
        case 2: zoomTo (high, highestEdge); break;
        default: break;
    }
}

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

void Korvidan::setCueAtPlayPosition (int track, int cue)
{
    auto* scope = trackScope (track);
    if (scope == nullptr || ! isCue (cue))
        return;

    const bool bPlaying = transport.bPlaying.load (std::memory_order_acquire);

    if (scope->getValue (T::cueActive + cue) != 0.0)
    {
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
    for (int c = 0; c < numCues; ++c)
        for (int first : { T::cueActive, T::cueFrame, T::cueLoop, T::cueLoopSet, T::cueLoopFrame })
            setModelValue (*scope, first + c, 0.0);
}

void Korvidan::clearSyncPoint (int track)
{
    if (auto* scope = trackScope (track))
        setModelValue (*scope, T::cueSyncBoxFrame, 0.0);
}

std::optional<int64_t> Korvidan::getHostSyncPosition()
{
    const double sinceLastBlock = juce::Time::getMillisecondCounterHiRes()
                                  - transport.lastCallbackTime.load (std::memory_order_acquire);
    const juce::PluginHostType host;
    const bool stoppedInWavelab = (host.isWavelab() || host.isWavelabLegacy())
                                  && ! transport.wasPlaying.load (std::memory_order_acquire);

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
    const auto setGain = [this] (ParameterScope& target, int index, double decibels)
    {
        const auto& spec = target.getSpec (index);
        setModelValue (target, index, std::clamp (decibels, spec.min, spec.max));
    };

    const int mode = loudnessManager.getMatchMode();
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
    for (int j = 0; j < CallbackParameters::numTracks; ++j)
    {
        const auto& other = table->getLoadedSample (j);
        if (j == track || other == nullptr || ! other->isAvailable() || other->getLoudness() <= SampleInfo::notMeasured)
            continue;

        setGain (*scopes.tracks[(size_t) j], T::trackGain, (lt - other->getLoudness()) + g);
    }
}

//==============================================================================
// Parameter listener

void Korvidan::parameterChanged (ParameterAddress address, double value)
{
    if (address.scope == globalSection)
        onGlobalChanged (address.index, value);
    else if (address.scope == analysisSection)
        onAnalysisChanged (address.index, value);
}

void Korvidan::startMatch (int track)
{
    if (! sampleManager.isSampleReady (track))
        return;

    const int mode = CallbackParameters::toInt (scopes.preferences->getValue (Pref::matchMode));
    if (mode == LoudnessManager::matchToTarget)
        loudnessManager.setTarget ((float) scopes.preferences->getValue (Pref::matchReference));
    loudnessManager.start (mode);
}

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
    const int t = P::toInt (scopes.global->getValue (G::selectedTrack));
    auto* scope = trackScope (t);
    if (scope == nullptr) // a damaged document's selection names no track
        return;

    const int mode = P::toInt (scope->getValue (T::trackSync));

    switch (index)
    {
        case G::selectedTrack:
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
            }
            if (mode == cueMode || mode == syncMode)
                restartTrigger.noteValue (t);
            break;

        case G::selectedCue:
        {
            const int cue = P::toInt (value);
            if (cue != lastSelectedCue)
            {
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
            if (value == 1.0)
                startMatch (t);
            break;

        case G::loudnessMatchAll:
            if (value == 1.0)
            {
                const auto table = sampleManager.readTable();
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
            applyFilterPreset (P::toInt (value), true);
            lockFrequencyZoomToFilter();
            break;

        case A::filterSwitch: filterBank.setOn (value != 0.0); break;
        case A::filterMode:   filterBank.setMode (P::toInt (value)); break;
        case A::filterSlope:  filterBank.setSlope (P::toInt (value)); break;

        case A::filterLowFreq:
            filterBank.setLowFrequency ((float) value);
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

void Korvidan::processBlock (float* const* outputs, int numOutputs, const float* const* inputs, int numInputs,
                             const juce::AudioPlayHead::PositionInfo& position, int numFrames) noexcept
{
    numInputs = std::clamp (numInputs, 0, 2);
    const int usedOutputs = std::clamp (numOutputs, 0, 2);

    if (numFrames <= streamBufferFrames)
    {
        processPiece (outputs, usedOutputs, inputs, numInputs, position, numFrames);
    }
    else
    {
        // Hosts may send blocks longer than the stream buffers: process them in pieces, each
        // seeing the host position of its own first frame.
        const float* inPtrs[2] {};
        float* outPtrs[2] {};
        for (int offset = 0; offset < numFrames; offset += streamBufferFrames)
        {
            const int n = std::min (streamBufferFrames, numFrames - offset);
            for (int c = 0; c < numInputs; ++c)
                inPtrs[c] = inputs[c] + offset;
            for (int c = 0; c < usedOutputs; ++c)
                outPtrs[c] = outputs[c] + offset;

            auto piecePosition = position;
            if (offset > 0)
            {
                if (auto samples = position.getTimeInSamples())
                    piecePosition.setTimeInSamples (CallbackParameters::toInt64 ((double) *samples + offset));
                if (auto seconds = position.getTimeInSeconds())
                    piecePosition.setTimeInSeconds (*seconds + offset / sampleRate);
            }
            processPiece (outPtrs, usedOutputs, inPtrs, numInputs, piecePosition, n);
        }
    }

    for (int c = usedOutputs; c < numOutputs; ++c)
        std::fill_n (outputs[c], std::max (0, numFrames), 0.0f);
}

void Korvidan::processPiece (float* const* outputs, int numOutputs, const float* const* inputs, int numInputs,
                             const juce::AudioPlayHead::PositionInfo& position, int n) noexcept
{
    using P = CallbackParameters;
    if (n <= 0)
        return;

    streamA.clear (0, n);
    streamB.clear (0, n);
    streamA.copyIn (inputs, numInputs, n);

    if (isOffline())
    {
        latencyDelay.setDelay (getLatencySamples());
        latencyDelay.process (streamA, n);
        Audio::copyOut (outputs, numOutputs, streamA, n);
        return;
    }

    if (numInputs == 1)
        streamA.toDualMono (n);

    std::optional<int64_t> hostPosition;
    if (auto samples = position.getTimeInSamples())
        hostPosition = *samples;
    transport.hostPosition.store (hostPosition);
    if (hostPosition)
        transport.lastKnownHostPosition = *hostPosition;

    transport.lastCallbackTime.store (juce::Time::getMillisecondCounterHiRes(), std::memory_order_release);

    const bool playing = position.getIsPlaying();
    if (playing && ! transport.wasPlaying.load (std::memory_order_relaxed))
        transport.playStartPosition.store (hostPosition);
    transport.wasPlaying.store (playing, std::memory_order_release);

    // A selection outside 0..15 (a damaged document) reads as a track without a record: B stays silent.
    const int track = P::toInt (params.global (P::selectedTrack));
    const int64_t cue5 = P::toInt64 (params.track (track, P::cue5Frame));
    const int64_t syncBox = P::toInt64 (params.track (track, P::cueSyncBoxFrame));

    const bool listenBoth = params.global (P::listenAPlusB) != 0.0;
    const int64_t pdc = params.analysis (P::pdcSwitch) != 0.0 && ! listenBoth ? P::toInt64 (params.analysis (P::pdcValue)) : 0;

    const int mode = P::toInt (params.track (track, P::trackSync));

    // One snapshot of the track table for the whole block.
    const auto table = sampleManager.readTable();

    bool bPlaying = transport.bPlaying.load (std::memory_order_relaxed);
    if (const auto& record = table->getLoadedSample (track); record != nullptr && mode == syncMode)
    {
        // File frame = host frame x r / R + offset, with the sync box's host frame (plus the delay
        // compensation) landing on "Cue 5 Frame". Multiplying before dividing keeps equal rates exact.
        const double r = record->getSampleRate();
        slotTable.setSyncOffset (P::toInt64 ((double) cue5 - (double) (syncBox + pdc) * r / sampleRate));

        if (hostPosition)
        {
            if (! playing || *hostPosition < syncBox + pdc)
            {
                bPlaying = false;
            }
            else
            {
                if (! bPlaying && listenBoth)
                    abDelayLine.reset();
                bPlaying = true;
            }
        }
    }
    else
    {
        bPlaying = playing;
    }
    transport.bPlaying.store (bPlaying, std::memory_order_release);

    if (mode == cueMode || mode == syncMode)
    {
        restartTrigger.noteBSelected (params.global (P::abSwitch) != 0.0);
        restartTrigger.notePlaying (bPlaying);
    }

    for (int t = 0; t < P::numTracks; ++t)
        slotTable.setSample (t, table->getLoadedSample (t));

    const bool restart = restartTrigger.consume();
    slotTable.syncToHost (bPlaying, hostPosition.value_or (transport.lastKnownHostPosition));

    // A tempo of 0 or below, or non-finite, counts as none.
    const auto bpm = position.getBpm();
    const double tempo = bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0 ? *bpm : 120.0;
    const double secondsPerBeat = 60.0 / tempo;
    int64_t loopStart = 0, loopEnd = 0;
    if (auto loop = position.getLoopPoints())
    {
        loopStart = P::toInt64 (secondsPerBeat * loop->ppqStart * sampleRate);
        loopEnd = P::toInt64 (secondsPerBeat * loop->ppqEnd * sampleRate);
    }
    slotTable.setHostLoop (position.getIsLooping() && loopEnd - loopStart > 0, loopStart, loopEnd);

    slotTable.process (streamB, restart, n);

    stereoMonitor.setMode (P::toInt (params.global (P::stereoMode)));
    stereoMonitor.setSoloInPlace (params.global (P::stereoInPlace) != 0.0);
    stereoMonitor.apply (streamA, streamB, n);

    const bool filtersFirst = params.loudness (P::dynamicsPrePost) != 0.0 && P::toInt (params.global (P::selectedTab)) == 4;
    if (filtersFirst)
        filterBank.processB (streamA, streamB, n);

    gainA.setGainDecibels ((float) params.global (P::aStreamFader));
    gainA.process (streamA, n);
    gainB.setGainDecibels ((float) params.global (P::bStreamFader) + (float) params.track (track, P::trackGain));
    gainB.process (streamB, n);

    streamA.zeroBelowDecibels (-199.0f, n);

    loudnessManager.tick (n);
    // The disk fell behind and the reference played gaps of silence: a match measured over
    // them would read B too quiet and raise its gain, so it measures again.
    if (slotTable.getStarvedFrames() > 0)
        loudnessManager.restartMeasurement();

    Audio* const streams[] = { &streamA, &streamB };
    analyzer.processStreams (streams, n);

    meterDataA.process (streamA, n);
    meterDataB.process (streamB, n);

    if (! listenBoth || mode != syncMode)
    {
        const double ab = params.global (P::abSwitch);
        crossfade.setTarget (ab >= 0.0 ? (float) std::min (ab, 1.0) : 0.0f); // NaN counts as A
        crossfade.process (streamA, streamA, streamB, n);
    }
    else
    {
        mixListenAPlusB (n, bPlaying);
    }

    if (! filtersFirst)
        filterBank.processA (streamA, n);

    latencyDelay.process (streamA, n);
    Audio::copyOut (outputs, numOutputs, streamA, n);

    if (syncCaptureRequested.exchange (false, std::memory_order_acq_rel) && ! playing)
        writeSyncBurst (outputs, numOutputs, n);
}

void Korvidan::mixListenAPlusB (int n, bool bPlaying) noexcept
{
    using P = CallbackParameters;
    const auto pdcFrames = std::clamp<int64_t> (P::toInt64 (params.analysis (P::pdcValue)), 0, maximumPdcFrames);
    abDelaySmoothing.setTargetValue ((float) pdcFrames);

    const int channels = std::min (streamB.getNumChannels(), 2);
    for (int k = 0; k < n; ++k)
    {
        const float delay = abDelaySmoothing.getNextValue();
        for (int c = 0; c < channels; ++c)
        {
            float* sample = streamB.getSamplePointer (c, k);
            abDelayLine.pushSample (c, *sample);
            const float delayed = abDelayLine.popSample (c, delay);
            if (bPlaying)
                *sample = delayed;
        }
    }

    StreamCrossfade::mixSum (streamA, streamA, streamB, n, std::pow (10.0, -0.3));
}

void Korvidan::writeSyncBurst (float* const* outputs, int numOutputs, int n) noexcept
{
    const int m = std::min (n, 48);
    auto& random = juce::Random::getSystemRandom();
    for (int c = 0; c < numOutputs; ++c)
        for (int i = 0; i < m; ++i)
            outputs[c][i] = (2.0f * random.nextFloat() - 1.0f) * 1.0e-4f;

    // A triangle: up over the first half, down over the second (an odd last frame keeps its noise).
    const int half = m / 2;
    juce::AudioBuffer<float> view (outputs, numOutputs, m);
    if (half > 0)
    {
        view.applyGainRamp (0, half, 0.0f, 1.0f);
        view.applyGainRamp (half, half, 1.0f, 0.0f);
    }
}

namespace
{
    // A document write: the framework writes to a temporary file and renames it over the
    // target, so a failed write leaves the previous file whole.
    bool writeDocument (const juce::XmlElement& root, const juce::File& file)
    {
        return file != juce::File() && root.writeTo (file, juce::XmlElement::TextFormat());
    }

    // Relative paths would resolve against the host's working folder.
    juce::File fileAt (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    // Our documents nest four elements deep. The framework's parser recurses once per level,
    // and a few tens of kilobytes of nested tags exhaust a thread's stack.
    constexpr int maximumDocumentDepth = 64;

    // Reads markup as the framework's parser does, so that both see the same elements: one scan
    // for what that parser cannot read safely.
    class MarkupScan
    {
    public:
        MarkupScan (const char* text, size_t length) : p (text), end (text + length) {}

        // False for a processing instruction after the XML declaration (the parser never returns
        // from one that text follows inside an element), a document type (its entities expand
        // without limit), elements nested deeper than the bound, and anything whose reading by
        // the parser this scan cannot follow exactly: it would not count the same depth. Stops
        // where the parser stops reading: after the root element, or where markup is left open
        // (the parser then fails).
        bool isSafe()
        {
            skipSpace();
            if (startsWith ("<?xml") && ! skipPast (5, "?>"))
                return false;

            int depth = 0;
            while (p < end)
            {
                if (*p == '&' && depth > 0)
                {
                    if (! skipEntity())
                        return false;
                    continue;
                }
                if (*p != '<')
                {
                    ++p;
                    continue;
                }

                if (startsWith ("<!--"))
                {
                    if (! skipPast (4, "-->"))
                        return false;
                }
                else if (depth > 0 && startsWith ("<![CDATA["))
                {
                    if (! skipPast (9, "]]>"))
                        return false;
                }
                else if (startsWith ("</"))
                {
                    if (depth == 0)
                        return false;
                    // Without a '>' the parser closes every open element here.
                    if (! skipPast (2, ">") || --depth == 0)
                        return true;
                }
                else
                {
                    bool opened = false;
                    if (! readTag (opened))
                        return false;
                    if (! opened && depth == 0)
                        return true;
                    if (opened && ++depth > maximumDocumentDepth)
                        return false;
                }
            }
            return depth == 0;
        }

    private:
        static bool isSpace (char c) { return c == ' ' || (c >= 9 && c <= 13); }
        static bool isDigit (char c) { return c >= '0' && c <= '9'; }
        static bool isHexDigit (char c) { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

        // The parser's name characters, ASCII only: it also takes letters beyond ASCII, which
        // our names never use.
        static bool isNameChar (char c)
        {
            return isDigit (c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-' || c == ':'
                   || c == '.';
        }

        bool startsWith (const char* s) const
        {
            const auto n = std::strlen (s);
            return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
        }

        // Past the first s that begins at least from characters on, as the parser searches.
        bool skipPast (size_t from, const char* s)
        {
            const auto found = std::search (p + from, end, s, s + std::strlen (s));
            if (found == end)
                return false;
            p = found + std::strlen (s);
            return true;
        }

        void skipSpace()
        {
            while (p < end && isSpace (*p))
                ++p;
        }

        bool skipName()
        {
            const auto start = p;
            while (p < end && isNameChar (*p))
                ++p;
            return p != start;
        }

        // The usual forms only: "&name;", "&#digits;" (at most 12) and "&#xhex;" (at most 8).
        // The parser reads others to the next ';' wherever it lies, past quotes and tags, and
        // parses a name that starts with '<' as elements.
        bool skipEntity()
        {
            ++p;
            if (p < end && *p == '#')
            {
                ++p;
                const bool hex = p < end && (*p == 'x' || *p == 'X');
                if (hex)
                    ++p;
                const auto digits = p;
                while (p < end && (hex ? isHexDigit (*p) : isDigit (*p)))
                    ++p;
                const auto count = p - digits;
                if (hex ? count > 8 : (count < 1 || count > 12))
                    return false;
            }
            else if (! skipName())
            {
                return false;
            }
            return p < end && *p++ == ';';
        }

        // From '<' to the end of the start tag; opened is false for an empty-element tag.
        bool readTag (bool& opened)
        {
            ++p;
            skipSpace();
            if (! skipName())
                return false;

            for (;;)
            {
                skipSpace();
                if (startsWith ("/>"))
                {
                    p += 2;
                    return true;
                }
                if (startsWith (">"))
                {
                    ++p;
                    opened = true;
                    return true;
                }

                if (! skipName())
                    return false;
                skipSpace();
                if (p == end || *p++ != '=')
                    return false;
                skipSpace();
                if (p == end || (*p != '"' && *p != '\''))
                    return false;

                const char quote = *p++;
                while (p < end && *p != quote)
                {
                    if (*p != '&')
                        ++p;
                    else if (! skipEntity())
                        return false;
                }
                if (p == end)
                    return false;
                ++p;
            }
        }

        const char* p;
        const char* const end;
    };
} // namespace

std::unique_ptr<juce::XmlElement> Korvidan::parseDocument (const char* utf8, size_t size)
{
    if (utf8 == nullptr)
        return {};

    const auto length = (int) std::min<size_t> (std::find (utf8, utf8 + size, '\0') - utf8, (size_t) std::numeric_limits<int>::max());
    if (length == 0 || ! juce::CharPointer_UTF8::isValidString (utf8, length))
        return {};

    if (! MarkupScan (utf8, (size_t) length).isSafe())
        return {};

    return juce::parseXML (juce::String::fromUTF8 (utf8, length));
}

std::unique_ptr<juce::XmlElement> Korvidan::readDocument (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return {};

    const auto* text = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();
    if (size >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
        text += 3, size -= 3;

    return parseDocument (text, size);
}

Korvidan::Version Korvidan::readVersion (const juce::XmlElement& root)
{
    const juce::XmlElement* last = nullptr;
    for (auto* child : root.getChildIterator())
        if (isTag (*child, "Version"))
            last = child;

    if (last == nullptr)
        return {};

    const auto number = [last] (const char* name) { return last->hasAttribute (name) ? last->getIntAttribute (name) : -1; };
    return { number ("Major"), number ("Minor"), number ("Revision") };
}

void Korvidan::upgradeState (juce::XmlElement& root, const juce::String& path)
{
    for (auto* manager : root.getChildIterator())
    {
        if (! isTag (*manager, "ParameterManager"))
            continue;

        for (auto* scope : manager->getChildIterator())
            for (int n = 1; n <= 16; ++n)
                if (scope->getTagName() == juce::String (trackScopeName (n)))
                {
                    scope->setTagName (juce::String (trackScopeName (n - 1)));
                    break;
                }
    }

    for (auto* child : root.getChildIterator())
    {
        if (isTag (*child, "Version"))
        {
            child->setAttribute ("Major", stateVersion[0]);
            child->setAttribute ("Minor", stateVersion[1]);
            child->setAttribute ("Revision", stateVersion[2]);
        }
    }

    if (path.isNotEmpty())
        writeDocument (root, fileAt (path));
}

juce::File Korvidan::presetTargetFile (const juce::String& path, int mode) const
{
    const auto chosen = fileAt (path);
    if (chosen == juce::File() || (mode != presetFile && mode != presetArchive))
        return {};

    // The current preset is saved where it is, whatever its name: another file of the name with
    // ".kvd" may be someone's other preset.
    if (mode == presetFile && presetPaths.hasCurrentPreset() && chosen == fileAt (presetPaths.getCurrentPreset()))
        return chosen;

    const auto file = chosen.withFileExtension (shortCode);
    if (mode == presetFile)
        return file;

    // The archive: a folder beside the chosen path, named like it, with the preset and copies
    // of the audio files.
    return chosen.getParentDirectory().getChildFile (chosen.getFileNameWithoutExtension()).getChildFile (file.getFileName());
}

juce::StringArray Korvidan::filesReplacedBySave (const juce::String& path, int mode) const
{
    juce::StringArray names;
    const auto target = presetTargetFile (path, mode);
    if (target == juce::File())
        return names;

    std::unique_ptr<juce::XmlElement> previous;
    if (target.exists())
    {
        names.add (target.getFileName());
        previous = readDocument (target);
    }
    if (mode == presetArchive)
        names.addArray (sampleManager.findArchiveFilesToReplace (target.getParentDirectory(), previous.get()));
    return names;
}

bool Korvidan::getState (juce::XmlElement& root, const juce::String& path, int mode)
{
    auto* version = root.createNewChildElement ("Version");
    version->setAttribute ("Major", stateVersion[0]);
    version->setAttribute ("Minor", stateVersion[1]);
    version->setAttribute ("Revision", stateVersion[2]);

    if (mode == hostState)
    {
        sampleManager.saveState (root);
        parameterManager.writeXml (root);
        root.setAttribute ("pathtopreset", presetPaths.getCurrentPreset());
        return true;
    }

    if (mode != presetFile && mode != presetArchive)
        return true;

    const auto target = presetTargetFile (path, mode);

    if (mode == presetFile)
    {
        sampleManager.saveState (root);
        parameterManager.writeXml (root);
    }
    else
    {
        const auto folder = target.getParentDirectory();
        if (target != juce::File() && folder.createDirectory().failed())
            juce::Logger::writeToLog ("Korvidan: could not create the archive folder " + folder.getFullPathName());

        sampleManager.writeArchive (root, target == juce::File() ? juce::File() : folder);
        parameterManager.writeXml (root);
    }

    if (! writeDocument (root, target))
        return false;

    presetPaths.setCurrentPreset (target.getFullPathName());
    return true;
}

void Korvidan::setState (const juce::XmlElement& root, const juce::String& path, int mode)
{
    // Another plug-in's block, or anything else that happens to be XML: applying it would
    // reset every parameter to its default.
    if (! isTag (root, "Korvidan"))
        return;

    struct Applying
    {
        std::atomic<int>& count;
        explicit Applying (std::atomic<int>& c) : count (c) { count.fetch_add (1, std::memory_order_acq_rel); }
        ~Applying() { count.fetch_sub (1, std::memory_order_acq_rel); }
    } applying (applyingDocument);

    juce::XmlElement document (root);

    if (readVersion (document) == Version { 1, 1, 0 })
        upgradeState (document, path);

    switch (mode)
    {
        case hostState:
            sampleManager.restoreState (document);
            parameterManager.readXml (document);
            presetPaths.setCurrentPreset (document.hasAttribute ("pathtopreset") ? document.getStringAttribute ("pathtopreset")
                                                                                 : path);
            break;

        case presetFile:
        {
            // The tracks are restored first; the missing-files dialog answers later, and the
            // choice is then applied to them and written back to the preset file.
            sampleManager.restoreState (document);
            parameterManager.readXml (document);
            presetPaths.setCurrentPreset (path);
            sampleManager.locateMissingInState (document, [file = fileAt (path)] (const juce::XmlElement& corrected) {
                writeDocument (corrected, file);
            });
            break;
        }

        case presetArchive:
        {
            const auto file = fileAt (path);
            sampleManager.readArchive (document, file == juce::File() ? juce::File() : file.getParentDirectory());
            parameterManager.readXml (document);
            presetPaths.setCurrentPreset (path);
            break;
        }

        default:
            break;
    }

    // The audio thread re-reads every track's position after a restore.
    slotTable.requestRestart();
}

void Korvidan::loadPresetFile()
{
    const auto file = fileAt (presetPaths.getDefaultPreset());
    const auto document = readDocument (file);
    if (document == nullptr)
        return;

    bool isArchive = false;
    for (auto* child : document->getChildIterator())
        isArchive = isArchive || isTag (*child, "IsArchive");

    setState (*document, file.getFullPathName(), isArchive ? presetArchive : presetFile);
}

} // namespace korvix
