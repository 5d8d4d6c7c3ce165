#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace korvix::host
{
/** The audio component of a hosted VST3 plug-in; null for other formats. */
Steinberg::Vst::IComponent* vst3ComponentOf (juce::AudioPluginInstance& instance);

/** The latency a hosted VST3 plug-in reports right now, asked from its audio processor as a
    DAW asks after activating it. JUCE's hosting reads it before activation and only learns of
    the plug-in's change later through a message. Empty for other formats. */
std::optional<int> queryVst3Latency (juce::AudioPluginInstance& instance);

/** The names of the programs in every program list of a hosted VST3 plug-in, as a validator
    reads them from its unit information; empty for other formats. JUCE's hosting shows a
    single program to nobody. */
std::optional<juce::StringArray> queryVst3ProgramNames (juce::AudioPluginInstance& instance);
} // namespace korvix::host
