#pragma once

#include <algorithm>

namespace korvix
{

// A per-frame linear ramp in single precision. The number of steps is fixed when a target is set,
// so a rate or ramp-time change only affects the next ramp.
class LinearRamp
{
public:
    explicit LinearRamp (double sampleRate_, float rampSeconds_ = 0.012f) noexcept
        : sampleRate (sampleRate_), rampSeconds (std::max (rampSeconds_, minimumRampSeconds)) {}

    // A target equal to the current target or to the current value is ignored, so a running ramp
    // continues toward its own target.
    void setTarget (float x) noexcept
    {
        if (x == target || x == current)
            return;

        target = x;
        stepsLeft = (int) ((float) sampleRate * rampSeconds);
        increment = stepsLeft > 0 ? (x - current) / (float) stepsLeft : 0.0f;
    }

    void setRampSeconds (float seconds) noexcept { rampSeconds = std::max (seconds, minimumRampSeconds); }
    void setSampleRate (double rate) noexcept { sampleRate = rate; }

    void reset() noexcept
    {
        target = current = increment = 0.0f;
        stepsLeft = 0;
    }

    float getNextValue() noexcept
    {
        if (stepsLeft > 0)
        {
            current += increment;
            --stepsLeft;
        }
        else
        {
            current = target;
        }
        return current;
    }

    double getSampleRate() const noexcept { return sampleRate; }
    float getRampSeconds() const noexcept { return rampSeconds; }
    float getTarget() const noexcept { return target; }
    float getCurrentValue() const noexcept { return current; }
    int getStepsLeft() const noexcept { return stepsLeft; }

private:
    static constexpr float minimumRampSeconds = 0.0001f;

    double sampleRate;
    float rampSeconds;
    float target = 0.0f;
    int stepsLeft = 0;
    float current = 0.0f;
    float increment = 0.0f;
};

} // namespace korvix
