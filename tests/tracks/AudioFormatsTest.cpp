/*
 * Tests how reference files are recognised, which decoders read them and what those decoders
 * deliver. Paths are accepted by extension alone, and a JUCE format manager is filled in a fixed
 * order with WAV as its default. Each decoding case writes a chirp signal through a JUCE writer or
 * an ffmpeg encode, then decodes it through the fixtures. Lossless decodes must match the source
 * bit for bit; lossy ones must match in length, lag and SNR and, apart from Ogg, equal the ffmpeg
 * command's own decode. The FFmpegAudioReader tests check seeks against a linear decode, the
 * reader's seek counter, silence past the end, truncated files and refusal of data that is not
 * audio.
 */
#include "TrackFixtures.h"

#include "tracks/AudioFormats.h"
#include "tracks/FFmpegAudioReader.h"
#include "tracks/M4A_AudioFormat.h"
#include "tracks/MP3_AudioFormat.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <random>

using namespace korvix;
namespace fx = korvix::fixtures;

TEST (ReferenceFileTypes, ExtensionListPatternAndCaseInsensitiveTest)
{
    // The extension list and the wildcard pattern must hold the same seven extensions in the same
    // order.
    EXPECT_EQ (getSupportedFileExtensions().joinIntoString (" "), ".wav .aif .aiff .flac .ogg .mp3 .m4a");
    EXPECT_EQ (ReferenceFileTypes(), "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3;*.m4a");

    // The cases show that matching ignores case, looks only at the last path component with either
    // kind of slash, rejects an extension that is followed by another one, and accepts a name that
    // is nothing but an extension.
    const std::pair<const char*, bool> cases[] = {
        { "/music/a.wav", true },
        { "/music/A.WAV", true },
        { "/music/b.M4A", true },
        { "/m/c.Wav", true },
        { "/m/d.aif", true },
        { "/m/e.flac", true },
        { "/m/f.bwf", false },
        { "/m/g.wma", false },
        { "/m/h.wav.txt", false },
        { "/m/dir.wav/file", false },
        { "C:\\dir.wav\\file", false },
        { "/m/noextension", false },
        { "", false },
        { "/m/.mp3", true },
    };
    for (auto [path, accepted] : cases)
        EXPECT_EQ (isReferenceFile (path), accepted) << path;

    // A dot inside a directory name gives no extension, and the extension keeps the case it has in
    // the path.
    EXPECT_EQ (getPathExtension ("/a/b.c/d"), "");
    EXPECT_EQ (getPathExtension ("C:\\x\\song.Flac"), ".Flac");
}

