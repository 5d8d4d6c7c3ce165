#include <gtest/gtest.h>

#include "TestSignals.h"

#include "analysis/CLoudnessBlockWindower.h"
#include "analysis/CLoudnessMatcher.h"
#include "analysis/LevelMath.h"

#include <cmath>
#include <vector>

using namespace zanalysis;

namespace
{

struct BlockRecorder : IBlockProcessorGeneric<double>
{
    std::vector<int> lengths;
    std::vector<double> firstSamples;
    void processBlock (const CArrayGeneric<double>& b) override
    {
        lengths.push_back (b.getNumColumns());
        firstSamples.push_back (b[0][0]);
    }
};

// Feeds frames 0, 1, 2, ... (the value is the frame index) in chunks of varying size.
void feedRamp (CBlockSplitter<double>& s, long long frames, std::initializer_list<int> chunkSizes)
{
    CArrayGeneric<double> chunk;
    std::vector<int> sizes (chunkSizes);
    long long pos = 0;
    for (size_t k = 0; pos < frames; ++k)
    {
        const int n = (int) std::min<long long> (sizes[k % sizes.size()], frames - pos);
        chunk.setSize (2, n);
        for (int j = 0; j < n; ++j)
            chunk[0][j] = chunk[1][j] = (double) (pos + j);
        s.push (chunk);
        pos += n;
    }
}

} // namespace

TEST (CBlockSplitter, BlockLengthsFollowTheRateWithoutDrift)
{
    const struct
    {
        int rate;
        std::vector<int> pattern;
    } cases[] = {
        { 44100, { 1470 } },
        { 48000, { 1600 } },
        { 96000, { 3200 } },
        { 32000, { 1067, 1067, 1066 } },
    };
    for (const auto& c : cases)
    {
        CBlockSplitter<double> s (1.0 / 30.0);
        BlockRecorder rec;
        s.addClient (&rec);
        s.setSampleRate (c.rate);
        feedRamp (s, (long long) c.rate * 60, { 256, 7, 1000, 1 });

        ASSERT_EQ (rec.lengths.size(), 1800u) << c.rate; // exactly 30 blocks a second for 60 s
        long long start = 0;
        for (size_t i = 0; i < rec.lengths.size(); ++i)
        {
            ASSERT_EQ (rec.lengths[i], c.pattern[i % c.pattern.size()]) << c.rate << " block " << i;
            ASSERT_EQ (rec.firstSamples[i], (double) start);
            start += rec.lengths[i];
        }
    }
}

TEST (CLoudnessBlockWindower, WindowsAndGaps)
{
    struct Client : ILoudnessBlockProcessor
    {
        std::vector<SLoudnessBlock> windows;
        void processLoudnessBlock (const SLoudnessBlock& w, int length) override
        {
            EXPECT_EQ (length, 4);
            windows.push_back (w);
        }
    } client;

    const int rate = 48000;
    CLoudnessBlockWindower w;
    w.addClient (&client, 4);
    w.setSampleRate (rate);

    // 6 blocks at mean square 0.01 per channel, then 13 silent blocks.
    CArrayGeneric<double> chunk;
    chunk.setSize (2, 1600);
    chunk.fill (0.1);
    for (int i = 0; i < 6; ++i)
        w.push (chunk);
    ASSERT_EQ (client.windows.size(), 6u);
    EXPECT_NEAR (client.windows.back().loudness, lufsFromPower (6 * 0.02 / 12), 1e-12) << "12-block window over 6 written blocks";
    EXPECT_NEAR (client.windows.back().newestBlockLoudness, lufsFromPower (0.02), 1e-12);
    EXPECT_EQ (client.windows.back().oldestBlockLoudness, kNoValue);
    EXPECT_FALSE (client.windows.back().gap) << "a 400 ms window never has a gap";

    const auto long90 = w.getWindow (90);
    EXPECT_NEAR (long90.meanSquareLeft, 6 * 0.01 / 90, 1e-15);
    EXPECT_TRUE (long90.gap) << "more than 12 unwritten (silent) blocks";

    chunk.fill (0.0);
    for (int i = 0; i < 12; ++i)
        w.push (chunk);
    EXPECT_FALSE (w.getWindow (18).gap);
    w.push (chunk);
    EXPECT_TRUE (w.getWindow (19).gap);
    EXPECT_EQ (w.getBlockCount(), 19);

    w.reset();
    EXPECT_EQ (w.getBlockCount(), 0);
    EXPECT_EQ (w.getWindow (12).loudness, kNoValue);
}

