#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace korvix::host
{
/** The latency a hosted VST3 plug-in reports right now, asked from its audio processor as a
    DAW asks after activating it. JUCE's hosting reads it before activation and only learns of
    the plug-in's change later through a message. Empty for other formats. */
std::optional<int> queryVst3Latency (juce::AudioPluginInstance& instance);
} // namespace korvix::host
