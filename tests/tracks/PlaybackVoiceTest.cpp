#include "core/Audio.h"
#include "tracks/DiskTaskManager.h"
#include "tracks/MemoryVoice.h"
#include "tracks/SampleInfo.h"
#include "tracks/SlotVoice.h"
#include "tracks/TrackFixtures.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace korvix;

namespace
{
// Position-coded files (see fixtures::positionFile); two files never share a value.
constexpr std::int64_t fileFrames = 150000;
using fixtures::base;
constexpr std::int64_t otherBase = 1 << 22;
const int blockSizes[] = { 32, 100, 512, 2048 };

juce::File positionFile (double rate, std::int64_t fileBase, const juce::String& name)
{
    return fixtures::positionFile (rate, fileFrames, fileBase, name);
}

using fixtures::frameOf;

class PlaybackVoice : public testing::Test
{
protected:
    void SetUp() override
    {
        tasks.start();
        tasks.getWorkerA().setPollInterval (1); // quicker tests; the order of events is the same
    }
    void TearDown() override
    {
        // Disk tasks write into the voices' blocks: stop the workers before the voices go.
        tasks.stopWorkers();
        voices.clear();
    }

    std::shared_ptr<SampleInfo> load (const juce::File& file, int streamMode)
    {
        auto sample = std::make_shared<SampleInfo> (nextId++, file.getFullPathName(), streamMode, tasks.getBufferSeconds());
        auto* buffer = sample->getBuffer();
        EXPECT_TRUE (buffer != nullptr && sample->read (*buffer, 0, 0, buffer->getChannelStride()));
        sample->setLoaded();
        return sample;
    }

    SlotVoice& streamingVoice (double hostRate)
    {
        voices.push_back (std::make_unique<SlotVoice> (hostRate, *tables, tasks));
        return *voices.back();
    }

    // Worker A has run every task queued so far: the disk keeps up with playback.
    void waitForDisk()
    {
        auto& worker = tasks.getWorkerA();
        for (int i = 0; i < 5000 && worker.getReadCount() != worker.getWriteCount(); ++i)
            juce::Thread::sleep (1);
        ASSERT_EQ (worker.getReadCount(), worker.getWriteCount());
    }

    // Renders `frames` in blocks, letting the disk catch up after each when `keepUp` is set, and
    // returns both channels.
    template <typename Voice>
    std::vector<float> play (Voice& voice, std::int64_t frames, int blockSize, bool keepUp = true,
                             std::vector<float>* right = nullptr)
    {
        std::vector<float> left;
        for (std::int64_t done = 0; done < frames;)
        {
            const int n = (int) std::min<std::int64_t> (blockSize, frames - done);
            out.clearAll();
            voice.render (out, n);
            left.insert (left.end(), out.getSamplePointer (0, 0), out.getSamplePointer (0, 0) + n);
            if (right != nullptr)
                right->insert (right->end(), out.getSamplePointer (1, 0), out.getSamplePointer (1, 0) + n);
            done += n;
            if (keepUp)
                waitForDisk();
        }
        return left;
    }

    juce::SharedResourcePointer<SincTableSet> tables;
    DiskTaskManager tasks;
    std::vector<std::unique_ptr<SlotVoice>> voices;
    Audio out { 1, 16384 };
    int nextId = 1;
};

// Checks that output frame t names file frame expected(t) (nullopt: silence), and says where
// the first mismatch is.
void expectFrames (const std::vector<float>& left, std::int64_t fileBase, const std::function<std::optional<std::int64_t> (std::int64_t)>& expected,
                   const std::string& what)
{
    for (std::size_t t = 0; t < left.size(); ++t)
    {
        const auto want = expected ((std::int64_t) t);
        const auto got = frameOf (left[t], fileBase);
        if (got != want.value_or (-1))
        {
            ADD_FAILURE() << what << ": output frame " << t << " plays file frame " << got << ", expected "
                          << (want ? std::to_string (*want) : std::string ("silence"));
            return;
        }
    }
}
} // namespace