namespace
{

struct MatchListener : ILoudnessMatchingMeasurementListener
{
    int finished = 0, failed = 0, cancelled = 0;
    double value = 0.0;
    IAnalysisStream* engine = nullptr;
    void measurementFinished (IAnalysisStream* e, double v) override
    {
        ++finished;
        value = v;
        engine = e;
    }
    void measurementFailed (IAnalysisStream* e) override
    {
        ++failed;
        engine = e;
    }
    void measurementCancelled (IAnalysisStream* e) override
    {
        ++cancelled;
        engine = e;
    }
    int calls() const { return finished + failed + cancelled; }
};

// Plays a stereo signal into a matcher in 256-frame chunks, as the feed does.
struct MatcherRig
{
    explicit MatcherRig (int rate, IAnalysisStream* owner = nullptr) : matcher (owner), rate (rate)
    {
        matcher.setSampleRate (rate);
        matcher.setDisplayLatency (0.0);
        matcher.setListener (&listener);
    }

    // Returns the number of chunks fed until the listener was first called (-1 when it was not).
    // finish() comes before chunk number finishBeforeChunk (counting from 0).
    int play (const testsignals::Stereo& s, int finishBeforeChunk = -1)
    {
        CArrayGeneric<double> chunk;
        const int before = listener.calls();
        int reportedAt = -1;
        for (int k = 0, pos = 0; pos < s.frames(); ++k, pos += 256)
        {
            if (k == finishBeforeChunk)
                matcher.finish();
            const int n = std::min (256, s.frames() - pos);
            chunk.setFromStereo (s.left.data() + pos, s.right.data() + pos, n);
            matcher.feed (chunk);
            if (reportedAt < 0 && listener.calls() > before)
                reportedAt = k + 1;
        }
        return reportedAt;
    }

    // Measures the whole signal: finish comes before its last chunk.
    int measure (const testsignals::Stereo& s) { return play (s, (s.frames() - 1) / 256); }

    MatchListener listener;
    CLoudnessMatcher matcher;
    int rate;
};

} // namespace

TEST (CLoudnessMatcher, ReportsAtTheFirstChunkAfterTheMinimumDuration)
{
    const int rate = 48000;
    auto* owner = reinterpret_cast<IAnalysisStream*> (0x1234);
    const auto tone = testsignals::sineSegments (rate, 997.0, { { -20.0, 12.0 } });

    // Finish after 1 s (187.5 chunks): reported at the first chunk that ends beyond 4.0 s. 4.0 s
    // is exactly 750 chunks, which is not more than 4.0 s, so the report comes with chunk 751.
    MatcherRig early (rate, owner);
    early.matcher.start();
    EXPECT_EQ (early.play (tone, 188), 751);
    EXPECT_EQ (early.listener.finished, 1);
    EXPECT_EQ (early.listener.engine, owner);
    EXPECT_FALSE (early.matcher.isMeasuring());
    // 1 s of windows, of which only those wholly inside the measurement count, reported
    // rounded to 0.1.
    EXPECT_NEAR (early.listener.value, -20.0, 1e-9);
    EXPECT_DOUBLE_EQ (early.listener.value * 10.0, std::round (early.listener.value * 10.0));

    // Finish after 10 s: reported at the next chunk.
    MatcherRig late (rate);
    late.matcher.start();
    const int tenSeconds = 10 * rate / 256;
    EXPECT_EQ (late.play (tone, tenSeconds), tenSeconds + 1);
    EXPECT_EQ (late.listener.finished, 1);
    EXPECT_NEAR (late.listener.value, -20.0, 1e-9);

    // A longer minimum duration moves the report.
    MatcherRig longer (rate);
    longer.matcher.setMinimumDuration (6.0);
    longer.matcher.start();
    EXPECT_EQ (longer.play (tone, 0), 1126); // 6 s is exactly 1125 chunks: not more than 6 s yet
}

