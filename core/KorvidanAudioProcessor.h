#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/Korvidan.h"
#include "core/KorvixLogger.h"

class KorvidanAudioProcessor : public juce::AudioProcessor, public juce::VSTCallbackHandler
{
public:
    KorvidanAudioProcessor();
    ~KorvidanAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    // VST2 only: the host's callback, to ask for its process level at every block.
    juce::pointer_sized_int handleVstManufacturerSpecific (juce::int32, juce::pointer_sized_int, void*, float) override;
    void handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback) override;

    korvix::Korvidan& getModel() noexcept { return model; }
    juce::AudioProcessorValueTreeState& getTreeState() noexcept { return treeState; }

    // A host position before the timeline's zero (pre-roll) is given in quarter notes only by
    // some hosts; derive seconds and samples from it. A tempo of 0 or below, or non-finite,
    // counts as no tempo.
    static juce::AudioPlayHead::PositionInfo fixPreRollPosition (juce::AudioPlayHead::PositionInfo position,
                                                                 double sampleRate);

private:
    juce::AudioProcessorValueTreeState treeState;
    korvix::Korvidan model;
    juce::SharedResourcePointer<KorvixLogger> logger;
    std::function<VstHostCallbackType> vstHost;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvidanAudioProcessor)
};
