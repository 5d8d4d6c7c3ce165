// Decode speed of every reference-file format through the plug-in's own reading path (a sample
// record read in 0.15 s blocks, as disk worker A streams a track), against the ffmpeg command
// decoding the same file to nothing (`ffmpeg -threads 1 -i f -f null -`, its own -benchmark
// real time, so process start-up is left out). Prints seconds, times real time and the ratio
// ffmpeg time / our time (above 1: we decode faster), plus the time to open each file.
//
//   bench_decode [seconds of audio, default 300]

#include "tracks/SampleInfo.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

// Music-like test signal: two chirps and a little noise, 16-bit, stereo.
juce::File writeSource (const juce::File& folder, double rate, double seconds)
{
    // Frames are truncated from rate times seconds, e.g. 44100 × 300 = 13,230,000, and the whole
    // signal is held in memory before writing.
    const auto frames = (int) (rate * seconds);
    juce::AudioBuffer<float> buffer (2, frames);
    juce::Random random (1);
    const double pi = 3.14159265358979323846;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
        {
            // Time wraps every 10 s; the phase f0·t + 0.05·(f1 − f0)·t² gives an instantaneous
            // frequency of f0 + 0.1·(f1 − f0)·t, so channel 0 sweeps from 100 to 6000 Hz (3050 Hz
            // at t = 5) and channel 1 falls from 3000 to 200 Hz.
            const double t = std::fmod ((double) i / rate, 10.0);
            const double f0 = c == 0 ? 100.0 : 3000.0, f1 = c == 0 ? 6000.0 : 200.0;
            // A 0.4 tone plus noise within ±0.025 peaks below 0.425, well inside the 16-bit range.
            const double s = 0.4 * std::sin (2.0 * pi * (f0 * t + 0.05 * (f1 - f0) * t * t)) + 0.05 * (random.nextFloat() - 0.5);
            buffer.setSample (c, i, (float) s);
        }

    auto file = folder.getChildFile ("source.wav");
    juce::WavAudioFormat wav;
    // The writer is stereo 16-bit at the given rate, and the header is completed when writer is
    // destroyed on return, before the caller opens the file.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

juce::File writeWith (juce::AudioFormat& format, const juce::File& source, const juce::File& target, int bits, int quality)
{
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (source.createInputStream().release(), true));
    // A FileOutputStream appends to an existing file, so the old target is removed first.
    target.deleteFile();
    // bits and quality go straight to the format, the reader's rate is kept, and the channel count
    // is fixed at 2.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (target.createOutputStream().release(), reader->sampleRate, 2, bits, {}, quality));
    writer->writeFromAudioReader (*reader, 0, reader->lengthInSamples);
    return target;
}

// Empty when the process cannot start; otherwise everything it printed, as start's default flags
// capture both standard output and standard error.
juce::String run (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    if (! process.start (arguments))
        return {};
    return process.readAllProcessOutput();
}

juce::File encode (const juce::File& source, const juce::File& target, const juce::StringArray& codec)
{
    // -nostdin keeps ffmpeg off the terminal and -y overwrites an existing target; the codec
    // arguments sit between input and output, so they apply to the output.
    juce::StringArray arguments { "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", source.getFullPathName() };
    arguments.addArray (codec);
    arguments.add (target.getFullPathName());
    run (arguments);
    return target;
}

// ffmpeg's own measure of its decoding loop, best of three.
double ffmpegSeconds (const juce::File& file)
{
    // Starts high so the first parsed run replaces it; if no run prints rtime=, 1e9 comes back and
    // shows up in the ratio column.
    double best = 1.0e9;
    for (int i = 0; i < 3; ++i)
    {
        const auto output = run ({ "ffmpeg", "-nostdin", "-hide_banner", "-benchmark", "-threads", "1",
                                   "-i", file.getFullPathName(), "-f", "null", "-" });
        // The last rtime= is taken, and getDoubleValue reads its leading number, so rtime=0.812s
        // gives 0.812.
        const auto at = output.lastIndexOf ("rtime=");
        if (at >= 0)
            best = std::min (best, output.substring (at + 6).getDoubleValue());
    }
    return best;
}

struct OurTimes
{
    double openSeconds = 1.0e9, decodeSeconds = 1.0e9;
    double audioSeconds = 0.0;
};

OurTimes ourSeconds (const juce::File& file)
{
    OurTimes times;
    for (int i = 0; i < 3; ++i)
    {
        const auto opening = Clock::now();
        korvix::SampleInfo sample (1, file.getFullPathName(), 1, 0.15f);
        times.openSeconds = std::min (times.openSeconds, secondsSince (opening));

        const auto block = (int64_t) (0.15 * sample.getSampleRate());
        korvix::Audio buffer (sample.getChannels() == 2 ? 1 : 0, block);
        const auto decoding = Clock::now();
        // The last read is clipped to what remains, so a 10000-frame file reads 6615 frames and
        // then 3385.
        for (int64_t position = 0; position < sample.getLength(); position += block)
            sample.read (buffer, 0, position, std::min (block, sample.getLength() - position));
        times.decodeSeconds = std::min (times.decodeSeconds, secondsSince (decoding));
        times.audioSeconds = (double) sample.getLength() / sample.getSampleRate();
    }
    return times;
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 300.0;
    // A name not yet present in the temporary folder, so runs do not collide; the folder is
    // deleted at the end.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("korvidan-bench-decode", "", false);
    folder.createDirectory();

    const auto source = writeSource (folder, 44100.0, seconds);
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    // Every entry is encoded from the same source before any timing starts; MP3, AAC and ALAC come
    // from ffmpeg, the rest from JUCE writers.
    const std::pair<const char*, juce::File> files[] = {
        { "WAV 16-bit", source },
        { "AIFF 16-bit", writeWith (aiff, source, folder.getChildFile ("a.aiff"), 16, 0) },
        { "FLAC 16-bit", writeWith (flac, source, folder.getChildFile ("a.flac"), 16, 5) },
        { "Ogg Vorbis 192k", writeWith (ogg, source, folder.getChildFile ("a.ogg"), 16, 6) },
        { "MP3 192k (own layer)", encode (source, folder.getChildFile ("a.mp3"), { "-c:a", "libmp3lame", "-b:a", "192k" }) },
        { "AAC 192k .m4a (own layer)", encode (source, folder.getChildFile ("a.m4a"), { "-c:a", "aac", "-b:a", "192k" }) },
        { "ALAC 16-bit .m4a (own layer)", encode (source, folder.getChildFile ("alac.m4a"), { "-c:a", "alac" }) },
    };

    std::printf ("Decoding %.0f s of stereo 44.1 kHz audio; best of 3 runs each.\n\n", seconds);
    std::printf ("%-30s %10s %10s %12s %10s %14s\n", "format", "open ms", "ours s", "x realtime", "ffmpeg s", "ffmpeg/ours");

    for (const auto& [name, file] : files)
    {
        const auto ours = ourSeconds (file);
        const auto reference = ffmpegSeconds (file);
        // x realtime is audio time over decode time, so 300 s decoded in 0.5 s prints 600; ffmpeg
        // at 0.8 s against ours at 0.5 s prints 1.60.
        std::printf ("%-30s %10.2f %10.3f %12.0f %10.3f %14.2f\n", name, ours.openSeconds * 1000.0, ours.decodeSeconds,
                     ours.audioSeconds / ours.decodeSeconds, reference, reference / ours.decodeSeconds);
    }

    folder.deleteRecursively();
    return 0;
}
