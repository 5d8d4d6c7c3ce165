#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace korvix
{

/** ".mp3" through our FFmpeg layer, gapless (the declared encoder delay and padding are
    removed); read only. */
class MP3_AudioFormat : public juce::AudioFormat
{
public:
    MP3_AudioFormat();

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
