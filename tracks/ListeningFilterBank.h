#pragma once

namespace korvix
{

class Audio;

// Stand-in until the listening filters land.
class ListeningFilterBank
{
public:
    void prepare (double, int, int) {}
    void setOn (bool) noexcept {}
    void setLowFrequency (float) noexcept {}
    void setHighFrequency (float) noexcept {}
    void setSlope (int) noexcept {}
    void setMode (int) noexcept {}

    void processA (Audio&, int) noexcept {}
    void processB (Audio&, Audio&, int) noexcept {}
};

} // namespace korvix