TEST (CLoudnessMatcher, SilenceFailsAndCancelEndsAtOnce)
{
    const int rate = 44100;
    MatcherRig silent (rate);
    silent.matcher.start();
    testsignals::Stereo silence;
    silence.left.assign ((size_t) rate * 5, 0.0f);
    silence.right = silence.left;
    EXPECT_GT (silent.measure (silence), 0);
    EXPECT_EQ (silent.listener.failed, 1);
    EXPECT_EQ (silent.listener.finished, 0);

    MatcherRig cancelled (rate);
    cancelled.matcher.start();
    const auto tone = testsignals::sineSegments (rate, 997.0, { { -20.0, 6.0 } });
    cancelled.matcher.finish();
    cancelled.matcher.cancel();
    EXPECT_EQ (cancelled.listener.cancelled, 1);
    EXPECT_EQ (cancelled.play (tone), -1) << "nothing after a cancel";
    EXPECT_EQ (cancelled.listener.calls(), 1);
}

TEST (CLoudnessMatcher, EachMeasurementStartsFromAnEmptyWindowRing)
{
    // Stream A measured a -8 LUFS passage just before; stream B comes fresh. Both then measure
    // the same -20 LUFS tone for 4 s and must read the same, unbiased value.
    for (const int rate : { 44100, 48000, 96000 })
    {
        MatcherRig a (rate), b (rate);
        const auto loud = testsignals::sineSegments (rate, 997.0, { { -8.0, 5.0 } });
        a.matcher.start();
        a.measure (loud);
        ASSERT_EQ (a.listener.finished, 1);
        EXPECT_NEAR (a.listener.value, -8.1, 0.11);

        const auto tone = testsignals::sineSegments (rate, 997.0, { { -20.0, 4.5 } });
        a.matcher.start();
        b.matcher.start();
        a.measure (tone);
        b.measure (tone);
        ASSERT_EQ (a.listener.finished, 2);
        ASSERT_EQ (b.listener.finished, 1);
        EXPECT_NEAR (a.listener.value, -20.0, 1e-9) << rate;
        EXPECT_EQ (a.listener.value, b.listener.value) << rate;
    }
}

// A 4 s measurement reads what an independent meter reads over the same audio, whatever the
// chunking; the first chunk is shorter than a 1/30 s block.
TEST (CLoudnessMatcher, AgreesWithLibebur128OverTheMeasuredAudio)
{
    for (const int rate : { 44100, 48000 })
    {
        const testsignals::Stereo signals[] = {
            testsignals::sineSegments (rate, 997.0, { { -20.0, 4.5 } }),
            testsignals::steppedNoise (rate, { { -26.0, 1.3 }, { -14.0, 1.5 }, { -20.0, 1.7 } }),
        };
        for (size_t k = 0; k < std::size (signals); ++k)
        {
            const auto& s = signals[k];
            const int measured = 4 * rate;
            testsignals::Stereo head = s;
            head.left.resize ((size_t) measured);
            head.right.resize ((size_t) measured);
            const double reference = testsignals::referenceIntegrated (head, rate);

            MatcherRig rig (rate);
            rig.matcher.start();
            CArrayGeneric<double> chunk;
            for (int pos = 0; pos < s.frames() && rig.listener.calls() == 0;)
            {
                const int n = std::min ({ pos == 0 ? 100 : 256, s.frames() - pos, pos < measured ? measured - pos : 256 });
                if (pos == measured)
                    rig.matcher.finish();
                chunk.setFromStereo (s.left.data() + pos, s.right.data() + pos, n);
                rig.matcher.feed (chunk);
                pos += n;
            }
            ASSERT_EQ (rig.listener.finished, 1) << rate << " signal " << k;
            EXPECT_NEAR (rig.listener.value, reference, 0.06) << rate << " signal " << k; // 0.05 of it is the rounding
        }
    }
}
