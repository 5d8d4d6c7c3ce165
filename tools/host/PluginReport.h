#pragma once

#include "tools/host/HostedPlugin.h"

namespace korvix::host
{
/** The human-readable description that `korvidan-host info` prints: identity, buses and the
    main-bus layouts the plug-in accepts, latency and tail at the given rate, programs, and
    every host parameter with its value texts. Leaves the plug-in unprepared. */
juce::String describePlugin (HostedPlugin& plugin, double sampleRate, int blockSize);

/** "infinite", "none" or the length in seconds. */
juce::String describeTail (double seconds);
} // namespace korvix::host
