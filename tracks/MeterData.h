#pragma once

namespace korvix
{

// Stand-in until the meter data land.
class MeterData
{
public:
    explicit MeterData (double sampleRate) : rate (sampleRate) {}

private:
    double rate;
};

} // namespace korvix
