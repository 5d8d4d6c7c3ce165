#include <gtest/gtest.h>

#include "TestSignals.h"
#include "analysis/CLoudnessSamplePeakAnalyser.h"
#include "analysis/CLoudnessTruePeakAnalyser.h"

#include <cmath>

using namespace zanalysis;
using testsignals::Stereo;

namespace
{

// Feeds frames [from, from + n) in chunks of the given size.
template <typename Analyser>
void feed (Analyser& a, const Stereo& s, int chunkFrames, long long from = 0, long long n = -1)
{
    const long long end = n < 0 ? s.frames() : std::min<long long> (s.frames(), from + n);
    CArrayGeneric<double> chunk;
    for (long long pos = from; pos < end; pos += chunkFrames)
    {
        testsignals::loadChunk (s, pos, (int) std::min<long long> (chunkFrames, end - pos), chunk);
        if constexpr (std::is_same_v<Analyser, CLoudnessTruePeakAnalyser>)
            a.processChunk (chunk);
        else
            a.push (chunk);
    }
}

Stereo quarterRateSine (int rate, double dbfs)
{
    return testsignals::fadedSine (rate, rate / 4.0, 45.0, dbfs, 1.0);
}

} // namespace

TEST (CLoudnessTruePeakAnalyser, FactorFollowsTheRateAndABlockHoldsOneThirtiethOfASecond)
{
    for (const auto [rate, factor] : { std::pair { 32000, 8 }, std::pair { 44100, 8 }, std::pair { 48000, 4 },
                                       std::pair { 88200, 4 }, std::pair { 96000, 2 }, std::pair { 192000, 1 } })
    {
        CLoudnessTruePeakAnalyser tp;
        tp.setSampleRate (rate);
        EXPECT_EQ (tp.getOversamplingFactor(), factor) << rate;

        // The first block completes with the frame that ends 1/30 s, whatever the factor.
        const auto s = testsignals::fadedSine (rate, 1000.0, 0.0, -6.0, 0.1, 0.0);
        const int blockFrames = (int) std::ceil (rate / 30.0);
        feed (tp, s, 256, 0, blockFrames - 1);
        EXPECT_EQ (tp.getMaxOver (1.0).left, kNoValue) << rate;
        feed (tp, s, 256, blockFrames - 1, 1);
        EXPECT_GT (tp.getMaxOver (1.0).left, -7.0) << rate;
    }
}

TEST (CLoudnessTruePeakAnalyser, QuarterRateSineAt45DegreesReadsItsAmplitude)
{
    // Samples at +-0.707: the sample peak reads -3 dB, the true peak the sine's 0 dB.
    for (const int rate : { 44100, 48000, 96000, 192000 })
    {
        const auto s = quarterRateSine (rate, 0.0);
        CLoudnessTruePeakAnalyser tp;
        CLoudnessSamplePeakAnalyser sp;
        tp.setSampleRate (rate);
        sp.setSampleRate (rate);
        feed (tp, s, 256);
        feed (sp, s, 256);

        EXPECT_NEAR (sp.getHeldMax().left, -3.01, 0.01) << rate;
        EXPECT_EQ (sp.getHeldMax().left, sp.getHeldMax().right);
        if (rate < 192000)
        {
            // Below 48 kHz the 4 x 2 cascade over-reads by up to 0.4 dB near a quarter of the rate.
            EXPECT_GT (tp.getHeldMax().left, -0.4) << rate;
            EXPECT_LT (tp.getHeldMax().left, rate < 48000 ? 0.4 : 0.2) << rate;
        }
        else
        {
            // No oversampling at 192 kHz: the true peak is the sample peak (in single precision).
            EXPECT_NEAR (tp.getHeldMax().left, sp.getHeldMax().left, 1e-5);
        }
    }
}

