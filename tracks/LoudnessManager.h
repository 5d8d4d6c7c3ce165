#pragma once

namespace korvix
{

// Stand-in until loudness matching lands.
class LoudnessManager
{
public:
    explicit LoudnessManager (double sampleRate) : rate (sampleRate) {}

    void setSampleRate (double newRate) noexcept { rate = newRate; }
    void tick (int) noexcept {}

private:
    double rate;
    double targetLufs = -14.0;
};

} // namespace korvix
