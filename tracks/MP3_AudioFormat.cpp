/*
 * A ".mp3" format whose makeReader hands each stream to a plain FFmpegAudioReader.
 */
#include "tracks/MP3_AudioFormat.h"

namespace korvix
{

MP3_AudioFormat::MP3_AudioFormat()
    : FFmpegAudioFormat ("MP3 file", ".mp3")
{
}

std::unique_ptr<FFmpegAudioReader> MP3_AudioFormat::makeReader (juce::InputStream* stream)
{
    return std::make_unique<FFmpegAudioReader> (stream, "MP3 file", "mp3");
}

} // namespace korvix
