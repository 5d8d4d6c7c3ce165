#pragma once

#include "tracks/FFmpegAudioReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace korvix
{

/** A read-only format whose readers decode through our FFmpeg layer. */
class FFmpegAudioFormat : public juce::AudioFormat
{
public:
    FFmpegAudioFormat (const juce::String& name, const juce::String& extension);

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    /** The reader when it found audio; otherwise nothing, and the stream stays the caller's
        unless deleteStreamIfOpeningFails. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) final;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) final
    {
        return nullptr;
    }

protected:
    virtual std::unique_ptr<FFmpegAudioReader> makeReader (juce::InputStream* stream) = 0;
};

} // namespace korvix
