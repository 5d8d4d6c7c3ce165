#pragma once

#include "tracks/FFmpegAudioFormat.h"

namespace korvix
{

/** ".mp3" through our FFmpeg layer, gapless: the encoder delay and padding that the file
    declares are removed. Read only. */
class MP3_AudioFormat : public FFmpegAudioFormat
{
public:
    MP3_AudioFormat();

protected:
    std::unique_ptr<FFmpegAudioReader> makeReader (juce::InputStream* stream) override;
};

} // namespace korvix
