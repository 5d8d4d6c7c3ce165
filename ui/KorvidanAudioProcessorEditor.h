#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KorvidanAudioProcessor;

// Placeholder root component of the full-size editor, until the editor frame lands.
class KorvidanAudioProcessorEditorComponent : public juce::Component
{
public:
    explicit KorvidanAudioProcessorEditorComponent (KorvidanAudioProcessor&);
    void paint (juce::Graphics&) override;

private:
    KorvidanAudioProcessor& processor;
};

class KorvidanAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit KorvidanAudioProcessorEditor (KorvidanAudioProcessor&);
    void resized() override;

private:
    KorvidanAudioProcessorEditorComponent component;
};
