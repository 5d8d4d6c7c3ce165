#pragma once

#include "core/ParameterScope.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace korvix
{

class ParameterManager;

// The parameter values the audio callback reads, through pointers to the scopes' value arrays
// cached once, so a block never looks a scope up by name. The arrays are written by other
// threads; every read is an atomic load of one whole value.
class CallbackParameters
{
public:
    static constexpr int numTracks = 16;

    enum Global
    {
        abSwitch = 0,
        aStreamFader = 1,
        bStreamFader = 2,
        selectedTab = 3,
        selectedTrack = 4,
        stereoMode = 8,
        stereoInPlace = 9,
        listenAPlusB = 15
    };

    enum Analysis
    {
        filterSwitch = 41,
        filterMode = 42,
        filterSlope = 43,
        filterLowFreq = 44,
        filterHighFreq = 45,
        pdcSwitch = 59,
        pdcValue = 60
    };

    enum Loudness
    {
        dynamicsPrePost = 9
    };

    enum Track
    {
        trackSync = 0,
        trackTransport = 1,
        trackTimelineOffset = 2,
        trackGain = 3,
        selectedCue = 4,
        cue1Active = 5, // to "Cue 5 Active" at 9
        cue1Frame = 10, // to "Cue 5 Frame" at 14
        cue5Frame = 14,
        cue1Loop = 15,      // to "Cue 5 Loop" at 19
        cue1LoopFrame = 25, // to "Cue 5 Loop Frame" at 29
        cueSyncBoxFrame = 30
    };

    static constexpr int numCues = 5;

    enum Preferences
    {
        graphicsLatency = 1
    };

    // Reads the table defaults until bound.
    CallbackParameters() noexcept;

    // Caches the scopes' value arrays. Once, after the scopes exist and before audio runs.
    void bind (ParameterManager& manager);

    double global (int index) const noexcept { return read (globalValues, index); }
    double analysis (int index) const noexcept { return read (analysisValues, index); }
    double loudness (int index) const noexcept { return read (loudnessValues, index); }
    double preference (int index) const noexcept { return read (preferenceValues, index); }
    // A track outside 0..15 (a damaged document's selection) reads the table defaults.
    double track (int trackIndex, int index) const noexcept
    {
        return read (isTrack (trackIndex) ? trackValues[(size_t) trackIndex] : trackDefaults.data(), index);
    }

    static bool isTrack (int trackIndex) noexcept { return trackIndex >= 0 && trackIndex < numTracks; }

    // Integer readings truncate toward zero. Stored values are not clamped (documents keep what they
    // hold), so non-finite and out-of-range values map to something a cast can represent.
    static int toInt (double value) noexcept
    {
        if (! (value == value))
            return 0;
        return (int) std::clamp (value, (double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max());
    }

    static int64_t toInt64 (double value) noexcept
    {
        constexpr double limit = 4.0e18; // sums of two readings still fit
        if (! (value == value))
            return 0;
        return (int64_t) std::clamp (value, -limit, limit);
    }

    // A frame from a host or a position request, limited as readings are, so that sums of two,
    // block lengths added and a trip through a double stay in range.
    static int64_t saturate (int64_t frame) noexcept { return toInt64 ((double) frame); }

private:
    static double read (const double* values, int index) noexcept { return readParameterValue (values, index); }

    const double* globalValues;
    const double* analysisValues;
    const double* loudnessValues;
    const double* preferenceValues;
    std::array<const double*, numTracks> trackValues {};

    // Table defaults, read until the parameter scopes exist.
    std::array<double, 16> globalDefaults {};
    std::array<double, 61> analysisDefaults {};
    std::array<double, 10> loudnessDefaults {};
    std::array<double, 41> preferenceDefaults {};
    std::array<double, 31> trackDefaults {};
};

} // namespace korvix
