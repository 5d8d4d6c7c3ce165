#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace korvix::test
{

// A main-bus layout with the given input and output channel sets.
inline juce::AudioProcessor::BusesLayout busLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (in);
    l.outputBuses.add (out);
    return l;
}

inline juce::AudioProcessor::BusesLayout monoToStereo()
{
    return busLayout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo());
}

} // namespace korvix::test
