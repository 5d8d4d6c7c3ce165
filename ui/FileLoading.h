#pragma once

#include <juce_core/juce_core.h>

namespace korvix
{

// Whether the path names a reference file by its extension, in any case. Folders end at '/' and
// at '\\', so a dot in a folder name is no extension.
bool isSupportedAudioFile (const juce::String& path);

// Whole seconds of the sample count as "<minutes>m <two-digit seconds>s". A rate below 1 or not
// finite, or a negative count, gives "0m 00s".
juce::String formatMinutesSeconds (double sampleRate, juce::int64 samples);

} // namespace korvix
