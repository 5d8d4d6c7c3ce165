#pragma once

namespace korvix
{

// Stand-in until loudness matching lands.
class LoudnessManager
{
public:
    explicit LoudnessManager (double sampleRate) : rate (sampleRate) {}

private:
    double rate;
    double targetLufs = -14.0;
};

} // namespace korvix