TEST (CLoudnessTruePeakAnalyser, ReadsAtLeastTheSamplePeakOfEveryBlockNearHalfTheRate)
{
    // The interpolating filter loses level at the band edge; a true peak under the sample peak
    // would be plainly wrong. Both analysers complete a block with the same input frame.
    for (const int rate : { 48000, 96000 })
    {
        const auto s = testsignals::fadedSine (rate, rate / 2.0 - 10.0, 0.0, -1.0, 1.0, 0.0);
        CLoudnessTruePeakAnalyser tp;
        CLoudnessSamplePeakAnalyser sp;
        tp.setSampleRate (rate);
        sp.setSampleRate (rate);

        const int block = rate / 30;
        for (long long pos = 0; pos + block <= s.frames(); pos += block)
        {
            feed (tp, s, 256, pos, block);
            feed (sp, s, 256, pos, block);
            const auto t = tp.getMaxOver (1.0 / 30.0);
            const auto p = sp.getMaxOver (1.0 / 30.0);
            // Within single precision: the true-peak path works in floats.
            ASSERT_GE (t.left, p.left - 1e-5) << rate << " Hz, block at frame " << pos;
            ASSERT_GE (t.right, p.right - 1e-5) << rate << " Hz, block at frame " << pos;
        }
        EXPECT_NEAR (sp.getHeldMax().left, -1.0, 0.01) << rate;
        EXPECT_GE (tp.getHeldMax().left, sp.getHeldMax().left - 1e-5) << rate;
    }
}

TEST (CLoudnessTruePeakAnalyser, ChunkSizeChangesNothing)
{
    // The filter history carried from chunk to chunk (also across chunks longer than the
    // buffers' first storage) gives the same blocks as one long stream.
    for (const int rate : { 44100, 48000, 96000 })
    {
        const auto s = testsignals::steppedNoise (rate, { { -6.0, 1.0 }, { 0.0, 0.5 }, { -20.0, 1.0 } });
        CLoudnessTruePeakAnalyser reference;
        reference.setSampleRate (rate);
        feed (reference, s, 256);

        for (const int chunkFrames : { 1, 7, 255, 1000, 3000 })
        {
            CLoudnessTruePeakAnalyser tp;
            tp.setSampleRate (rate);
            feed (tp, s, chunkFrames);
            for (const double seconds : { 0.04, 0.4, 1.0, 2.5 })
            {
                EXPECT_EQ (tp.getMaxOver (seconds).left, reference.getMaxOver (seconds).left) << rate << " " << chunkFrames;
                EXPECT_EQ (tp.getMaxOver (seconds).right, reference.getMaxOver (seconds).right) << rate << " " << chunkFrames;
            }
            EXPECT_EQ (tp.getHeldMax().left, reference.getHeldMax().left);
        }
    }
}

TEST (CLoudnessPeakAnalysers, MaximaRingAndPeriod)
{
    const int rate = 48000;
    CLoudnessSamplePeakAnalyser sp;
    sp.setSampleRate (rate);

    // Silence: nothing leaves the sentinel.
    Stereo zeros;
    zeros.left.assign ((size_t) rate, 0.0f);
    zeros.right = zeros.left;
    feed (sp, zeros, 256);
    EXPECT_EQ (sp.getHeldMax().left, kNoValue);
    EXPECT_EQ (sp.getMaxOver (5.0).right, kNoValue);

    // 1 s at -6 dB, then 6 s at -20 dB: 10 s back reach only the newest 5 s.
    const auto s = testsignals::sineSegments (rate, 1000.0, { { -6.0, 1.0 }, { -20.0, 6.0 } });
    feed (sp, s, 256);
    EXPECT_NEAR (sp.getHeldMax().left, -6.0, 0.01);
    EXPECT_NEAR (sp.getMaxOver (10.0).left, -20.0, 0.01);
    EXPECT_EQ (sp.getMaxOver (0.01).left, kNoValue); // less than one block
    EXPECT_EQ (sp.getPeriodMax().left, kNoValue);    // not running

    sp.startPeriod();
    EXPECT_EQ (sp.getMaxOver (5.0).left, kNoValue); // the ring starts over
    feed (sp, testsignals::sineSegments (rate, 1000.0, { { -12.0, 0.5 } }), 256);
    EXPECT_NEAR (sp.getPeriodMax().left, -12.0, 0.01);
    EXPECT_NEAR (sp.getHeldMax().left, -6.0, 0.01);
    sp.clearHeldMax();
    EXPECT_EQ (sp.getHeldMax().left, kNoValue);
    sp.stopPeriod();
    EXPECT_EQ (sp.getPeriodMax().left, kNoValue);
    EXPECT_FALSE (sp.isRunning());

    sp.reset();
    EXPECT_EQ (sp.getMaxOver (5.0).left, kNoValue);
}
