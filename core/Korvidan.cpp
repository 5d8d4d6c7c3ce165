#include "core/Korvidan.h"

#include "core/Constants.h"
#include "core/KorvidanAudioProcessor.h"

#include <algorithm>

namespace korvix
{

Korvidan::Korvidan (KorvidanAudioProcessor& processor_, double sampleRate_, juce::AudioProcessorValueTreeState& treeState)
    : processor (processor_),
      sampleRate (sampleRate_),
      parameterManager (&treeState),
      diskTaskManager(),
      presetPaths (brandName, productName, shortCode),
      sampleManager (diskTaskManager),
      slotTable (sampleRate_, parameterManager, diskTaskManager),
      preferenceManager (parameterManager, preferencesSection, brandName, productName),
      editorSizePresets { { "75%", 0.75f }, { "100%", 1.0f }, { "125%", 1.25f }, { "150%", 1.5f } },
      latencyDelay (LatencyDelay::defaultMaximumDelay),
      analyzer (sampleRate_),
      loudnessManager (sampleRate_),
      crossfade (sampleRate_, 0.012, 0),
      gainA (sampleRate_, 0.012),
      gainB (sampleRate_, 0.012),
      meterDataA (sampleRate_),
      meterDataB (sampleRate_)
{
    parameterManager.createParameters (preferenceManager);
    preferenceManager.createPreferences();

    analyzer.createStreamEngines();
    crossfade.setRampTime (0.05);
    slotTable.useStreamingSources();
    diskTaskManager.start();
}

Korvidan::~Korvidan()
{
    // Streaming tasks write into the voices' rings: the workers stop before the slot table and
    // the sample manager are destroyed.
    diskTaskManager.stopWorkers();
}

void Korvidan::prepareToPlay (double newSampleRate, int maximumBlockSize, int numInputChannels)
{
    juce::ignoreUnused (maximumBlockSize);
    sampleRate = newSampleRate;
    const int layout = numInputChannels == 1 ? 0 : 1;
    streamA.setLayout (1);
    streamB.setLayout (1);
    juce::ignoreUnused (layout);
    latencyDelay.ensureCapacity ((int) (newSampleRate * 0.1f) + 1);
    applyLatency();
}

int Korvidan::getLatencySamples() const
{
    if (parameterManager.getValue ({ preferencesSection, 1 }) != 0.0) // "Graphics Latency"
        return (int) (sampleRate * (double) 0.1f);
    return 1;
}

void Korvidan::applyLatency()
{
    const int latency = getLatencySamples();
    latencyDelay.setDelay (latency);
    if (processor.getLatencySamples() != latency)
        processor.setLatencySamples (latency);
}

void Korvidan::processBlock (float* const* outputs, int numOutputs, const float* const* inputs, int numInputs,
                             const juce::AudioPlayHead::PositionInfo& position, int numFrames) noexcept
{
    juce::ignoreUnused (position);

    // Hosts may send blocks longer than the stream buffers: process them in pieces.
    const float* inPtrs[2] {};
    float* outPtrs[2] {};
    for (int offset = 0; offset < numFrames; offset += streamBufferFrames)
    {
        const int n = std::min (streamBufferFrames, numFrames - offset);
        for (int c = 0; c < std::min (numInputs, 2); ++c)
            inPtrs[c] = inputs[c] + offset;
        for (int c = 0; c < std::min (numOutputs, 2); ++c)
            outPtrs[c] = outputs[c] + offset;
        processChunk (outPtrs, std::min (numOutputs, 2), inPtrs, std::min (numInputs, 2), n);
    }

    for (int c = 2; c < numOutputs; ++c)
        std::fill_n (outputs[c], numFrames, 0.0f);
}

void Korvidan::processChunk (float* const* outputs, int numOutputs, const float* const* inputs, int numInputs,
                             int numFrames) noexcept
{
    streamA.clear (0, numFrames);
    streamB.clear (0, numFrames);
    streamA.copyIn (inputs, numInputs, numFrames);
    latencyDelay.process (streamA, numFrames);
    Audio::copyOut (outputs, numOutputs, streamA, numFrames);
}

void Korvidan::getState (juce::XmlElement& xml, const juce::String& path, int mode)
{
    juce::ignoreUnused (xml, path, mode);
}

void Korvidan::setState (const juce::XmlElement& xml, const juce::String& path, int mode)
{
    juce::ignoreUnused (xml, path, mode);
}

} // namespace korvix
