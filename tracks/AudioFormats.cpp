/*
 * Lists the extensions accepted for reference files, splits paths that may use either '/' or '\\',
 * registers the audio formats in a fixed order and opens readers that refuse headers which cannot
 * be played.
 */
#include "tracks/AudioFormats.h"

#include "tracks/M4A_AudioFormat.h"
#include "tracks/MP3_AudioFormat.h"

#include <cmath>

namespace korvix
{

juce::StringArray getSupportedFileExtensions()
{
    // Kept lower case because isReferenceFile lower-cases the extension before looking it up.
    return { ".wav", ".aif", ".aiff", ".flac", ".ogg", ".mp3", ".m4a" };
}

juce::String ReferenceFileTypes()
{
    return "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3;*.m4a";
}

juce::String getPathExtension (const juce::String& path)
{
    const int dot = path.lastIndexOfChar ('.');
    const int separator = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));

    // A dot inside a folder name is not an extension: for "a.b/c" the dot is at 1 and the
    // separator at 3, giving empty; "dir/x.WAV" gives ".WAV".
    return dot > separator ? path.substring (dot) : juce::String();
}

juce::String getPathFileName (const juce::String& path)
{
    // With no separator both searches give -1, so the substring starts at 0 and is the whole path.
    return path.substring (juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\')) + 1);
}

bool isReferenceFile (const juce::String& path)
{
    return getSupportedFileExtensions().contains (getPathExtension (path).toLowerCase());
}

void registerAudioFormats (juce::AudioFormatManager& manager)
{
    // The true makes WAV the manager's default format.
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
    manager.registerFormat (new juce::FlacAudioFormat(), false);
    manager.registerFormat (new juce::OggVorbisAudioFormat(), false);
    manager.registerFormat (new MP3_AudioFormat(), false);
    manager.registerFormat (new M4A_AudioFormat(), false);
}

std::unique_ptr<juce::AudioFormatReader> createReferenceFileReader (const juce::File& file)
{
    // A new manager on each call, so the reader does not depend on any shared manager's state.
    juce::AudioFormatManager manager;
    registerAudioFormats (manager);

    std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (file));

    // std::isfinite also rejects a NaN rate, which the comparison with the minimum alone would let
    // through.
    if (reader != nullptr
        && (reader->numChannels < 1 || reader->lengthInSamples < 0
            || ! std::isfinite (reader->sampleRate) || reader->sampleRate < minimumReferenceSampleRate))
        reader.reset();

    return reader;
}

} // namespace korvix
