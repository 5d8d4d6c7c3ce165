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
    : juce::AudioFormat ("MPEG 4 Audio", juce::StringArray (".m4a"))
{
}

juce::AudioFormatReader* M4A_AudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    return FFmpegAudioReader::accept (std::make_unique<juce::WindowsMediaCodec::M4A_AudioReader> (sourceStream), deleteStreamIfOpeningFails);
}

} // namespace korvix
