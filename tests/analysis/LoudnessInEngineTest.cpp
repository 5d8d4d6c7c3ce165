// The loudness analyser inside a stream engine: fed by the engine's audio-thread feed, set and
// commanded through the engine's operations, read through the graph cycle and its snapshot.
#include <gtest/gtest.h>

#include "TestSignals.h"
#include "analysis/CAnalysisStreamEngine.h"
#include "common/EngineTestSupport.h"

#include <memory>

using namespace zanalysis;

namespace
{

using testsignals::rate;
constexpr int hostBlock = 512;
using testsignals::tenth;

class LoudnessInEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine->setSampleRate (rate);
        engine->setLoudnessEnabled (true, true); // the other analysers off
        ASSERT_TRUE (enginetest::waitFor ([&] { return loudness().isEnabled(); }));
        engine->startLoudnessIntegration();
    }

    CLoudnessAnalyser& loudness() { return engine->getLoudnessAnalyser(); }

    // Frames [from, from + n) of the signal in host blocks into the engine's feed, waiting before
    // a block until the loudness worker has room for it, as a host running in real time would
    // leave it time.
    void feed (const testsignals::Stereo& s, int block = hostBlock, int from = 0, int n = -1)
    {
        const int end = n < 0 ? s.frames() : std::min (s.frames(), from + n);
        for (int pos = from; pos < end; pos += block)
        {
            const int frames = std::min (block, end - pos);
            waitForQueue (loudness().getBlockCapacity() - (frames + kMaxFeedChunkFrames - 1) / kMaxFeedChunkFrames);
            engine->processBlock (s.left.data() + pos, s.right.data() + pos, frames);
        }
    }

    // The feed wakes the worker only every few thousand frames; a graph request wakes it too.
    void waitForQueue (int atMost)
    {
        ASSERT_TRUE (enginetest::waitFor ([&] {
            if (loudness().getQueuedBlockCount() <= atMost)
                return true;
            enginetest::runGraphCycle (*engine);
            return false;
        }));
    }

    // Once every fed chunk is taken, one graph cycle.
    const SLoudnessAnalyserResults& results()
    {
        waitForQueue (0);
        const auto* s = enginetest::runGraphCycle (*engine);
        EXPECT_NE (s, nullptr);
        static const SLoudnessAnalyserResults none;
        return s != nullptr ? s->loudness : none;
    }

    std::unique_ptr<CAnalysisStreamEngine> engine = std::make_unique<CAnalysisStreamEngine>();
};

} // namespace

TEST_F (LoudnessInEngine, Ebu3341Case5ThroughTheFeedAndTheSnapshot)
{
    feed (testsignals::sineSegments (rate, 1000.0, { { -26.0, 20.0 }, { -20.0, 20.1 }, { -26.0, 20.0 } }));
    const auto& r = results();
    ASSERT_TRUE (r.valid);
    EXPECT_EQ (loudness().getDroppedBlockCount(), 0);

    const auto& v = r.values;
    EXPECT_NEAR (v.integrated.value, -23.0, tenth);
    EXPECT_NEAR (v.momentary.value, -26.0, tenth);
    EXPECT_NEAR (v.shortTerm.value, -26.0, tenth);
    EXPECT_NEAR (v.maxShortTerm.value, -20.0, tenth);
    EXPECT_NEAR (v.truePeakMaxLeft.value, -20.0, 0.2);
    EXPECT_NEAR (v.plr.value, 3.0, 0.2);
    EXPECT_TRUE (v.loudnessRange.valid);
    EXPECT_NEAR (v.loudnessRange.value, 6.0, 0.2);

    // Default view: fit mode, 200 points, the whole 60 s history.
    EXPECT_EQ (r.momentaryHistory.getNumColumns(), 200);
    EXPECT_EQ (r.dynamicsHistory.getNumColumns(), 200);
    EXPECT_NEAR (r.viewInterval.end - r.viewInterval.start, engine->getLoudnessHistoryDuration(), 0.06); // less the request's lead
    EXPECT_GT (engine->getLoudnessHistoryDuration(), 59.0);
}

