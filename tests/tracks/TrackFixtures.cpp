/*
 * Builds audio test fixtures. It synthesises signals (chirps, sines, a clipped loud master,
 * position ramps), writes them as files into one shared scratch folder, converts them with the
 * ffmpeg command, and decodes them back through SampleInfo or ffmpeg. align then measures the lag
 * and SNR between decoded audio and its source. Every file goes into the folder that folder()
 * creates on first use and deletes at program exit.
 */
#include "TrackFixtures.h"

#include "tracks/SampleInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace korvix::fixtures
{

namespace
{
// Owns a fresh scratch directory for the whole run and deletes it, with everything inside it, when
// destroyed.
struct Folder
{
    Folder()
    {
        // getNonexistentChildFile picks a name that is not yet taken, so two runs at once get
        // different folders.
        dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                  .getNonexistentChildFile ("korvidan-tracks-fixtures", "", false);
        dir.createDirectory();
    }

    ~Folder() { dir.deleteRecursively(); }

    juce::File dir;
};

// Snaps a value to the grid of a signed integer of the given depth, so writing at 16 or 24 bits
// keeps it exactly. At 16 bits the scale is 32768, so 0.3 becomes round(9830.4) / 32768 = 9830 /
// 32768. Other depths pass through unchanged.
float onGrid (double value, int bits)
{
    if (bits != 16 && bits != 24)
        return (float) value;
    const double scale = std::ldexp (1.0, bits - 1);
    return (float) (std::round (value * scale) / scale);
}
} // namespace

// The function-local static creates the folder on the first call and removes it when static
// storage is destroyed.
juce::File folder()
{
    static Folder instance;
    return instance.dir;
}

// Each channel is a linear sweep from f0 to f1 over the whole length, at amplitude 0.5, with its
// channel index as a phase offset. At c = 0 it rises from 150 to 4000 Hz; at c = 1 it falls from
// 3950 to 230 Hz.
Signal chirps (double sampleRate, int numChannels, double seconds, int bits)
{
    Signal s;
    s.sampleRate = sampleRate;
    const auto frames = (int64_t) (seconds * sampleRate);
    const double fade = 0.005 * sampleRate;
    const double pi = 3.14159265358979323846;

    for (int c = 0; c < numChannels; ++c)
    {
        // Rising and falling sweeps inside the band every codec keeps.
        const double f0 = c % 2 == 0 ? 150.0 + 40.0 * c : 4000.0 - 50.0 * c;
        const double f1 = c % 2 == 0 ? 4000.0 - 60.0 * c : 200.0 + 30.0 * c;
        std::vector<float> channel ((size_t) frames);

        for (int64_t i = 0; i < frames; ++i)
        {
            const double t = (double) i / sampleRate;
            // The phase is the integral of the instantaneous frequency f0 + (f1 - f0) * t /
            // seconds.
            const double phase = 2.0 * pi * (f0 * t + 0.5 * (f1 - f0) / seconds * t * t);
            // Gives linear 5 ms fades at both ends. At 48 kHz the fade is 240 frames, so frame 120
            // gets 0.5.
            const double envelope = std::min ({ 1.0, (double) i / fade, (double) (frames - 1 - i) / fade });
            channel[(size_t) i] = onGrid (0.5 * envelope * std::sin (phase + c), bits);
        }

        s.channels.push_back (std::move (channel));
    }

    return s;
}

// Computes one channel and copies it into every channel.
Signal sine (double sampleRate, int numChannels, double seconds, double frequency, double peak)
{
    Signal s;
    s.sampleRate = sampleRate;
    const auto frames = (int64_t) (seconds * sampleRate);
    std::vector<float> channel ((size_t) frames);
    for (int64_t i = 0; i < frames; ++i)
        channel[(size_t) i] = (float) (peak * std::sin (2.0 * 3.14159265358979323846 * frequency * (double) i / sampleRate));
    s.channels.assign ((size_t) numChannels, channel);
    return s;
}

// Returns the file even after a failed EXPECT, so the calling test can go on and report more.
juce::File write (juce::AudioFormat& format, const Signal& signal, int bits, const juce::String& name, int qualityIndex)
{
    auto file = folder().getChildFile (name);
    file.deleteFile();
    auto stream = file.createOutputStream();
    EXPECT_TRUE (stream != nullptr);
    if (stream == nullptr)
        return file;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), signal.sampleRate, (unsigned int) signal.getNumChannels(), bits, {}, qualityIndex));
    EXPECT_TRUE (writer != nullptr) << name;
    if (writer == nullptr)
        return file;
    // The writer now owns the stream, so the unique_ptr gives it up only once a writer exists.
    stream.release();

    const auto frames = (int) signal.getLength();
    if (bits == 16 || bits == 24)
    {
        std::vector<std::vector<int>> ints ((size_t) signal.getNumChannels(), std::vector<int> ((size_t) frames));
        std::vector<const int*> pointers;
        for (int c = 0; c < signal.getNumChannels(); ++c)
        {
            // The integer path wants left-justified 32-bit samples whatever the depth, so 0.5
            // becomes 2^30. The trailing null pointer ends the channel list.
            for (int i = 0; i < frames; ++i)
                ints[(size_t) c][(size_t) i] = (int) std::lround (std::ldexp ((double) signal.channels[(size_t) c][(size_t) i], 31));
            pointers.push_back (ints[(size_t) c].data());
        }
        pointers.push_back (nullptr);
        EXPECT_TRUE (writer->write (pointers.data(), frames));
    }
    else
    {
        // Other depths, such as 32-bit float, are written straight from the float channels.
        std::vector<const float*> pointers;
        for (auto& channel : signal.channels)
            pointers.push_back (channel.data());
        EXPECT_TRUE (writer->writeFromFloatArrays (pointers.data(), signal.getNumChannels(), frames));
    }

    return file;
}