TEST (ReferenceFileTypes, FormatsAreRegisteredInOrderWithWavAsDefault)
{
    juce::AudioFormatManager manager;
    registerAudioFormats (manager);

    // There are six formats for seven extensions because .aif and .aiff share one format. The
    // order is checked by index, so the WAV format must come first and also be the default.
    ASSERT_EQ (manager.getNumKnownFormats(), 6);
    const char* names[] = { "WAV file", "AIFF file", "FLAC file", "Ogg-Vorbis file", "MP3 file", "MPEG 4 Audio" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (manager.getKnownFormat (i)->getFormatName(), names[i]);

    EXPECT_EQ (manager.getDefaultFormat()->getFormatName(), "WAV file");
    // MP3 goes through our own gapless layer, not the framework's decoder.
    EXPECT_NE (dynamic_cast<MP3_AudioFormat*> (manager.findFormatForFileExtension (".mp3")), nullptr);
    EXPECT_NE (dynamic_cast<M4A_AudioFormat*> (manager.findFormatForFileExtension (".m4a")), nullptr);
    // The format at index 5, the M4A one, must give no writer: reference files are only ever read
    // through it.
    EXPECT_EQ (manager.getKnownFormat (5)->createWriterFor (nullptr, 44100.0, 2, 16, {}, 0), nullptr);
}

namespace
{
// One decoding case: how the source is written and what its decode must report.
struct FormatCase
{
    const char* name;
    std::function<juce::File (const fx::Signal&)> make;
    double rate;
    int channels;
    int bits;         // the source depth (grid of the signal)
    int reportedBits; // what the reader reports (32 for a lossy decode, float like a float WAV)
    bool lossless;
    double minimumSnrDb; // lossy only: a sanity bound; one frame of misalignment costs far more
};

// gtest calls this to print a case in failure messages and test listings, so it shows the case's
// name rather than its raw bytes.
void PrintTo (const FormatCase& c, std::ostream* os) { *os << c.name; }

// The signal is first written as a WAV at the source depth and then encoded by the ffmpeg command
// with the given arguments. The extension in the name decides the container.
juce::File viaFfmpeg (const fx::Signal& s, int sourceBits, const char* name, juce::StringArray arguments)
{
    const auto source = fx::writeWav (s, sourceBits, juce::String (name) + ".source.wav");
    return fx::encode (source, name, arguments);
}

// The cases cover rates from 22050 to 192000 Hz and 1, 2 or 6 channels. Every lossy case reports
// 32 bits except Vorbis, which reports 16. The SNR floors depend on the codec and its bitrate, the
// lowest being 15 dB for the 128k MP3 at 22050 Hz.
std::vector<FormatCase> formatCases()
{
    return {
        { "pcm16.wav", [] (auto& s) { return fx::writeWav (s, 16, "pcm16.wav"); }, 44100, 2, 16, 16, true, 0 },
        { "pcm24.wav", [] (auto& s) { return fx::writeWav (s, 24, "pcm24.wav"); }, 48000, 2, 24, 24, true, 0 },
        { "float32.wav", [] (auto& s) { return fx::writeWav (s, 32, "float32.wav"); }, 96000, 1, 32, 32, true, 0 },
        { "pcm16.aif", [] (auto& s) { juce::AiffAudioFormat f; return fx::write (f, s, 16, "pcm16.aif"); }, 44100, 2, 16, 16, true, 0 },
        { "pcm24.aiff", [] (auto& s) { juce::AiffAudioFormat f; return fx::write (f, s, 24, "pcm24.aiff"); }, 88200, 1, 24, 24, true, 0 },
        { "pcm16.flac", [] (auto& s) { juce::FlacAudioFormat f; return fx::write (f, s, 16, "pcm16.flac"); }, 44100, 2, 16, 16, true, 0 },
        { "pcm24.flac", [] (auto& s) { juce::FlacAudioFormat f; return fx::write (f, s, 24, "pcm24.flac"); }, 192000, 2, 24, 24, true, 0 },
        { "vorbis.ogg", [] (auto& s) { juce::OggVorbisAudioFormat f; return fx::write (f, s, 16, "vorbis.ogg", 8); }, 48000, 2, 16, 16, false, 30 },
        { "alac16.m4a", [] (auto& s) { return viaFfmpeg (s, 16, "alac16.m4a", { "-c:a", "alac" }); }, 44100, 2, 16, 16, true, 0 },
        { "alac24.m4a", [] (auto& s) { return viaFfmpeg (s, 24, "alac24.m4a", { "-c:a", "alac", "-sample_fmt", "s32p" }); }, 96000, 2, 24, 24, true, 0 },
        { "aac.m4a", [] (auto& s) { return viaFfmpeg (s, 16, "aac.m4a", { "-c:a", "aac", "-b:a", "256k" }); }, 44100, 2, 16, 32, false, 18 },
        { "aac-mono.m4a", [] (auto& s) { return viaFfmpeg (s, 16, "aac-mono.m4a", { "-c:a", "aac", "-b:a", "128k" }); }, 48000, 1, 16, 32, false, 18 },
        { "aac-5.1.m4a", [] (auto& s) { return viaFfmpeg (s, 16, "aac-5.1.m4a", { "-c:a", "aac", "-b:a", "512k" }); }, 48000, 6, 16, 32, false, 18 },
        { "lame.mp3", [] (auto& s) { return viaFfmpeg (s, 16, "lame.mp3", { "-c:a", "libmp3lame", "-b:a", "256k" }); }, 44100, 2, 16, 32, false, 18 },
        { "lame-vbr-mono.mp3", [] (auto& s) { return viaFfmpeg (s, 16, "lame-vbr-mono.mp3", { "-c:a", "libmp3lame", "-q:a", "2" }); }, 48000, 1, 16, 32, false, 25 },
        { "lame-mpeg2.mp3", [] (auto& s) { return viaFfmpeg (s, 16, "lame-mpeg2.mp3", { "-c:a", "libmp3lame", "-b:a", "128k" }); }, 22050, 2, 16, 32, false, 15 },
    };
}
} // namespace

namespace
{
// The ffmpeg command's own float decode (gapless for MP3; for AAC it keeps the padding at the
// end, which we cut at the declared length) must give the same samples, frame for frame.
void expectSameAsFfmpegCommand (const juce::File& file, const fx::Decoded& decoded)
{
    // The reference may be longer than the decode, for example AAC with its end padding, but never
    // shorter. Only the first decoded.length frames of each channel are compared, with exact float
    // equality.
    const auto reference = fx::decodeWithFfmpeg (file, decoded.channels);
    ASSERT_GE ((int64_t) reference[0].size(), decoded.length);
    for (int c = 0; c < (int) decoded.samples.size(); ++c)
        for (int64_t i = 0; i < decoded.length; ++i)
            ASSERT_EQ (decoded.samples[(size_t) c][(size_t) i], reference[(size_t) c][(size_t) i])
                << "channel " << c << " frame " << i;
}
} // namespace

// Every format decodes to the source's rate, channels and length; lossless ones bit for bit,
// lossy ones aligned to the source within a few frames (encoder delay and padding removed).
class ReferenceFileDecoding : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P (ReferenceFileDecoding, MatchesItsSource)
{
    const auto& c = GetParam();
    // Three seconds of chirps on the case's bit grid, so that a lossless format can give back
    // exactly the same samples.
    const auto source = fx::chirps (c.rate, c.channels, 3.0, c.bits);
    const auto file = c.make (source);
    const auto decoded = fx::decode (file);

    EXPECT_EQ (decoded.sampleRate, c.rate);
    EXPECT_EQ (decoded.channels, c.channels);
    EXPECT_EQ (decoded.bits, c.reportedBits);

    // The record holds channel 0 (and 1 for stereo); more channels are refused later on.
    const int checked = c.channels == 2 ? 2 : 1;
    // The decode holds two channels for stereo and one otherwise, so the six-channel case yields
    // only channel 0 here.
    ASSERT_EQ ((int) decoded.samples.size(), checked);

    if (c.lossless)
    {
        ASSERT_EQ (decoded.length, source.getLength());
        for (int ch = 0; ch < checked; ++ch)
            for (int64_t i = 0; i < source.getLength(); ++i)
                ASSERT_EQ (decoded.samples[(size_t) ch][(size_t) i], source.channels[(size_t) ch][(size_t) i])
                    << "channel " << ch << " frame " << i;
        return;
    }

    // Once encoder delay and padding are removed, a lossy length may still differ from the source
    // by up to 2 frames either way.
    const auto lengthDifference = decoded.length - source.getLength();
    EXPECT_LE (std::abs (lengthDifference), 2);

    if (file.getFileExtension() != ".ogg")
        expectSameAsFfmpegCommand (file, decoded);

    for (int ch = 0; ch < checked; ++ch)
    {
        // Each channel is aligned against the source and gives a lag and an SNR. A decode that is
        // off by even one frame fails the lag check, and its SNR drops far below the floor.
        const auto a = fx::align (decoded.samples[(size_t) ch], source.channels[(size_t) ch], 2048);
        // The measured length difference, lag and SNR are printed for every case, so the margins
        // left against the bounds show up in the log.
        std::cout << "[ measured ] " << c.name << " channel " << ch << ": length " << std::showpos << lengthDifference
                  << " frames, lag " << a.lag << std::noshowpos << " frames, SNR " << a.snrDb << " dB\n";
        EXPECT_LE (std::abs (a.lag), 2);
        EXPECT_GE (a.snrDb, c.minimumSnrDb);
    }
}

// Test names allow only letters, digits and underscores, so every other character is replaced by
// '_': "aac-5.1.m4a" becomes "aac_5_1_m4a".
INSTANTIATE_TEST_SUITE_P (Formats, ReferenceFileDecoding, ::testing::ValuesIn (formatCases()),
                          [] (const auto& info) {
                              auto name = std::string (info.param.name);
                              for (auto& ch : name)
                                  if (! std::isalnum ((unsigned char) ch))
                                      ch = '_';
                              return name;
                          });

namespace
{
std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
{
    // The reader tests open files only through this call, and it returns null for any file it
    // refuses.
    return createReferenceFileReader (file);
}

// Returns count frames of two channels as ints: first the left channel, then the right, so right
// frame i sits at index count + i. Both buffers are first filled with 12345, so any frame the
// reader fails to write shows up as a mismatch.
std::vector<int> readInts (juce::AudioFormatReader& reader, int64_t start, int count)
{
    std::vector<int> left ((size_t) count, 12345), right ((size_t) count, 12345);
    int* channels[] = { left.data(), right.data() };
    EXPECT_TRUE (reader.read (channels, 2, start, count, false));
    left.insert (left.end(), right.begin(), right.end());
    return left;
}
} // namespace

// After any seek the decoder delivers exactly what a linear decode gives at that position, and
// reads that continue the cache never seek.
TEST (FFmpegReader, SeekedReadsEqualTheLinearDecodeAndSequentialReadsDoNotSeek)
{
    // Four seconds of 16-bit stereo chirps are encoded five ways: AAC with noise substitution off,
    // constant and variable bitrate MP3, ALAC, and MP3 at 22050 Hz.
    const auto source = fx::chirps (44100, 2, 4.0, 16);
    const juce::File files[] = {
        viaFfmpeg (source, 16, "seek-aac.m4a", { "-c:a", "aac", "-b:a", "192k", "-aac_pns", "0" }),
        viaFfmpeg (source, 16, "seek.mp3", { "-c:a", "libmp3lame", "-b:a", "192k" }),
        viaFfmpeg (source, 16, "seek-vbr.mp3", { "-c:a", "libmp3lame", "-q:a", "9" }),
        viaFfmpeg (source, 16, "seek-alac.m4a", { "-c:a", "alac" }),
        viaFfmpeg (source, 16, "seek-mpeg2.mp3", { "-c:a", "libmp3lame", "-ar", "22050", "-b:a", "64k" }),
    };

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        // A separate reader decodes the whole file once from frame 0, and that decode is the
        // reference every seeked read is held to.
        auto linearReader = openReader (file);
        ASSERT_NE (linearReader, nullptr);
        const auto length = linearReader->lengthInSamples;
        // Because readInts puts the left channel first, linear holds left frames at 0..length-1
        // and right frames at length..2*length-1.
        const auto linear = readInts (*linearReader, 0, (int) length);

        auto reader = openReader (file);
        // The cast throws unless the file really opened through FFmpegAudioReader, whose seek
        // counter is read below.
        auto& ffmpeg = dynamic_cast<FFmpegAudioReader&> (*reader);

        std::mt19937 random (7);
        // The fixed starts cover the beginning, small offsets, both sides of 1024 and 4096, the
        // middle, a point near the end and a small backward jump. 25 more come from a generator
        // seeded with 7, so every run repeats the same positions.
        std::vector<int64_t> starts = { 0, 1, 100, 1023, 1024, 4095, 4097, length / 2, length - 1000, 17 };
        for (int i = 0; i < 25; ++i)
            starts.push_back (std::uniform_int_distribution<int64_t> (0, length - 1) (random));

        for (auto start : starts)
        {
            // Each read takes up to 3000 frames and is cut at the length, so a start of length - 1
            // reads a single frame.
            const int count = (int) std::min<int64_t> (3000, length - start);
            const auto seeksBefore = ffmpeg.getNumSeeks();
            const auto got = readInts (ffmpeg, start, count);
            for (int i = 0; i < count; ++i)
            {
                ASSERT_EQ (got[(size_t) i], linear[(size_t) (start + i)]) << "start " << start << " +" << i;
                // The right channel is compared at offset count in got and at offset length in
                // linear, the same frame in both layouts.
                ASSERT_EQ (got[(size_t) (count + i)], linear[(size_t) (length + start + i)]) << "start " << start << " +" << i;
            }

            // Continuing where the read ended must not seek.
            const auto seeks = ffmpeg.getNumSeeks();
            // A read may seek at most once, whatever its start.
            EXPECT_LE (seeks - seeksBefore, 1);
            // A read of 500 more frames from exactly where the last read stopped must go on from
            // the decoder's position without a new seek. Its first frame must continue the linear
            // decode.
            if (start + count + 500 <= length)
            {
                const auto more = readInts (ffmpeg, start + count, 500);
                EXPECT_EQ (ffmpeg.getNumSeeks(), seeks);
                EXPECT_EQ (more[0], linear[(size_t) (start + count)]);
            }
        }
    }
}