TEST_F (LoudnessInEngine, SettingsAndCommandsReachTheAnalyser)
{
    const auto tone = testsignals::sineSegments (rate, 997.0, { { -20.0, 8.0 } });
    feed (tone);

    const double fixed[] = { 1.0, 3.0 };
    engine->setLoudnessHistoryView (50, 2, fixed, 10.0, 10.0);
    engine->setLoudnessHistoryTraces (false, true, true);
    const double loudnessRange[] = { -40.0, 0.0 };
    engine->setLoudnessDistributionView (1, 40, loudnessRange);
    const double psrRange[] = { 0.0, 30.0 };
    engine->setDynamicsDistributionView (1, 30, psrRange);
    engine->setDynamicsTarget (5.0);

    const auto* r = &results();
    EXPECT_EQ (r->viewInterval.start, 1.0);
    EXPECT_EQ (r->viewInterval.end, 3.0);
    EXPECT_EQ (r->shortTermHistory.getNumColumns(), 50);
    EXPECT_EQ (r->momentaryHistory.getNumColumns(), 200) << "untraced: the last view built stays";
    EXPECT_EQ (r->loudnessDistribution.getNumColumns(), 40);
    EXPECT_EQ (r->loudnessDistributionRange.minimum, -40.0);
    EXPECT_EQ (r->dynamicsDistribution.getNumColumns(), 30);
    EXPECT_EQ (r->dynamicsTarget, 5.0);
    EXPECT_NEAR (r->values.maxMomentary.value, -20.0, tenth);

    // Maxima and peaks cleared, integration stopped: the integral stays, the maxima start over.
    engine->resetMomentaryMax();
    engine->resetShortTermMax();
    engine->resetTruePeakMax();
    engine->stopLoudnessIntegration();
    feed (testsignals::sineSegments (rate, 997.0, { { -30.0, 4.0 } }));
    r = &results();
    EXPECT_NEAR (r->values.integrated.value, -20.0, tenth);
    EXPECT_LT (r->values.maxMomentary.value, -20.0);
    EXPECT_FALSE (r->values.maxShortTerm.valid) << "the maximum short-term loudness grows only while integrating";
    EXPECT_NEAR (r->values.truePeakLeft.value, -30.0, 0.2);

    // Clear all: the integral starts over.
    engine->startLoudnessIntegration();
    engine->resetLoudness();
    feed (testsignals::sineSegments (rate, 997.0, { { -30.0, 10.0 } }));
    r = &results();
    EXPECT_NEAR (r->values.integrated.value, -30.0, tenth);
}

// A command drops only the audio fed before it that the worker has not taken yet: a host block
// fed right after it counts whole, however many chunks it queues at once.
TEST_F (LoudnessInEngine, AudioFedAfterACommandCountsWhole)
{
    const std::pair<const char*, void (CAnalysisStreamEngine::*)()> commands[] = {
        { "clear all", &CAnalysisStreamEngine::resetLoudness },
        { "start integration", &CAnalysisStreamEngine::startLoudnessIntegration },
        { "clear peaks", &CAnalysisStreamEngine::resetTruePeakMax },
    };
    testsignals::Stereo silence;
    silence.left.assign ((size_t) rate, 0.0f);
    silence.right = silence.left;
    const auto tone = testsignals::sineSegments (rate, 997.0, { { -23.0, 10.0 } });
    const int momentaryFrames = rate * 4 / 10;

    for (const int block : { 4096, 16384 })
        for (const auto& [name, command] : commands)
        {
            SCOPED_TRACE (std::string (name) + ", host blocks of " + std::to_string (block));
            engine = std::make_unique<CAnalysisStreamEngine>();
            SetUp();
            feed (silence, block);
            // Processed, not only taken off the ring: a chunk taken but not yet processed is
            // audio fed before the command, which it drops, and the windows after it would then
            // straddle the tone's start.
            results();

            (engine.get()->*command)();
            feed (tone, block, 0, momentaryFrames);
            const auto& first = results().values;
            EXPECT_TRUE (first.momentary.valid);
            EXPECT_NEAR (first.momentary.value, -23.0, tenth) << "the first 400 ms after the command";

            feed (tone, block, momentaryFrames);
            const auto& last = results().values;
            EXPECT_NEAR (last.integrated.value, -23.0, tenth);
            EXPECT_EQ (loudness().getDroppedBlockCount(), 0);
        }
}