juce::File writeWav (const Signal& signal, int bits, const juce::String& name)
{
    juce::WavAudioFormat wav;
    return write (wav, signal, bits, name);
}

juce::File encode (const juce::File& source, const juce::String& name, const juce::StringArray& codecArguments)
{
    auto file = folder().getChildFile (name);
    file.deleteFile();

    // -nostdin keeps ffmpeg from waiting on input, and -y lets it overwrite the output. The
    // caller's codec arguments go between the input and the output path.
    juce::StringArray arguments { "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", source.getFullPathName() };
    arguments.addArray (codecArguments);
    arguments.add (file.getFullPathName());

    juce::ChildProcess process;
    EXPECT_TRUE (process.start (arguments)) << "the ffmpeg command is needed for these fixtures";
    // readAllProcessOutput waits for the process to finish, so the exit code read next is final.
    const auto output = process.readAllProcessOutput();
    EXPECT_EQ (process.getExitCode(), 0u) << output;
    EXPECT_TRUE (file.existsAsFile()) << name;
    return file;
}

// Two channels, each the sum of three sines scaled by 1.8, so peaks clip. The upper clamp
// 32767/32768 is the largest 16-bit value, which keeps the 2^31 scaling in write inside int.
Signal loudMaster (double sampleRate, double seconds)
{
    Signal s;
    s.sampleRate = sampleRate;
    const auto frames = (int64_t) (seconds * sampleRate);
    const double pi = 3.14159265358979323846;
    s.channels.assign (2, std::vector<float> ((size_t) frames));

    for (int64_t i = 0; i < frames; ++i)
    {
        const double t = (double) i / sampleRate;
        const double left = std::sin (2 * pi * 110.0 * t) + 0.6 * std::sin (2 * pi * 1870.0 * t) + 0.3 * std::sin (2 * pi * 5230.0 * t);
        const double right = std::sin (2 * pi * 165.0 * t + 1.0) + 0.5 * std::sin (2 * pi * 2430.0 * t) + 0.3 * std::sin (2 * pi * 7110.0 * t);
        s.channels[0][(size_t) i] = onGrid (std::clamp (1.8 * left, -1.0, 32767.0 / 32768.0), 16);
        s.channels[1][(size_t) i] = onGrid (std::clamp (1.8 * right, -1.0, 32767.0 / 32768.0), 16);
    }
    return s;
}

// ffmpeg decodes into a raw interleaved little-endian float file beside the input, which is then
// split into channels. With 2 channels, 800 bytes give 100 frames; the max(1, ...) avoids dividing
// by zero when channels is 0.
std::vector<std::vector<float>> decodeWithFfmpeg (const juce::File& file, int channels)
{
    const auto raw = folder().getChildFile (file.getFileName() + ".f32");
    juce::ChildProcess process;
    EXPECT_TRUE (process.start (juce::StringArray { "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", file.getFullPathName(),
                                                    "-f", "f32le", "-c:a", "pcm_f32le", raw.getFullPathName() }));
    const auto output = process.readAllProcessOutput();
    EXPECT_EQ (process.getExitCode(), 0u) << output;

    juce::MemoryBlock bytes;
    EXPECT_TRUE (raw.loadFileAsData (bytes));
    const auto* values = static_cast<const float*> (bytes.getData());
    const auto frames = bytes.getSize() / sizeof (float) / (size_t) std::max (1, channels);

    std::vector<std::vector<float>> decoded ((size_t) channels, std::vector<float> (frames));
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < (size_t) channels; ++c)
            decoded[c][i] = values[i * (size_t) channels + c];
    return decoded;
}

