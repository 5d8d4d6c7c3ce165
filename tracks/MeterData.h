#pragma once

namespace korvix
{

class Audio;

// Stand-in until the meter data land.
class MeterData
{
public:
    explicit MeterData (double sampleRate) : rate (sampleRate) {}

    void setSampleRate (double newRate) noexcept { rate = newRate; }
    void process (const Audio&, int) noexcept {}

private:
    double rate;
};

} // namespace korvix
