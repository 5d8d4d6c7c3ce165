#pragma once

#include "tracks/LinearRamp.h"

namespace korvix
{

class Audio;

// Mixes stream B into stream A by a ramped position (0 = all A, 1 = all B), or sums both for
// listening to A and B together.
class StreamCrossfade
{
public:
    enum Curve
    {
        linear = 0,
        equalPower = 1,
        squareRoot = 2
    };

    StreamCrossfade (double sampleRate, double rampSeconds, int curve) noexcept;

    void setTarget (float position) noexcept;
    void setRampSeconds (float seconds) noexcept { ramp.setRampSeconds (seconds); }
    void setSampleRate (double rate) noexcept { ramp.setSampleRate (rate); }
    void setCurve (int newCurve) noexcept { curve = newCurve; }

    // out may be a itself.
    void process (Audio& out, const Audio& a, const Audio& b, int numFrames) noexcept;
    static void mixSum (Audio& out, const Audio& a, const Audio& b, int numFrames, double gain) noexcept;

    const LinearRamp& getRamp() const noexcept { return ramp; }
    int getCurve() const noexcept { return curve; }

private:
    int curve;
    LinearRamp ramp;
};

} // namespace korvix
