#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace korvix
{

std::string trackScopeName (int index); // core/ParameterManager.h

// Scope names.
inline const std::string globalSection { "Global" };
inline const std::string analysisSection { "Analysis" };
inline const std::string loudnessSection { "Loudness" };
inline const std::string preferencesSection { "Preferences" };
inline const std::string firstTrackSection { trackScopeName (0) };

// Product words: folder and file names are built from them.
inline const juce::String brandName { "ZARVO" };
inline const juce::String productName { "Korvidan" };
inline const juce::String shortCode { "kvd" };

} // namespace korvix
