/*
 * Turns a fader value in decibels into a ramped gain factor that process multiplies into the
 * buffer frame by frame.
 */
#include "tracks/SmoothedGain.h"

#include "core/Audio.h"

#include <cmath>

namespace korvix
{

float SmoothedGain::quantiseDecibels (float decibels, int resolution_) noexcept
{
    const double steps = 10.0 * resolution_;
    // With resolution 1 there are 10 steps per dB: 3.9999998 gives floor(40.0000978) / 10 = 4.0,
    // and -0.05 gives floor(-0.4999) / 10 = -0.1.
    return (float) (std::floor (steps * (double) decibels + 1.0e-4) / steps);
}

void SmoothedGain::setGainDecibels (float decibels) noexcept
{
    // A non-finite value can only come from a damaged document: it counts as the faders' default.
    if (! std::isfinite (decibels))
        decibels = 0.0f;

    const auto q = (double) quantiseDecibels (decibels, resolution);
    setTarget ((float) std::pow (10.0, q / 20.0));
}

void SmoothedGain::process (Audio& buffer, int numFrames) noexcept
{
    float* l = buffer.getSamplePointer (0, 0);
    float* r = buffer.getSamplePointer (1, 0);

    if (buffer.isStereo())
    {
        for (int i = 0; i < numFrames; ++i)
        {
            // One ramp value per frame serves both channels.
            const float g = getNextValue();
            l[i] *= g;
            r[i] *= g;
        }
    }
    else
    {
        for (int i = 0; i < numFrames; ++i)
            l[i] *= getNextValue();
    }
}

} // namespace korvix
