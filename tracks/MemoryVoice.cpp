/*
 * Plays a sample's in-memory buffer into an output at the host rate, moving a fractional file
 * position by file rate over host rate each frame. Equal rates copy whole frames; other rates go
 * through the sinc resampler. The loop, rewind flag and position are set before render, and the
 * truncated position is published after each render, setPosition and clear for other threads.
 */
#include "tracks/MemoryVoice.h"

#include "core/Audio.h"
#include "tracks/SampleInfo.h"

#include <algorithm>

namespace korvix
{

MemoryVoice::MemoryVoice (double rate, const SincTableSet& tables) : hostRate (rate), resampler (tables)
{
    resampler.setOutputRate (rate);
}

void MemoryVoice::setSample (const std::shared_ptr<SampleInfo>& newSample) noexcept
{
    // The same sample leaves the resampler's input rate as it is.
    if (newSample == sample)
        return;

    sample = newSample;

    if (sample != nullptr)
        resampler.setInputRate (sample->getSampleRate());
}

void MemoryVoice::setHostRate (double rate) noexcept
{
    hostRate = rate;
    resampler.setOutputRate (rate);
}

void MemoryVoice::setPosition (std::int64_t frame, double fraction) noexcept
{
    position = (double) frame + fraction;
    publishPosition();
}

void MemoryVoice::clear() noexcept
{
    sample.reset();
    position = 0.0;
    rewindAtEnd = false;
    loop = {};
    publishPosition();
}

void MemoryVoice::render (Audio& out, int frameCount) noexcept
{
    // Only a record that holds the whole file can be played from memory.
    const Audio* source = sample != nullptr ? sample->getBuffer() : nullptr;
    const std::int64_t length = sample != nullptr ? sample->getLength() : 0;

    // A zero rate would make the step infinite or divide by zero; on return the output is left
    // untouched.
    if (source == nullptr || ! source->hasLength (length) || hostRate <= 0.0 || sample->getSampleRate() <= 0.0)
        return;

    // dest and src hold two channel pointers, so at most two channels are read.
    const int channels = std::clamp (sample->getChannels(), 1, 2);
    const std::int64_t loopStart = std::clamp<std::int64_t> (loop.start, 0, length);
    // With length 1000, a loop of {-5, 5000} becomes 0..1000; the end is never before the start.
    const std::int64_t loopEnd = std::clamp<std::int64_t> (loop.end, loopStart, length);
    const bool looping = loop.enabled != 0;
    // With a loop of 100..200, position 200.5 wraps to 100.5, keeping its fraction. Without a loop
    // or rewind, the position runs on past the end and reads as silence.
    const double wrapAt = (double) (looping ? loopEnd : length);
    const double loopLength = (double) (loopEnd - loopStart);
    const double step = sample->getSampleRate() / hostRate;

    float* dest[2] = { out.getSamplePointer (0, 0), out.getSamplePointer (1, 0) };
    const float* src[2] = { source->getSamplePointer (0, 0), source->getSamplePointer (1, 0) };

    const auto advance = [&] {
        position += step;

        if (position >= wrapAt)
        {
            if (looping)
                position -= loopLength;
            else if (rewindAtEnd)
                position = 0.0;
        }
    };

    const auto silence = [&] (int frame) {
        for (int ch = 0; ch < channels; ++ch)
            dest[ch][frame] = 0.0f;
    };

    // The block is all silence when it starts past the end or stays negative throughout. The
    // position still advances, so a negative start counts in and a rewind still happens.
    if (position >= (double) length || (position < 0.0 && position + frameCount * step < 0.0))
    {
        for (int i = 0; i < frameCount; ++i)
        {
            silence (i);
            advance();
        }
    }
    else if (step == 1.0)
    {
        for (int i = 0; i < frameCount; ++i)
        {
            if (position >= 0.0 && position < (double) length)
            {
                // At step 1.0 the fraction never changes, so truncation picks the same frame
                // offset every time.
                const auto frame = (std::int64_t) position;
                for (int ch = 0; ch < channels; ++ch)
                    dest[ch][i] = src[ch][frame];
            }
            else
            {
                silence (i);
            }

            advance();
        }
    }
    else
    {
        for (int i = 0; i < frameCount; ++i)
        {
            // Past the end is silence here too, not the file's start read round the circle.
            if (position >= (double) length)
                silence (i);
            else if (position >= 0.0)
                resampler.interpolate (dest, i, src, channels, position, length);

            advance();
        }
    }

    publishPosition();
}

} // namespace korvix
