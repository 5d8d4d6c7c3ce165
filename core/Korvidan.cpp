/*
 * Builds and prepares the model of one plug-in instance. The constructor wires its parts in
 * dependency order: parameters, then preferences and bindings, then cached scopes and host
 * listeners, then the analysis engines and the loudness manager that shares them, and finally the
 * background disk workers and the saved-state watch. prepareToPlay passes a changed sample rate on
 * to the rate-dependent parts and re-reads the listening filter's parameters. One latency value,
 * from getLatencySamples, drives the analyzer's display offset, the delay line and the host's
 * report.
 */
#include "core/Korvidan.h"

#include "core/Constants.h"
#include "core/KorvidanAudioProcessor.h"
#include "core/KorvidanIndices.h"

#include <algorithm>

namespace korvix
{

using namespace modelindices;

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
    // Preferences, the callback bindings and the slot table bindings all look up parameters, so
    // the parameters are created first.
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
    // The loudness manager receives the analyzer's engines as a range, so this must follow
    // createStreamEngines.
    loudnessManager.setEngines ({ engines.begin(), engines.end() });
    loudnessManager.setHandler ([this] (float offsetA, float offsetB) { onMatchResult (offsetA, offsetB); });
    crossfade.setRampSeconds (0.05f);
    slotTable.useStreamingSources();
    // Before a track's sample is published, its storage is made resident in the slot table. The
    // destructor clears this callback because it captures this.
    sampleManager.setBeforePublish ([this] (int track) { slotTable.makeStorageResident (track); });
    // The disk workers and the saved-state watch start last, once everything they may touch
    // exists.
    diskTaskManager.start();
    savedStateWatch.start();
}

void Korvidan::loadStartupPreset()
{
    // Any nonzero value turns startup loading on; with the default of 0 no preset is read.
    if (preferenceManager.getValue ("LoadPresetOnStartup", 0.0) != 0.0)
        loadPresetFile();
    // A new instance's state is the host's to save as it is.
    savedStateWatch.accept();
}

void Korvidan::reportSavedStateChange()
{
    // takeChange hands out each change once, so the host gets one notice per change.
    if (savedStateWatch.takeChange())
        processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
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
    // A block size of 0 is raised to 1 frame; the line always has two channels.
    abDelayLine.prepare ({ rate, (juce::uint32) std::max (1, maximumBlockSize), 2 });
    abDelayLine.setMaximumDelayInSamples (maximumPdcFrames);
    // Delay changes ramp over 10 ms rather than jumping.
    abDelaySmoothing.reset (rate, 0.01);
}

void Korvidan::prepareToPlay (double newSampleRate, int maximumBlockSize, int numInputChannels)
{
    // Only a real rate change reaches the components and notifies every sample; an equal rate
    // skips all of this.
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

    // The delay line is prepared again on every prepare, because the block size may have changed.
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
    // This runs after ensureCapacity so the delay it sets fits. For example, at 48000 Hz the
    // capacity is 4801 and the delay is 4800.
    applyLatency();
}

int Korvidan::getLatencySamples() const
{
    // At 44100 Hz, latency on gives 4410 samples; otherwise the latency is 1 sample.
    if (params.preference (CallbackParameters::graphicsLatency) != 0.0)
        return (int) (sampleRate * (double) 0.1f);
    return 1;
}

void Korvidan::applyLatency()
{
    const int latency = getLatencySamples();
    analyzer.setDisplayLatency ((double) latency / sampleRate);
    latencyDelay.setDelay (latency);
    // The host is told only when the value differs, so an unchanged latency sends no notice.
    if (processor.getLatencySamples() != latency)
        processor.setLatencySamples (latency);
}

} // namespace korvix
