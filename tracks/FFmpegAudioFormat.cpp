/*
 * Builds readers through the subclass's makeReader and hands one out only when its sample rate
 * shows it found audio.
 */
#include "tracks/FFmpegAudioFormat.h"

namespace korvix
{

FFmpegAudioFormat::FFmpegAudioFormat (const juce::String& name, const juce::String& extension)
    : juce::AudioFormat (name, juce::StringArray (extension))
{
}

juce::AudioFormatReader* FFmpegAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    auto reader = makeReader (sourceStream);

    if (reader->sampleRate > 0)
        return reader.release();

    // With input cleared, the reader's destructor leaves the caller's stream alone.
    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;

    return nullptr;
}

} // namespace korvix
