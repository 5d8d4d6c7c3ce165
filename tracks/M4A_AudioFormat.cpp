/*
 * Adds MPEG-4 audio (.m4a) as an FFmpeg-backed format: makeReader builds an M4A_AudioReader, which
 * passes the stream, the type name and "mov" to FFmpegAudioReader.
 */
#include "tracks/M4A_AudioFormat.h"

namespace juce::WindowsMediaCodec
{

M4A_AudioReader::M4A_AudioReader (InputStream* stream)
    : korvix::FFmpegAudioReader (stream, "MPEG 4 Audio", "mov")
{
}

} // namespace juce::WindowsMediaCodec

namespace korvix
{

M4A_AudioFormat::M4A_AudioFormat()
    : FFmpegAudioFormat ("MPEG 4 Audio", ".m4a")
{
}

std::unique_ptr<FFmpegAudioReader> M4A_AudioFormat::makeReader (juce::InputStream* stream)
{
    return std::make_unique<juce::WindowsMediaCodec::M4A_AudioReader> (stream);
}

} // namespace korvix
