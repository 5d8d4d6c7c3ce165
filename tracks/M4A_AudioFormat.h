#pragma once

#include "tracks/FFmpegAudioReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace juce::WindowsMediaCodec
{

/** Reader for MPEG-4 audio (AAC, ALAC, ...) through our FFmpeg layer. Part of the plug-in; it
    keeps its historical place next to the framework's readers. */
class M4A_AudioReader : public korvix::FFmpegAudioReader
{
public:
    explicit M4A_AudioReader (InputStream* stream);
};

} // namespace juce::WindowsMediaCodec

namespace korvix
{

/** "MPEG 4 Audio" (.m4a): read only. */
class M4A_AudioFormat : public juce::AudioFormat
{
public:
    M4A_AudioFormat();

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};

} // namespace korvix
