#include "tracks/MP3_AudioFormat.h"

#include "tracks/FFmpegAudioReader.h"

namespace korvix
{

MP3_AudioFormat::MP3_AudioFormat()
    : juce::AudioFormat ("MP3 file", juce::StringArray (".mp3"))
{
}

juce::AudioFormatReader* MP3_AudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    return FFmpegAudioReader::accept (std::make_unique<FFmpegAudioReader> (sourceStream, "MP3 file", "mp3"),
                                          deleteStreamIfOpeningFails);
}

} // namespace korvix
