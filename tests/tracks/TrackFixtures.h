#pragma once

// Reference-file fixtures, generated at test time: a known signal written with the framework's
// writers or encoded with the ffmpeg command, and hand-made headers for damaged files.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

namespace korvix::fixtures
{

// One folder per test process, removed when the process ends.
juce::File folder();

struct Signal
{
    double sampleRate = 44100.0;
    std::vector<std::vector<float>> channels;

    int getNumChannels() const { return (int) channels.size(); }
    int64_t getLength() const { return channels.empty() ? 0 : (int64_t) channels[0].size(); }
};

// Linear chirps, a different one per channel (so the signal has one clear alignment), 5 ms
// fades at both ends, peak 0.5. Values lie on the grid of `bits`-bit integers when bits is 16
// or 24, so lossless formats must give them back exactly.
Signal chirps (double sampleRate, int numChannels, double seconds, int bits = 24);

// A sine of the given peak amplitude on every channel.
Signal sine (double sampleRate, int numChannels, double seconds, double frequency, double peak);

// A stereo stand-in for a limited master: bright tones driven into hard clipping at full scale,
// on the 16-bit grid. A lossy codec's decode of it overshoots 1.0.
Signal loudMaster (double sampleRate, double seconds);

// Writes with one of the framework's formats; integer depths are written from integers, 32 bits
// as float.
juce::File write (juce::AudioFormat& format, const Signal& signal, int bits, const juce::String& name,
                  int qualityIndex = 0);
juce::File writeWav (const Signal& signal, int bits, const juce::String& name);

// Encodes `source` with the ffmpeg command (argument vector, no shell). Fails the test when
// ffmpeg is missing or fails.
juce::File encode (const juce::File& source, const juce::String& name, const juce::StringArray& codecArguments);

// A 32-bit float WAV whose frame k holds (base + k) x 2^-24 on the left and its negative on the
// right (mono: the left alone), exact up to 2^24: equal-rate playback names the file frame it
// plays. Written once per name and process.
constexpr double positionUnit = 1.0 / 16777216.0;
// The base the tests' position files count from: frame 0 is not silence.
inline constexpr int64_t base = 1;
juce::File positionFile (double sampleRate, int64_t frames, int64_t base, const juce::String& name, int channels = 2);

// The file frame an equal-rate sample of a position file names, or -1 for silence.
int64_t frameOf (float value, int64_t base);

juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& bytes);

// A canonical PCM WAV header; the data chunk claims dataBytes, and `actualDataBytes` zero bytes
// (or as many as claimed when negative) follow.
juce::MemoryBlock wavBytes (int channels, uint32_t sampleRate, int bits, uint32_t dataBytes, int64_t actualDataBytes = -1);

// The ffmpeg command's own decode to 32-bit floats, per channel, whole file (for AAC the
// padding at the end included).
std::vector<std::vector<float>> decodeWithFfmpeg (const juce::File& file, int channels);

// Whole file through the plug-in's own reading path (sample record, whole-file buffer).
struct Decoded
{
    double sampleRate = 0.0;
    int channels = 0;
    int bits = 0;
    int64_t length = 0;
    std::vector<std::vector<float>> samples;
};
Decoded decode (const juce::File& file);

// Best lag of `decoded` against `source` in -maxLag..maxLag (decoded[i + lag] matches
// source[i]), and the signal-to-noise ratio in dB at that lag over the common frames.
struct Alignment
{
    int lag = 0;
    double snrDb = 0.0;
};
Alignment align (const std::vector<float>& decoded, const std::vector<float>& source, int maxLag);

} // namespace korvix::fixtures
