/*
 * Collects the parameter indices, the cue count and the frequency bounds that the model's
 * listener, editor operations and audio callback share. The shown code reads G indices from the
 * global scope, A from the analysis scope, L from the loudness scope, T from each track's scope
 * and Pref from the preferences. Where an entry equals a CallbackParameters constant, the model
 * and the callback address the same parameter. The per-cue T entries are first indices, with cue c
 * at first + c.
 */
#pragma once

// Shared by the files of the model class (Korvidan*.cpp) only.

#include "core/CallbackParameters.h"

namespace korvix::modelindices
{
// Parameter indices used by the editor operations and the listener, beyond the callback's own.
namespace G
{
enum
{
    abSwitch = CallbackParameters::abSwitch,
    aStreamFader = CallbackParameters::aStreamFader,
    selectedTab = CallbackParameters::selectedTab,
    selectedTrack = CallbackParameters::selectedTrack,
    selectedCue = 5,
    trackGain = 6,
    loudnessMatch = 12,
    loudnessMatchAll = 13
};
}

namespace A
{
enum
{
    fftWindowType = 2,
    fftWindowSize = 3,
    fftWeighting = 4,
    multiBandFrequency1 = 5,
    plotType = 9,
    analysisTransport = 10,
    analysisActive = 11,
    spectrumPeakDecay = 13,
    spectrumPeakHoldToggle = 14,
    spectrumHoldTime = 15,
    spectrumAverageTime = 17,
    panPeakDecay = 19,
    panPeakHoldToggle = 20,
    panHoldTime = 21,
    panAverageTime = 23,
    correlationPeakDecay = 25,
    correlationPeakHoldToggle = 26,
    correlationHoldTime = 27,
    correlationAverageTime = 29,
    correlationHistoryScroll = 31,
    correlationTimeWindow = 32,
    frequencyZoomSwitch = 33,
    frequencyZoomLow = 34,
    frequencyZoomHigh = 35,
    filterPreset = 39,
    filterZoomLock = 40,
    filterSwitch = CallbackParameters::filterSwitch,
    filterMode = CallbackParameters::filterMode,
    filterSlope = CallbackParameters::filterSlope,
    filterLowFreq = CallbackParameters::filterLowFreq,
    filterHighFreq = CallbackParameters::filterHighFreq
};
}

namespace L
{
enum
{
    historyScrolling = 1,
    integrated = 4,
    shortTerm = 5,
    momentary = 6,
    dynamicsMinPsr = 7,
    timeWindow = 8
};
}

namespace T
{
enum
{
    trackSync = CallbackParameters::trackSync,
    trackGain = CallbackParameters::trackGain,
    selectedCue = CallbackParameters::selectedCue,
    cueActive = CallbackParameters::cue1Active, // cue c (0..4) at cueActive + c, and so on
    cueFrame = CallbackParameters::cue1Frame,
    cueLoop = CallbackParameters::cue1Loop,
    // Unlike its neighbours it is a plain number, but it is used the same way: cue c's flag sits
    // at cueLoopSet + c.
    cueLoopSet = 20,
    cueLoopFrame = CallbackParameters::cue1LoopFrame,
    cueSyncBoxFrame = CallbackParameters::cueSyncBoxFrame
};
}

namespace Pref
{
enum
{
    openGL = 2,
    bTrackReset = 4,
    trackSync = 6,
    matchReference = 9,
    matchMode = 10
};
}

inline constexpr int numCues = CallbackParameters::numCues;
// This cue index is handled apart from the others: it is placed against the sync offset, gets no
// frame when set, and is never copied to the host's selected cue.
inline constexpr int syncCue = 4;
// Used to clamp stored preset edges, and as the analyzer's range when frequency zoom is off.
inline constexpr double lowestEdge = 10.0, highestEdge = 22050.0;

// The "Analysis" parameters that remember each filter preset's low and high edge; "Rest" has none.
inline constexpr int presetEdges[5][2] { { 50, 51 }, { 52, 53 }, { 54, 55 }, { 46, 47 }, { 48, 49 } };

inline bool isCue (int cue) noexcept { return cue >= 0 && cue < numCues; }
} // namespace korvix::modelindices
