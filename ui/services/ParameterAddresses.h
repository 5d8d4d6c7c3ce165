#pragma once

// Parameter addresses that several panes bind or follow, each written once.

#include "core/CallbackParameters.h"
#include "core/ParameterScope.h"

namespace korvix::addresses
{
inline const ParameterAddress abSwitch { "Global", CallbackParameters::abSwitch };           // "AB Switch"
inline const ParameterAddress aStreamFader { "Global", CallbackParameters::aStreamFader };   // "A Stream Fader"
inline const ParameterAddress selectedTrack { "Global", CallbackParameters::selectedTrack }; // "Selected Track"
inline const ParameterAddress selectedCue { "Global", 5 };                                   // "Selected Cue"
inline const ParameterAddress uiScale { "Global", 7 };                                       // "UI Scale"
inline const ParameterAddress miniMode { "Global", 11 };                                     // "Mini Mode"
inline const ParameterAddress loudnessMatch { "Global", 12 };                                // "Loudness Match"
inline const ParameterAddress settings { "Global", 14 };                                     // "Settings"
inline const ParameterAddress streamLayout { "Analysis", 0 };                                // "Analyser Stream Layout"
inline const ParameterAddress analysisTransport { "Analysis", 10 };                          // "Analysis Transport"
inline const ParameterAddress bTrackReset { "Preferences", 4 };                              // "B Track Reset"
inline const ParameterAddress matchReference { "Preferences", 9 };                           // "Loudness Match Reference"
inline const ParameterAddress matchMode { "Preferences", 10 };                               // "Loudness Match Mode"

inline ParameterAddress analysis (int index) { return { "Analysis", index }; }
inline ParameterAddress preference (int index) { return { "Preferences", index }; }
} // namespace korvix::addresses
