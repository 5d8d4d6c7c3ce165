/*
 * Applies one monitor mode in place to both streams' buffers, over their first numFrames frames.
 */
#include "tracks/StereoMonitorStage.h"

#include "core/Audio.h"

namespace korvix
{

void StereoMonitorStage::apply (Audio& a, Audio& b, int numFrames) const noexcept
{
    applyTo (a, numFrames);
    applyTo (b, numFrames);
}

void StereoMonitorStage::applyTo (Audio& buffer, int numFrames) const noexcept
{
    switch (mode)
    {
        case mono: buffer.makeMono (numFrames); break;
        case left: soloInPlace ? buffer.clearRight (numFrames) : buffer.setRightFromLeft (numFrames); break;
        case right: soloInPlace ? buffer.clearLeft (numFrames) : buffer.setLeftFromRight (numFrames); break;
        case sides: buffer.makeSides (numFrames); break;
        // Stereo and any unknown mode leave the buffer unchanged.
        default: break;
    }
}

} // namespace korvix
