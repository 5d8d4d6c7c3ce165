#pragma once

namespace korvix
{

class Audio;

// The monitor modes of both streams: stereo, mono, left, right or sides. Left and right either
// play on both channels or, soloed in place, on their own side only.
class StereoMonitorStage
{
public:
    enum Mode
    {
        stereo = 0,
        mono = 1,
        left = 2,
        right = 3,
        sides = 4
    };

    void setMode (int newMode) noexcept { mode = newMode; }
    void setSoloInPlace (bool on) noexcept { soloInPlace = on; }
    int getMode() const noexcept { return mode; }
    bool isSoloInPlace() const noexcept { return soloInPlace; }

    void apply (Audio& a, Audio& b, int numFrames) const noexcept;

private:
    void applyTo (Audio& buffer, int numFrames) const noexcept;

    int mode = stereo;
    bool soloInPlace = false;
};

} // namespace korvix
