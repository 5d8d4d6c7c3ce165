#include <gtest/gtest.h>

#include "TestSignals.h"

#include "analysis/COfflineLoudnessIntegrator.h"

#include <algorithm>

using namespace zanalysis;
using testsignals::Segment;

namespace
{

SValueValid integrate (const testsignals::Stereo& s, int rate, int chunk, bool mono = false)
{
    COfflineLoudnessIntegrator integrator (rate);
    for (int pos = 0; pos < s.frames(); pos += chunk)
        integrator.processBlock (s.left.data() + pos, mono ? nullptr : s.right.data() + pos, std::min (chunk, s.frames() - pos));
    return integrator.getIntegratedLoudness();
}

class OfflineLoudnessAtRate : public ::testing::TestWithParam<int>
{};

} // namespace

TEST_P (OfflineLoudnessAtRate, Ebu3341CasesAgreeWithLibebur128AtAnyChunkSize)
{
    const int rate = GetParam();
    const struct
    {
        const char* name;
        std::vector<Segment> segments;
        double expected;
    } cases[] = {
        { "case 1", { { -23, 20 } }, -23.0 },
        { "case 2", { { -33, 20 } }, -33.0 },
        { "case 3", { { -36, 10 }, { -23, 60 }, { -36, 10 } }, -23.0 },
        { "case 4", { { -72, 10 }, { -36, 10 }, { -23, 60 }, { -36, 10 }, { -72, 10 } }, -23.0 },
        { "case 5", { { -26, 20 }, { -20, 20.1 }, { -26, 20 } }, -23.0 },
    };

    for (const auto& c : cases)
    {
        const auto s = testsignals::sineSegments (rate, 1000.0, c.segments);
        const double reference = testsignals::referenceIntegrated (s, rate);

        // One frame at a time, an odd size, the loudness task's 30 s, and the whole file at once.
        // Under a sanitizer a few frames at a time take the same paths in a fraction of the time.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        const int fewest = 7;
#else
        const int fewest = 1;
#endif
        const int chunks[] = { fewest, 4099, 30 * rate, s.frames() };
        const auto first = integrate (s, rate, chunks[0]);
        for (const int chunk : chunks)
        {
            const auto r = integrate (s, rate, chunk);
            ASSERT_TRUE (r.valid) << c.name;
            EXPECT_NEAR (r.value, c.expected, 0.1) << c.name << " at chunk " << chunk;
            EXPECT_NEAR (r.value, reference, 0.1) << c.name << " at chunk " << chunk;
            EXPECT_EQ (r.value, first.value) << c.name << " at chunk " << chunk;
        }
    }
}

// Short recordings, where windows reaching into the empty ring or into padding once pulled the
// reading down (a 1 s file read 1 LU low), and a first chunk shorter than a 1/30 s block.
TEST_P (OfflineLoudnessAtRate, ShortRecordingsAgreeWithLibebur128)
{
    const int rate = GetParam();
    for (const double seconds : { 0.45, 1.0, 2.5, 4.0, 5.0 })
    {
        const testsignals::Stereo signals[] = { testsignals::sineSegments (rate, 997.0, { { -20, seconds } }),
                                                testsignals::steppedNoise (rate, { { -10, seconds } }) };
        for (const auto& s : signals)
        {
            const double reference = testsignals::referenceIntegrated (s, rate);
            for (const int chunk : { 100, 4099 })
            {
                const auto r = integrate (s, rate, chunk);
                ASSERT_TRUE (r.valid) << seconds << " s";
                EXPECT_NEAR (r.value, reference, 0.1) << seconds << " s at chunk " << chunk;
            }
        }
    }
}

TEST_P (OfflineLoudnessAtRate, ProgrammeLikeNoiseAgreesWithLibebur128)
{
    const int rate = GetParam();
    const auto s = testsignals::steppedNoise (rate, { { -30, 8 }, { -18, 12 }, { -45, 6 }, { -24, 14 }, { -80, 5 }, { -20, 9 } });
    const double reference = testsignals::referenceIntegrated (s, rate);
    const auto r = integrate (s, rate, 3001);
    ASSERT_TRUE (r.valid);
    EXPECT_NEAR (r.value, reference, 0.1);
    EXPECT_EQ (integrate (s, rate, 65536).value, r.value);
}

INSTANTIATE_TEST_SUITE_P (Rates, OfflineLoudnessAtRate, ::testing::Values (44100, 48000, 96000));

TEST (COfflineLoudnessIntegrator, ShortSilentAndMonoFiles)
{
    const int rate = 48000;
    // A 997 Hz sine at amplitude 0.1 reads -20.0 over 60 s and over 5 s alike.
    EXPECT_EQ (integrate (testsignals::sineSegments (rate, 997.0, { { -20, 60 } }), rate, 48000).value, -20.0);
    EXPECT_EQ (integrate (testsignals::sineSegments (rate, 997.0, { { -20, 5 } }), rate, 48000).value, -20.0);

    // 0.3 s is shorter than one 400 ms window: measured as one window of its own length. Asking
    // twice changes nothing.
    COfflineLoudnessIntegrator shortOne (rate);
    const auto shortTone = testsignals::sineSegments (rate, 997.0, { { -20, 0.3 } });
    shortOne.processBlock (shortTone.left.data(), shortTone.right.data(), shortTone.frames());
    EXPECT_EQ (shortOne.getIntegratedLoudness().value, -20.0);
    EXPECT_EQ (shortOne.getIntegratedLoudness().value, -20.0);
    const auto quietShort = integrate (testsignals::sineSegments (rate, 997.0, { { -75, 0.3 } }), rate, 1024);
    EXPECT_FALSE (quietShort.valid) << "below the absolute gate";

    testsignals::Stereo silence;
    silence.left.assign ((size_t) rate * 3, 0.0f);
    silence.right = silence.left;
    const auto none = integrate (silence, rate, 4096);
    EXPECT_FALSE (none.valid);
    EXPECT_EQ (none.value, kNoValue);

    // A mono file is a stereo buffer with a silent second channel: 3 dB below dual mono.
    const auto tone = testsignals::sineSegments (rate, 997.0, { { -20, 20 } });
    EXPECT_NEAR (integrate (tone, rate, 4096, true).value, -23.0, 0.05);

    // Integrating again after a reset, and the double-precision input, give the same value.
    COfflineLoudnessIntegrator integrator (rate);
    CArrayGeneric<double> block;
    block.setFromStereo (tone.left.data(), tone.right.data(), tone.frames());
    integrator.processBlock (block);
    const auto once = integrator.getIntegratedLoudness();
    integrator.reset();
    integrator.processBlock (block);
    EXPECT_EQ (integrator.getIntegratedLoudness().value, once.value);
    EXPECT_EQ (once.value, integrate (tone, rate, 777).value);
}