// A file that already exists is reused by name. Each frame holds its absolute index (base + k)
// times positionUnit, and channel 1 holds the negation. It is written as 32-bit so frameOf can
// read the index back.
juce::File positionFile (double sampleRate, int64_t frames, int64_t base, const juce::String& name, int channels)
{
    auto file = folder().getChildFile (name);
    if (file.existsAsFile())
        return file;

    Signal signal;
    signal.sampleRate = sampleRate;
    signal.channels.assign ((size_t) channels, std::vector<float> ((size_t) frames));
    for (int64_t k = 0; k < frames; ++k)
    {
        const auto value = (float) ((double) (base + k) * positionUnit);
        signal.channels[0][(size_t) k] = value;
        if (channels > 1)
            signal.channels[1][(size_t) k] = -value;
    }
    return writeWav (signal, 32, name);
}

int64_t frameOf (float value, int64_t base)
{
    // A zero sample gives -1, meaning no position.
    return value == 0.0f ? -1 : (int64_t) std::llround (value / positionUnit) - base;
}

juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& bytes)
{
    auto file = folder().getChildFile (name);
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}

// Builds a canonical 44-byte PCM WAV header. The header declares dataBytes, but actualDataBytes
// zero bytes follow (or dataBytes when it is negative), so tests can make truncated or overlong
// files. With 2 channels at 16 bits, blockAlign is 4 and the byte rate is 4 * sampleRate.
juce::MemoryBlock wavBytes (int channels, uint32_t sampleRate, int bits, uint32_t dataBytes, int64_t actualDataBytes)
{
    juce::MemoryOutputStream out;
    const auto blockAlign = (uint16_t) (channels * bits / 8);
    const auto actual = actualDataBytes < 0 ? (int64_t) dataBytes : actualDataBytes;

    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt ((int) sampleRate);
    out.writeInt ((int) (sampleRate * blockAlign));
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    out.writeRepeatedByte (0, (size_t) actual);
    return out.getMemoryBlock();
}

Decoded decode (const juce::File& file)
{
    Decoded d;
    SampleInfo sample (1, file.getFullPathName(), 0, 0.15f);
    d.sampleRate = sample.getSampleRate();
    d.channels = sample.getChannels();
    d.bits = sample.getBits();
    d.length = sample.getLength();

    auto* buffer = sample.getBuffer();
    EXPECT_TRUE (buffer != nullptr);
    if (buffer == nullptr)
        return d;

    // Reads the whole length, from frame 0, into the sample's own buffer, then copies out each
    // channel.
    EXPECT_TRUE (sample.read (*buffer, 0, 0, d.length)) << file.getFileName();
    for (int c = 0; c < buffer->getNumChannels(); ++c)
        d.samples.emplace_back (buffer->getSamplePointer (c, 0), buffer->getSamplePointer (c, 0) + d.length);
    return d;
}

Alignment align (const std::vector<float>& decoded, const std::vector<float>& source, int maxLag)
{
    // Correlate over the middle of the file, away from the edges.
    const auto n = (int64_t) std::min (decoded.size(), source.size());
    // The correlation window starts past maxLag and covers at most 16384 frames. With n = 90000
    // and maxLag = 2000, it runs from 2001 to 18385.
    const int64_t from = std::min<int64_t> (n / 3, maxLag + 1), to = std::min<int64_t> (n - from, from + 16384);

    Alignment best;
    double bestScore = -1.0e300;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double score = 0.0;
        for (int64_t i = from; i < to; ++i)
        {
            const auto j = i + lag;
            if (j >= 0 && j < (int64_t) decoded.size())
                score += (double) decoded[(size_t) j] * source[(size_t) i];
        }
        // Because the comparison is strict, a tie keeps the earlier, smaller lag.
        if (score > bestScore)
        {
            bestScore = score;
            best.lag = lag;
        }
    }

    // SNR is taken over the whole overlap at the chosen lag. With zero noise it reports 300 dB.
    double signal = 0.0, noise = 0.0;
    for (int64_t i = 0; i < (int64_t) source.size(); ++i)
    {
        const auto j = i + best.lag;
        if (j < 0 || j >= (int64_t) decoded.size())
            continue;
        const double d = decoded[(size_t) j] - source[(size_t) i];
        signal += (double) source[(size_t) i] * source[(size_t) i];
        noise += d * d;
    }
    best.snrDb = noise > 0.0 ? 10.0 * std::log10 (signal / noise) : 300.0;
    return best;
}

} // namespace korvix::fixtures