TEST_F (PlaybackVoice, EqualRatesPlayEveryFrameOnceAndRewindAtTheEnd)
{
    const auto file = positionFile (44100, base, "index44.wav");

    for (const int blockSize : blockSizes)
    {
        auto& streaming = streamingVoice (44100);
        streaming.setRewindAtEnd (true);
        streaming.setSample (load (file, 1));
        EXPECT_EQ (streaming.getBlockLength(), 6615);

        MemoryVoice memory (44100, *tables);
        memory.setRewindAtEnd (true);
        memory.setSample (load (file, 0));

        const auto wraps = [] (std::int64_t t) -> std::optional<std::int64_t> { return t % fileFrames; };
        std::vector<float> right;
        const auto streamed = play (streaming, fileFrames * 2 + 5000, blockSize, true, &right);
        expectFrames (streamed, base, wraps, "streaming, block " + std::to_string (blockSize));
        expectFrames (play (memory, fileFrames * 2 + 5000, blockSize), base, wraps, "memory, block " + std::to_string (blockSize));

        for (std::size_t t = 0; t < right.size(); ++t)
            ASSERT_EQ (right[t], -streamed[t]) << t;
    }
}

TEST_F (PlaybackVoice, SeeksCuesAndLoopsStaySampleExact)
{
    const auto file = positionFile (44100, base, "index44.wav");
    constexpr std::int64_t L = 6615;
    using Expect = std::function<std::optional<std::int64_t> (std::int64_t)>;

    struct Scenario
    {
        const char* name;
        std::function<void (SlotVoice&)> setUp;
        Expect expected;
    };

    const auto from = [] (std::int64_t start) -> Expect { return [start] (std::int64_t t) { return std::optional<std::int64_t> (start + t); }; };

    const Scenario scenarios[] = {
        { "seek into the preload sounds at once", [] (SlotVoice& v) { v.seek (1000); }, from (1000) },
        { "seek to a loaded cue sounds at once and runs on past the cue block",
          [] (SlotVoice& v) { v.seek (50123); }, from (50123) },
        { "far seek: one block of silence, then in step",
          [] (SlotVoice& v) { v.seek (100000); },
          [] (std::int64_t t) { return t < L ? std::nullopt : std::optional<std::int64_t> (100000 + t); } },
        { "negative position: silence until frame 0",
          [] (SlotVoice& v) { v.seek (-500); },
          [] (std::int64_t t) { return t < 500 ? std::nullopt : std::optional<std::int64_t> (t - 500); } },
        { "loop from a cue: seamless wrap",
          [] (SlotVoice& v) { v.setLoop ({ 1, 50000, 60000 }); v.seek (50000); },
          [] (std::int64_t t) { return std::optional<std::int64_t> (50000 + t % 10000); } },
        { "loop end not after its start is moved on by three blocks",
          [] (SlotVoice& v) { v.setLoop ({ 1, 50000, 50000 }); v.seek (50000); },
          [] (std::int64_t t) { return std::optional<std::int64_t> (50000 + t % (3 * L)); } },
        { "past the end with rewind on starts again at 0",
          [] (SlotVoice& v) { v.setRewindAtEnd (true); v.seek (fileFrames + 100); }, from (0) },
    };

    for (const int blockSize : blockSizes)
        for (const auto& scenario : scenarios)
        {
            auto& voice = streamingVoice (44100);
            voice.setSample (load (file, 1));
            voice.preloadCue (0, 50000);
            waitForDisk();
            scenario.setUp (voice);
            expectFrames (play (voice, 35000, blockSize), base, scenario.expected,
                          std::string (scenario.name) + ", block " + std::to_string (blockSize));
        }

    // Past the end without rewind (SYNC): silence while the position keeps moving.
    auto& voice = streamingVoice (44100);
    voice.setSample (load (file, 1));
    voice.seek (fileFrames + 100);
    const auto silent = play (voice, 4096, 512);
    EXPECT_EQ (std::count (silent.begin(), silent.end(), 0.0f), 4096);
    EXPECT_EQ (voice.getPosition(), fileFrames + 100 + 4096);
}

