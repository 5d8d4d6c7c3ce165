#pragma once

#include "tracks/FFmpegAudioFormat.h"

namespace juce::WindowsMediaCodec
{

/** Reader for MPEG-4 audio (AAC, ALAC, ...) through our FFmpeg layer. Part of the plug-in; it
    keeps its place next to the framework's readers. */
class M4A_AudioReader : public korvix::FFmpegAudioReader
{
public:
    explicit M4A_AudioReader (InputStream* stream);
};

} // namespace juce::WindowsMediaCodec

namespace korvix
{

/** "MPEG 4 Audio" (.m4a), read only. */
class M4A_AudioFormat : public FFmpegAudioFormat
{
public:
    M4A_AudioFormat();

protected:
    std::unique_ptr<FFmpegAudioReader> makeReader (juce::InputStream* stream) override;
};

} // namespace korvix