TEST (FFmpegReader, FramesPastTheLengthReadAsSilence)
{
    const auto source = fx::chirps (44100, 2, 1.0, 16);
    const auto file = viaFfmpeg (source, 16, "tail.m4a", { "-c:a", "aac" });
    auto reader = openReader (file);
    ASSERT_NE (reader, nullptr);
    const auto length = reader->lengthInSamples;

    // The last 100 frames are read on their own first. Reading 1000 frames from the same start
    // must then give those same 100 frames followed by 900 zeros.
    const auto linear = readInts (*reader, length - 100, 100);
    const auto past = readInts (*reader, length - 100, 1000);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ (past[(size_t) i], i < 100 ? linear[(size_t) i] : 0) << i;

    // A read that starts well past the end gives nothing but zeros.
    const auto beyond = readInts (*reader, length + 5000, 300);
    EXPECT_TRUE (std::all_of (beyond.begin(), beyond.end(), [] (int v) { return v == 0; }));
}

// A file cut short (downloads, full disks): the header's length stays, the missing part reads
// as silence; without its index the file is refused.
TEST (FFmpegReader, TruncatedFilesGiveSilenceOrAreRefused)
{
    const auto source = fx::chirps (44100, 2, 3.0, 16);
    // The +faststart flag puts the index at the front of the file, so a file cut in half keeps it.
    // The default AAC file below keeps its index at the end and loses it when cut.
    const auto whole = viaFfmpeg (source, 16, "whole-faststart.m4a", { "-c:a", "aac", "-movflags", "+faststart" });
    const auto wholeMp3 = viaFfmpeg (source, 16, "whole.mp3", { "-c:a", "libmp3lame" });
    const auto indexAtEnd = viaFfmpeg (source, 16, "whole-index-at-end.m4a", { "-c:a", "aac" });

    // Writes the first half of the file's bytes under a new name.
    auto truncate = [] (const juce::File& file, const juce::String& name) {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        bytes.setSize (bytes.getSize() / 2);
        return fx::writeBytes (name, bytes);
    };

    for (const auto& file : { truncate (whole, "cut.m4a"), truncate (wholeMp3, "cut.mp3") })
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        const auto decoded = fx::decode (file);
        // A cut MP3 loses the end padding its encoder declared at the end: the length may then
        // keep up to one codec frame of padding.
        EXPECT_NEAR ((double) decoded.length, (double) source.getLength(), file.hasFileExtension ("mp3") ? 1152.0 : 2.0);
        ASSERT_EQ (decoded.samples.size(), 2u);

        // Sound up to about the cut, silence after it.
        const auto& left = decoded.samples[0];
        // Only the first second of the left channel is compared, with a search of 64 frames. It
        // must line up at lag 0 with more than 25 dB SNR.
        const auto a = fx::align (std::vector<float> (left.begin(), left.begin() + 44100),
                                  std::vector<float> (source.channels[0].begin(), source.channels[0].begin() + 44100), 64);
        EXPECT_EQ (a.lag, 0);
        EXPECT_GT (a.snrDb, 25.0);
        // The last half second, 22050 frames at 44.1 kHz, lies past the cut and must be exact
        // zeros.
        EXPECT_TRUE (std::all_of (left.end() - 22050, left.end(), [] (float v) { return v == 0.0f; }));
    }

    // Halving this file removes its index, so the reader must refuse it outright rather than give
    // silence.
    EXPECT_EQ (openReader (truncate (indexAtEnd, "cut-index-at-end.m4a")), nullptr);
}