TEST_F (PlaybackVoice, ANewFileNeverPlaysTheOldFilesCueBlocks)
{
    const auto first = positionFile (44100, base, "index44.wav");
    const auto second = positionFile (44100, otherBase, "index44-other.wav");
    constexpr std::int64_t L = 6615;

    auto& voice = streamingVoice (44100);
    voice.setSample (load (first, 1));
    voice.preloadCue (0, 50000);
    waitForDisk();

    // The cue frame is the same, the file is not: the old block must not be used.
    voice.setSample (load (second, 1));
    voice.seek (50000);
    expectFrames (
        play (voice, 20000, 256), otherBase,
        [] (std::int64_t t) { return t < L ? std::nullopt : std::optional<std::int64_t> (50000 + t); },
        "jump to an old cue frame after a new file");

    // Asked for again, the cue is loaded from the new file and sounds at once.
    voice.preloadCue (0, 50000);
    waitForDisk();
    voice.seek (50000);
    expectFrames (
        play (voice, 20000, 256), otherBase, [] (std::int64_t t) { return std::optional<std::int64_t> (50000 + t); },
        "cue reloaded from the new file");
}

// Seeks and cue changes every block while the disk lags: whatever sounds must be the frame
// that belongs at that moment (or silence), never a block loaded for an earlier request.
TEST_F (PlaybackVoice, RapidSeeksNeverPlayAStaleBlock)
{
    const auto file = positionFile (44100, base, "index44.wav");
    juce::Random random (1234);
    auto& voice = streamingVoice (44100);
    voice.setSample (load (file, 1));

    std::int64_t segmentStart = 0, target = 0, heard = 0, silent = 0;

    for (int round = 0; round < 3000; ++round)
    {
        const int blockSize = 32 + random.nextInt (2048 - 32 + 1);

        if (random.nextInt (3) == 0)
            voice.preloadCue (random.nextInt (5), random.nextInt ((int) fileFrames - 10000));

        if (random.nextInt (4) != 0)
        {
            // Near earlier targets often, so cue blocks and reused ring blocks come into play.
            target = random.nextBool() ? random.nextInt ((int) fileFrames - 4200) : std::max<std::int64_t> (0, target - random.nextInt (3000));
            voice.seek (target);
            segmentStart = 0;
        }

        const auto left = play (voice, blockSize, blockSize, false);
        for (std::size_t t = 0; t < left.size(); ++t)
        {
            const auto expected = target + segmentStart + (std::int64_t) t;
            const auto got = frameOf (left[t], base);
            if (left[t] == 0.0f)
                ++silent;
            else
                ++heard;
            if (left[t] != 0.0f && got != expected)
            {
                ADD_FAILURE() << "round " << round << ": plays file frame " << got << " where " << expected << " belongs";
                return;
            }
        }
        segmentStart += blockSize;
        if (target + segmentStart > fileFrames - 2100)
        {
            target = 0;
            voice.seek (0);
            segmentStart = 0;
        }
    }

    EXPECT_GT (heard, 0);
    RecordProperty ("silent_frames", std::to_string (silent));
}

