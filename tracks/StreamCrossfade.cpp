/*
 * Blends two streams by a ramped position, computing for each frame a gain per stream from the
 * chosen curve, or sums them under one fixed gain.
 */
#include "tracks/StreamCrossfade.h"

#include "core/Audio.h"

#include <algorithm>
#include <cmath>

namespace korvix
{

StreamCrossfade::StreamCrossfade (double sampleRate, double rampSeconds, int curve_) noexcept
    : curve (curve_), ramp (sampleRate, (float) rampSeconds)
{
}

void StreamCrossfade::setTarget (float position) noexcept
{
    ramp.setTarget (std::clamp (position, 0.0f, 1.0f));
}

void StreamCrossfade::process (Audio& out, const Audio& a, const Audio& b, int numFrames) noexcept
{
    const int channels = out.getNumChannels();
    for (int i = 0; i < numFrames; ++i)
    {
        const float v = ramp.getNextValue();
        float ga, gb;
        switch (curve)
        {
            case equalPower:
                // Equal power keeps ga² + gb² = 1: at v = 0.5 both gains are about 0.707.
                ga = std::sqrt (std::abs (1.0f - v));
                gb = std::sqrt (std::abs (v));
                break;
            case squareRoot:
                // Square root favours B: at v = 0.25, gb = 0.5 and ga = 0.5.
                gb = std::sqrt (std::abs (v));
                ga = 1.0f - gb;
                break;
            default:
                // Linear, also used for any unknown curve value.
                ga = 1.0f - v;
                gb = v;
                break;
        }

        for (int c = 0; c < channels; ++c)
            *out.getSamplePointer (c, i) = ga * *a.getSamplePointer (c, i) + gb * *b.getSamplePointer (c, i);
    }
}

void StreamCrossfade::mixSum (Audio& out, const Audio& a, const Audio& b, int numFrames, double gain) noexcept
{
    const auto g = (float) gain;
    for (int c = 0; c < out.getNumChannels(); ++c)
    {
        float* o = out.getSamplePointer (c, 0);
        const float* x = a.getSamplePointer (c, 0);
        const float* y = b.getSamplePointer (c, 0);
        for (int i = 0; i < numFrames; ++i)
            o[i] = (x[i] + y[i]) * g;
    }
}

} // namespace korvix
