#pragma once

// A reference file whose samples name their own frame, and the readings of output that tell which
// file frame B played: where B plays from, and whether it played on without a jump or a gap.

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <optional>
#include <string>

namespace korvix::test
{
inline constexpr double positionUnit = 1.0 / 16777216.0;

// Frame k of the position file holds (k + 1) / 2^24 on the left and its negative on the right.
inline juce::File writePositionFile (const juce::File& file, int frames, double sampleRate = 48000.0)
{
    juce::AudioBuffer<float> audio (2, frames);
    for (int k = 0; k < frames; ++k)
    {
        audio.setSample (0, k, (float) ((k + 1) * positionUnit));
        audio.setSample (1, k, (float) (-(k + 1) * positionUnit));
    }
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), sampleRate, 2, 32, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    return file;
}

// The file frame an output sample names at the gain it went through, or nullopt for anything
// that is not a frame of the position file (silence, the tone, a crossfade).
inline std::optional<int64_t> fileFrameOf (float left, float right, double gain = 1.0)
{
    const double units = (double) left / gain / positionUnit;
    const auto k = std::llround (units);
    if (k < 1 || std::abs (units - (double) k) > 0.05 || right != -left)
        return std::nullopt;
    return k - 1;
}

// B heard: frames [from, count) of the output play consecutive frames of the position file.
inline ::testing::AssertionResult playsConsecutiveFrames (const float* left, const float* right, int from, int count,
                                                          double gain = 1.0)
{
    std::optional<int64_t> previous;
    for (int i = from; i < count; ++i)
    {
        const auto frame = fileFrameOf (left[i], right[i], gain);
        if (! frame || (previous && *frame != *previous + 1))
            return ::testing::AssertionFailure() << "output frame " << i << " of " << count << " holds " << left[i]
                                                 << (frame ? ", file frame " + std::to_string (*frame) : std::string()) << " after file frame "
                                                 << (previous ? std::to_string (*previous) : std::string ("none"));
        previous = frame;
    }
    return ::testing::AssertionSuccess();
}
} // namespace korvix::test