// Resampled playback lines up with the sample-exact path: a file frame that falls on an output
// frame comes out as 0.985 x its value (the kernel tables' gain), in between as the ramp's value
// at the fractional position.
TEST_F (PlaybackVoice, ResampledOutputIsAlignedWithTheFileFrames)
{
    struct Case
    {
        double fileRate, hostRate;
    };
    const Case cases[] = { { 44100, 88200 }, { 44100, 48000 }, { 48000, 44100 }, { 96000, 44100 } };

    for (const auto& c : cases)
    {
        const auto file = positionFile (c.fileRate, base, "index" + juce::String ((int) c.fileRate) + ".wav");
        const double step = c.fileRate / c.hostRate;
        const auto frames = (std::int64_t) ((double) (fileFrames - 200) / step);

        MemoryVoice memory (c.hostRate, *tables);
        memory.setSample (load (file, 0));
        const auto fromMemory = play (memory, frames, 512);

        for (const int blockSize : blockSizes)
        {
            auto& streaming = streamingVoice (c.hostRate);
            streaming.setSample (load (file, 1));
            const auto streamed = play (streaming, frames, blockSize);

            double worst = 0.0, worstAgainstMemory = 0.0;
            for (std::int64_t n = (std::int64_t) (40 / step) + 1; n < frames; ++n)
            {
                const double ideal = 0.985 * ((double) base + (double) n * step) * fixtures::positionUnit;
                worst = std::max (worst, std::abs (streamed[(std::size_t) n] - ideal) / ideal);
                worstAgainstMemory = std::max (worstAgainstMemory, std::abs (streamed[(std::size_t) n] - fromMemory[(std::size_t) n]) / ideal);
            }

            EXPECT_LT (worst, 1e-4) << c.fileRate << " -> " << c.hostRate << ", block " << blockSize;
            // The two voices sum the same taps; they differ only where rounding puts a position
            // just below a whole frame in one and on it in the other (the kernel's edge taps).
            EXPECT_LT (worstAgainstMemory, 1e-5) << c.fileRate << " -> " << c.hostRate << ", block " << blockSize;
        }
    }
}

// After a jump to a place with nothing in memory, the kernel must not reach into blocks left
// from before the jump: the silent block is silent to its edges, and the audio after it is the
// file's from the right frame on.
TEST_F (PlaybackVoice, ResampledJumpHearsNothingFromBeforeIt)
{
    const auto file = positionFile (44100, base, "index44.wav");
    const double step = 44100.0 / 48000.0;

    for (const int blockSize : blockSizes)
    {
        auto& voice = streamingVoice (48000);
        voice.setSample (load (file, 1));
        play (voice, 20000, blockSize);

        voice.seek (100000);
        const auto after = play (voice, 20000, blockSize);
        const auto silentFrames = (std::size_t) std::ceil (6615 / step);
        const auto firstClean = (std::size_t) std::ceil ((6615 + 33) / step);

        for (std::size_t n = 0; n + (std::size_t) std::ceil (33 / step) < silentFrames; ++n)
            ASSERT_EQ (after[n], 0.0f) << "frame " << n << ", block " << blockSize;

        for (std::size_t n = firstClean; n < after.size(); ++n)
        {
            const double ideal = 0.985 * ((double) base + 100000.0 + (double) n * step) * fixtures::positionUnit;
            ASSERT_NEAR (after[n], ideal, ideal * 1e-4) << "frame " << n << ", block " << blockSize;
        }
    }
}

TEST_F (PlaybackVoice, MemoryVoiceLoopsNegativePositionsAndTheEnd)
{
    const auto file = positionFile (44100, base, "index44.wav");
    const auto sample = load (file, 0);

    MemoryVoice equal (44100, *tables);
    equal.setSample (sample);

    equal.setLoop ({ 1, 1000, 2000 });
    equal.setPosition (1500, 0.0);
    expectFrames (
        play (equal, 3000, 256), base,
        [] (std::int64_t t) { return std::optional<std::int64_t> (1000 + (500 + t) % 1000); }, "loop");

    equal.setLoop ({});
    equal.setPosition (-300, 0.0);
    expectFrames (
        play (equal, 1000, 256), base,
        [] (std::int64_t t) { return t < 300 ? std::nullopt : std::optional<std::int64_t> (t - 300); }, "before the start");

    // Without rewind (SYNC) the end is followed by silence, also when resampling, and the
    // position keeps moving.
    MemoryVoice resampling (48000, *tables);
    resampling.setSample (sample);
    resampling.setPosition (fileFrames - 100, 0.0);
    const auto tail = play (resampling, 2048, 512);
    const double step = 44100.0 / 48000.0;
    for (std::size_t n = 0; n < tail.size(); ++n)
        if ((double) (fileFrames - 100) + (double) n * step >= (double) fileFrames)
            ASSERT_EQ (tail[n], 0.0f) << n;
    EXPECT_EQ (resampling.getPosition(), (std::int64_t) ((double) (fileFrames - 100) + 2048 * step));
}
