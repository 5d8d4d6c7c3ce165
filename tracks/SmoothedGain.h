#pragma once

#include "tracks/LinearRamp.h"

namespace korvix
{

class Audio;

// A stream's gain stage: follows a fader in decibels with a linear ramp of the gain factor.
// Silent until the first gain is set, which ramps up from 0.
class SmoothedGain : public LinearRamp
{
public:
    SmoothedGain (double sampleRate, double rampSeconds) noexcept : LinearRamp (sampleRate, (float) rampSeconds) {}

    // Quantised downward to 0.1 dB. The small bias keeps fader values that went through the host's
    // single-precision normalised form on their grid step (4.0 dB arrives as 3.9999998).
    // A non-finite value counts as 0 dB.
    void setGainDecibels (float decibels) noexcept;

    // Frames 0..n-1 of every channel in use.
    void process (Audio& buffer, int numFrames) noexcept;

    static float quantiseDecibels (float decibels, int resolution = 1) noexcept;

private:
    int resolution = 1;
};

} // namespace korvix