// Only real audio opens: nothing that names other files or the network, no text, no empty file.
TEST (FFmpegReader, RefusesWhatIsNotAudio)
{
    const auto wav = fx::writeWav (fx::chirps (44100, 2, 0.5, 16), 16, "plain.wav");
    const auto aac = viaFfmpeg (fx::chirps (44100, 2, 0.5, 16), 16, "plain.m4a", { "-c:a", "aac" });
    juce::MemoryBlock wavData, aacData;
    wav.loadFileAsData (wavData);
    aac.loadFileAsData (aacData);

    // Builds a block from a C string, leaving out the terminating zero.
    auto text = [] (const char* s) { return juce::MemoryBlock (s, strlen (s)); };
    // Each name is paired with bytes that must not open: playlist and concat texts, empty files,
    // real WAV and AAC data under the other format's extension, and 4096 zero bytes named as an
    // MP3.
    const std::pair<const char*, juce::MemoryBlock> refused[] = {
        { "playlist.m4a", text ("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nhttp://127.0.0.1:9/a.ts\n#EXT-X-ENDLIST\n") },
        { "concat.m4a", text ("ffconcat version 1.0\nfile '/etc/hostname'\n") },
        { "concat.mp3", text ("ffconcat version 1.0\nfile '/etc/hostname'\n") },
        { "empty.m4a", {} },
        { "empty.mp3", {} },
        { "wave-named.m4a", wavData },
        { "mpeg4-named.mp3", aacData },
        { "noise.mp3", juce::MemoryBlock (4096, true) },
    };

    for (const auto& [name, bytes] : refused)
        EXPECT_EQ (openReader (fx::writeBytes (name, bytes)), nullptr) << name;

    // A stream that is not a local file is refused, and the caller keeps it when asked to.
    M4A_AudioFormat format;
    // The stream refers to aacData without copying it. Opening is called with
    // deleteStreamIfOpeningFails set to false, so the refused stream must still be usable
    // afterwards: its length is read to show that, and the test then deletes it itself.
    auto* memory = new juce::MemoryInputStream (aacData, false);
    EXPECT_EQ (format.createReaderFor (memory, false), nullptr);
    EXPECT_EQ (memory->getTotalLength(), (juce::int64) aacData.getSize());
    delete memory;
}
