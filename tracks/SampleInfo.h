#pragma once

namespace korvix
{

// Stand-in until the sample records land.
class SampleInfo
{
public:
    double sampleRate = 44100.0;
};

} // namespace korvix
