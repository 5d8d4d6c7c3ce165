/*
 * Checks that the processor's audio callback feeds stream engine 0 with the input and engine 1
 * with B, which stays silent because no reference is loaded. It plays a tone through the model
 * while both engines run a loudness match, then reads each engine's graph snapshot. MatchListener
 * records which engine finished or failed the match, and play() pushes host blocks while
 * throttling on the loudness workers' queues. Everything repeats for a small and a large host
 * block.
 */
#include <gtest/gtest.h>

#include "common/EngineTestSupport.h"
#include "core/KorvidanAudioProcessor.h"

#include <atomic>
#include <vector>

using enginetest::waitFor;

namespace
{
// The engines may call back from worker threads, so the fields are atomic; a later callback of the
// same kind overwrites the engine stored by an earlier one.
struct MatchListener : zanalysis::ILoudnessMatchingMeasurementListener
{
    void measurementFinished (zanalysis::IAnalysisStream* engine, double lufs) override
    {
        finishedBy = engine;
        loudness = lufs;
    }
    void measurementFailed (zanalysis::IAnalysisStream* engine) override { failedBy = engine; }
    // Cancellation is not expected here and is ignored.
    void measurementCancelled (zanalysis::IAnalysisStream*) override {}

    std::atomic<zanalysis::IAnalysisStream*> finishedBy { nullptr }, failedBy { nullptr };
    std::atomic<double> loudness { 0.0 };
};

// Drives the model's callback with a tone on the input, in host blocks. Whenever the loudness
// workers are half a ring behind it waits for them, as the blocks' real-time length would let
// them catch up on a busy machine.
void play (korvix::Korvidan& model, enginetest::Tone& tone, double seconds, double rate, int block)
{
    std::vector<float> left ((size_t) block), right ((size_t) block);
    // The loop advances in whole blocks, so it can run past total: 4.5 s at 48 kHz is 216000
    // frames, which becomes 14 blocks (229376 frames) of 16384 or 422 blocks (216064 frames) of
    // 512.
    const auto total = (long long) (seconds * rate);
    for (long long done = 0; done < total; done += block)
    {
        tone.fill (left.data(), block);
        right = left;
        float* io[] = { left.data(), right.data() };
        // The same two arrays are both input and output, so the callback works in place on them.
        model.processBlock (io, 2, io, 2, {}, block);
        // The wait ends only when no engine has more than half its block capacity queued.
        waitFor ([&] {
            for (auto* e : model.getAnalyzer().getStreamEngines())
                if (e->getLoudnessAnalyser().getQueuedBlockCount() > e->getLoudnessAnalyser().getBlockCapacity() / 2)
                    return false;
            return true;
        });
    }
}
} // namespace

// Stream A carries a 997 Hz tone at -20 dBFS; stream B stays silent until reference playback
// exists. Both engines are read back through the analyzer and their graph interface.
TEST (AnalysisCallback, TheCallbackFeedsEngineZeroWithAAndEngineOneWithB)
{
    for (const int block : { 512, 16384 })
    {
        KorvidanAudioProcessor processor;
        processor.prepareToPlay (48000.0, block);
        auto& model = processor.getModel();
        auto& analyzer = model.getAnalyzer();
        ASSERT_TRUE (analyzer.isActive());
        ASSERT_EQ (analyzer.getStreamEngines().size(), 2u);
        auto& engineA = *analyzer.getStreamEngines()[0];
        auto& engineB = *analyzer.getStreamEngines()[1];

        // One listener serves both engines; the stored engine pointer tells them apart.
        MatchListener listener;
        for (auto* e : analyzer.getStreamEngines())
        {
            e->setMatchListener (&listener);
            e->startLoudnessMatch();
        }

        enginetest::Tone tone (48000.0, 997.0, -20.0);
        play (model, tone, 4.5, 48000.0, block);
        for (auto* e : analyzer.getStreamEngines())
            e->finishLoudnessMatch();
        // This extra 0.1 s (4800 frames: ten 512-frame blocks, or one 16384-frame block) means the
        // engines process further blocks after the finish request.
        play (model, tone, 0.1, 48000.0, block);

        EXPECT_EQ (listener.finishedBy.load(), &engineA) << block;
        EXPECT_NEAR (listener.loudness.load(), -20.0, 0.15) << block;
        // Stream B received only silence, so its match must fail rather than finish.
        EXPECT_EQ (listener.failedBy.load(), &engineB) << "silence has no gated loudness";

        const zanalysis::SAnalysisGraphSnapshot* a = nullptr;
        // Graph cycles are repeated until the short-term value becomes valid, because an early
        // snapshot may not have it yet.
        ASSERT_TRUE (waitFor ([&] {
            a = enginetest::runGraphCycle (engineA);
            return a != nullptr && a->loudness.values.shortTerm.valid;
        })) << block;
        EXPECT_EQ (a->loudness.values.momentary.value, -20.0) << block;
        EXPECT_EQ (a->loudness.values.shortTerm.value, -20.0) << block;
        EXPECT_EQ (engineA.getLoudnessAnalyser().getDroppedBlockCount(), 0) << block;

        const auto* b = enginetest::runGraphCycle (engineB);
        ASSERT_NE (b, nullptr);
        EXPECT_TRUE (b->loudness.valid);
        EXPECT_FALSE (b->loudness.values.momentary.valid);
        EXPECT_GT (engineB.getLastFeedTime(), 0.0);
        // B must have been fed for as long as A, within 1e-9, even though it was silent.
        EXPECT_NEAR (engineB.getLoudnessAnalyser().getFedTime(), engineA.getLoudnessAnalyser().getFedTime(), 1e-9);

        // The listener is destroyed before the processor at the end of each pass, so it is
        // detached first and the engines keep no pointer to it.
        for (auto* e : analyzer.getStreamEngines())
            e->setMatchListener (nullptr);
    }
}
