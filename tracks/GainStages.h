/*
 * Holds gain-stage types that so far only keep what their constructors are given: a sample rate, a
 * ramp time and, for the crossfade, a curve number; only the crossfade's ramp time can be changed
 * afterwards.
 */
#pragma once

namespace korvix
{

// Stand-ins until the mix stages land.
class StereoMonitorStage
{
};

class StreamCrossfade
{
public:
    StreamCrossfade (double sampleRate, double rampSeconds, int curve) : rate (sampleRate), ramp (rampSeconds), shape (curve) {}
    void setRampTime (double seconds) { ramp = seconds; }

private:
    double rate, ramp;
    int shape;
};

class SmoothedGain
{
public:
    SmoothedGain (double sampleRate, double rampSeconds) : rate (sampleRate), ramp (rampSeconds) {}

private:
    double rate, ramp;
};

} // namespace korvix
