#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace korvix
{

// Stand-in until the parameter system lands.
class ParameterManager
{
public:
    explicit ParameterManager (juce::AudioProcessorValueTreeState& treeState) : tree (treeState) {}

private:
    juce::AudioProcessorValueTreeState& tree;
};

} // namespace korvix
