/*
 * Small helpers for reference files: an extension check that hands off to isReferenceFile, and a
 * formatter for sample counts.
 */
#include "ui/FileLoading.h"

#include "tracks/AudioFormats.h"

#include <cmath>

namespace korvix
{

bool isSupportedAudioFile (const juce::String& path)
{
    return isReferenceFile (path);
}

juce::String formatMinutesSeconds (double sampleRate, juce::int64 samples)
{
    juce::int64 seconds = 0;

    // Integer division truncates, so 91.9 seconds' worth of samples shows as "1m 31s".
    if (std::isfinite (sampleRate) && sampleRate >= 1.0 && samples >= 0)
        seconds = samples / (juce::int64) juce::jmin (sampleRate, 9.0e18);

    return juce::String (seconds / 60) + "m " + juce::String (seconds % 60).paddedLeft ('0', 2) + "s";
}

} // namespace korvix
