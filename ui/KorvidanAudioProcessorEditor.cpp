#include "ui/KorvidanAudioProcessorEditor.h"

#include "core/KorvidanAudioProcessor.h"

KorvidanAudioProcessorEditorComponent::KorvidanAudioProcessorEditorComponent (KorvidanAudioProcessor& p)
    : processor (p)
{
    auto& model = processor.getModel();
    const auto& size = model.getEditorSizePresets();
    setSize ((int) size.width, (int) size.height);
}

void KorvidanAudioProcessorEditorComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1b1d21));
    g.setColour (juce::Colour (0xffd0d4da));
    g.setFont (20.0f);
    g.drawText ("ZARVO Korvidan", getLocalBounds(), juce::Justification::centred);
}

KorvidanAudioProcessorEditor::KorvidanAudioProcessorEditor (KorvidanAudioProcessor& p)
    : juce::AudioProcessorEditor (p), component (p)
{
    addAndMakeVisible (component);
    component.setTopLeftPosition (0, 0);
    setSize (component.getWidth(), component.getHeight());
}

void KorvidanAudioProcessorEditor::resized()
{
    component.setBounds (getLocalBounds());
}
