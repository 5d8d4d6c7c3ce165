#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace korvix
{

/** The reference-file extensions, lower case with the dot, in menu order. */
juce::StringArray getSupportedFileExtensions();

/** The file-chooser pattern for reference files. */
juce::String ReferenceFileTypes();

/** The text from the last '.' of the file name to the end, dot included; empty when the
    name has no '.'. Both '/' and '\\' end a folder name (paths may come from Windows). */
juce::String getPathExtension (const juce::String& path);

/** The text after the last '/' or '\\' of the path; the whole path when it has neither. */
juce::String getPathFileName (const juce::String& path);

/** Whether the path's extension is one of the reference-file extensions, in any case. */
bool isReferenceFile (const juce::String& path);

/** WAV (the default), AIFF, FLAC, Ogg Vorbis, MP3 and MPEG-4 audio, in this order. */
void registerAudioFormats (juce::AudioFormatManager& manager);

/** Lowest sample rate a reference file may declare; lower ones are damaged headers. */
constexpr double minimumReferenceSampleRate = 1000.0;

/** A reader for the file made by a fresh set of formats, or nothing when no format reads it or
    its header is not playable (no channels, a negative length, a rate below
    `minimumReferenceSampleRate`). */
std::unique_ptr<juce::AudioFormatReader> createReferenceFileReader (const juce::File& file);

} // namespace korvix
