/*
 * Tests the analysis stream engine end to end: how fed audio is cut into time-stamped worker
 * blocks, the initial enable and worker state, exclusive enabling, dropping only under a real
 * backlog, graph request cycles, resting while no requests come, display-latency delays and
 * teardown under load. StampProbe is a threaded time-domain analyser that records each block its
 * worker takes. makeEngine builds every engine with the same rate, FFT size index and update rate.
 * feedTone pushes a phase-continuous tone in host-sized blocks, optionally waiting for room in the
 * loudness worker's ring. Most checks poll with waitFor, because enable commands and results take
 * effect on worker threads.
 */
#include <gtest/gtest.h>

#include "TestSignals.h"
#include "analysis/AnalysisFeed.h"
#include "analysis/CAnalysisStreamEngine.h"
#include "common/EngineTestSupport.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace zanalysis;
using enginetest::waitFor;

namespace
{

using testsignals::rate;

// Records the frame count and time stamp of every block its worker takes.
class StampProbe : public CThreadedTimeDomainAnalyser
{
public:
    // Uses the feed's own block, chunk and command capacities, so pushBlock queues exactly as it
    // does for the engine's analysers.
    StampProbe() : CThreadedTimeDomainAnalyser (kFeedBlockCapacity, kMaxFeedChunkFrames, kFeedCommandCapacity) {}
    // Stops the worker in the derived destructor, so processBlock, which locks this class's mutex
    // and appends to blocks, cannot run once they are gone.
    ~StampProbe() override { stopWorker(); }

    // Returns a copy taken under the lock, so the test thread can read while the worker keeps
    // appending.
    std::vector<std::pair<int, double>> taken() const
    {
        const std::lock_guard l (mutex);
        return blocks;
    }

protected:
    void processBlock (const CArrayGeneric<double>& block) override
    {
        const std::lock_guard l (mutex);
        // Each record is the block's column count (its frame count) and the block time the worker
        // sees for it.
        blocks.emplace_back (block.getNumColumns(), getCurrentBlockTime());
    }

private:
    // Mutable so that the const taken() can lock it.
    mutable std::mutex mutex;
    std::vector<std::pair<int, double>> blocks;
};

std::unique_ptr<CAnalysisStreamEngine> makeEngine()
{
    auto e = std::make_unique<CAnalysisStreamEngine>();
    e->setSampleRate (rate);
    // Size index 3, which gives a 4096-frame transform at 48 kHz, as the graph-cycle test checks.
    e->setFFTSize (3);
    e->setUpdateRate (30.0);
    return e;
}

// Blocks back to back, or paced: each block waits until the loudness worker has room for it.
void feedTone (CAnalysisStreamEngine& e, enginetest::Tone& tone, int frames, int blockSize, bool paced = false)
{
    std::vector<float> samples ((size_t) blockSize);
    // The last block may be short: 1000 frames in blocks of 512 go as 512 and then 488.
    for (int done = 0; done < frames; done += blockSize)
    {
        const int n = std::min (blockSize, frames - done);
        tone.fill (samples.data(), n);
        // Without pacing, blocks can arrive faster than the loudness worker drains them, and
        // chunks that do not fit are dropped.
        if (paced)
            enginetest::waitForRoom (e, n);
        // The same buffer goes in as both channels, so left and right are identical.
        e.processBlock (samples.data(), samples.data(), n);
    }
}

} // namespace

TEST (AnalysisFeed, ChunksOfAtMost256FramesStampedWithTheFedTimeAtTheirEnd)
{
    struct Case
    {
        int frames;
        std::vector<int> chunks;
    };
    // Chunks are at most 256 frames: 1000 frames give 3 × 256 = 768 plus 232, 513 give 256, 256
    // and 1, and 0 frames give no chunk.
    const Case cases[] = { { 1000, { 256, 256, 256, 232 } }, { 256, { 256 } }, { 1, { 1 } }, { 0, {} }, { 513, { 256, 256, 1 } } };

    for (const auto& c : cases)
    {
        StampProbe probe;
        probe.setSampleRate (rate);
        probe.setEnabled (true);
        probe.startWorker();

        // One frame longer than the case needs, so even the zero-frame case passes pointers into
        // real storage.
        std::vector<float> left ((size_t) c.frames + 1, 0.5f), right ((size_t) c.frames + 1, -0.5f);
        // Preset to 2 × 1024 so the check below can show that chunking reuses this storage instead
        // of growing it.
        CArrayGeneric<double> chunk (0.0, 2, 1024);
        std::vector<int> sizes;
        forEachFeedChunk (left.data(), right.data(), c.frames, chunk, [&] (const CArrayGeneric<double>& ch) {
            EXPECT_EQ (ch.getNumRows(), 2);
            // The first left sample and the last right sample of each chunk check that rows are
            // not swapped and that the chunk is filled to its end.
            EXPECT_EQ (ch[0][0], 0.5);
            EXPECT_EQ (ch[1][ch.getNumColumns() - 1], -0.5);
            sizes.push_back (ch.getNumColumns());
            probe.pushBlock (ch);
        });
        EXPECT_EQ (sizes, c.chunks) << c.frames << " frames";
        EXPECT_EQ (chunk.getStorageColumns(), 1024) << "chunking never grows the chunk's storage";

        // The worker takes the chunks asynchronously, so the stamps are read only after it has
        // taken every one.
        ASSERT_TRUE (waitFor ([&] { return probe.taken().size() == c.chunks.size(); }));
        int end = 0;
        const auto taken = probe.taken();
        for (size_t i = 0; i < taken.size(); ++i)
        {
            end += c.chunks[i];
            EXPECT_EQ (taken[i].first, c.chunks[i]);
            // The stamp is the running frame total at the chunk's end over the rate: the second of
            // the 1000-frame chunks is stamped 512 / 48000 s.
            EXPECT_DOUBLE_EQ (taken[i].second, end / (double) rate);
        }
    }
}

TEST (StreamEngine, StartsWithEveryAnalyserDisabledAndEveryWorkerRunning)
{
    auto e = makeEngine();
    EXPECT_FALSE (e->getFFTAnalyser().isEnabled());
    EXPECT_FALSE (e->getSpectrumAnalyser().isEnabled());
    EXPECT_FALSE (e->getSpectralPanAnalyser().isEnabled());
    EXPECT_FALSE (e->getSpectralCorrelationAnalyser().isEnabled());
    EXPECT_FALSE (e->getLoudnessMatcher().isEnabled());
    EXPECT_FALSE (e->getLoudnessAnalyser().isEnabled());
    EXPECT_FALSE (e->getCorrelationMeter().isEnabled());
    EXPECT_TRUE (e->getSpectrumAnalyser().isWorkerRunning());
    EXPECT_TRUE (e->getSpectralPanAnalyser().isWorkerRunning());
    EXPECT_TRUE (e->getSpectralCorrelationAnalyser().isWorkerRunning());
    EXPECT_TRUE (e->getLoudnessAnalyser().isWorkerRunning());
    EXPECT_TRUE (e->getCorrelationMeter().isWorkerRunning());

    // Before the first ready answer the snapshot is the cleared one.
    const auto* s = e->getGraphData();
    EXPECT_FALSE (s->spectrumValid);
    EXPECT_FALSE (s->spectralPanValid);
    EXPECT_FALSE (s->spectralCorrelationValid);
    EXPECT_FALSE (s->meterValid);
    EXPECT_FALSE (s->loudness.valid);
    // An empty peak curve means no spectrum has been built yet.
    EXPECT_EQ (s->spectrumPeak.getCurve().getNumColumns(), 0);
    EXPECT_FALSE (e->isGraphUpdateReady());
}

TEST (StreamEngine, ExclusiveEnablingSwitchesTheOthersTheOtherWay)
{
    // spectrum, pan, correlation, loudness, meter, matcher, FFT
    using Flags = std::array<bool, 7>;
    struct Case
    {
        const char* name;
        void (*apply) (CAnalysisStreamEngine&);
        Flags expected;
    };
    // The cases show the FFT analyser switching on with any of spectrum, pan or correlation, and
    // an exclusive disable turning every other analyser on.
    const Case cases[] = {
        { "spectrum on, exclusive", [] (CAnalysisStreamEngine& e) { e.setSpectrumEnabled (true, true); }, { true, false, false, false, false, false, true } },
        { "spectrum off, exclusive", [] (CAnalysisStreamEngine& e) { e.setSpectrumEnabled (false, true); }, { false, true, true, true, true, true, true } },
        { "loudness on, exclusive", [] (CAnalysisStreamEngine& e) { e.setLoudnessEnabled (true, true); }, { false, false, false, true, false, false, false } },
        { "meter on, not exclusive", [] (CAnalysisStreamEngine& e) { e.setCorrelationMeterEnabled (true, false); }, { false, false, false, false, true, false, false } },
        { "correlation on after pan on", [] (CAnalysisStreamEngine& e) {
              e.setSpectralPanEnabled (true, false);
              e.setSpectralCorrelationEnabled (true, false);
              // Correlation keeps the FFT analyser on after pan, which enabled it, is turned off
              // again.
              e.setSpectralPanEnabled (false, false); }, { false, false, true, false, false, false, true } },
    };

    for (const auto& c : cases)
    {
        // A fresh engine per case, so earlier cases' flags cannot carry over.
        auto e = makeEngine();
        c.apply (*e);
        const auto flags = [&] {
            return Flags { e->getSpectrumAnalyser().isEnabled(), e->getSpectralPanAnalyser().isEnabled(),
                           e->getSpectralCorrelationAnalyser().isEnabled(), e->getLoudnessAnalyser().isEnabled(),
                           e->getCorrelationMeter().isEnabled(), e->getLoudnessMatcher().isEnabled(),
                           e->getFFTAnalyser().isEnabled() };
        };
        // The threaded analysers take their enable command on their workers.
        waitFor ([&] { return flags() == c.expected; }, std::chrono::milliseconds (2000));
        // The waitFor result is ignored on purpose: a timeout shows up here as a flag mismatch
        // labelled with the case name.
        EXPECT_EQ (flags(), c.expected) << c.name;
    }
}

TEST (StreamEngine, HostBlockOf16384FramesIsQueuedWholeAndOnlyARealBacklogDrops)
{
    auto e = makeEngine();
    auto& loudness = e->getLoudnessAnalyser();
    e->setLoudnessEnabled (true, false);
    // Waiting for the enable to be taken first means no command is left in the ring when the
    // worker stops, so the command-drop count stays at zero.
    ASSERT_TRUE (waitFor ([&] { return loudness.isEnabled(); })); // every command so far is taken
    loudness.stopWorker();

    enginetest::Tone tone (rate, 997.0, -20.0);
    // Two host blocks of 2 × 16384 / 256 = 128 chunks are expected to fit in the ring even with no
    // worker draining it.
    feedTone (*e, tone, 2 * kMaxHostBlockFrames, kMaxHostBlockFrames);
    EXPECT_EQ (loudness.getDroppedBlockCount(), 0);
    EXPECT_EQ (loudness.getDroppedCommandCount(), 0);
    EXPECT_NEAR (loudness.getFedTime(), 2.0 * kMaxHostBlockFrames / rate, 1e-9);

    // With the worker gone, the third block finds the ring full: dropped, but the time goes on.
    feedTone (*e, tone, kMaxHostBlockFrames, kMaxHostBlockFrames);
    // The third host block finds the ring full and loses all 16384 / 256 = 64 of its chunks.
    EXPECT_EQ (loudness.getDroppedBlockCount(), kMaxHostBlockFrames / kMaxFeedChunkFrames);
    // Fed time still counts the dropped frames, reaching 3 × 16384 / 48000 s.
    EXPECT_NEAR (loudness.getFedTime(), 3.0 * kMaxHostBlockFrames / rate, 1e-9);
}

TEST (StreamEngine, GraphCycleDeliversTheFedStreamsLoudness)
{
    auto e = makeEngine();
    e->setLoudnessEnabled (true, false);
    e->setCorrelationMeterEnabled (true, false);
    e->setSpectrumEnabled (true, false);
    e->setSpectralPanEnabled (true, false);
    e->setSpectralCorrelationEnabled (true, false);
    ASSERT_TRUE (waitFor ([&] { return e->getLoudnessAnalyser().isEnabled() && e->getCorrelationMeter().isEnabled(); }));

    // Whole host blocks of 16384 frames, 1.4 s of a 997 Hz tone at -20 dBFS in both channels.
    enginetest::Tone tone (rate, 997.0, -20.0);
    // Paced, so no chunk is dropped and the dropped-block check below can expect zero; 4 × 16384
    // frames at 48 kHz are about 1.37 s.
    feedTone (*e, tone, 4 * kMaxHostBlockFrames, kMaxHostBlockFrames, true);

    const SAnalysisGraphSnapshot* s = nullptr;
    ASSERT_TRUE (waitFor ([&] {
        // Repeats whole request cycles until the worker has seen enough audio for a momentary
        // value.
        s = enginetest::runGraphCycle (*e);
        return s != nullptr && s->loudness.values.momentary.valid && s->loudness.values.momentary.value == -20.0;
    })) << "momentary "
        << (s != nullptr ? s->loudness.values.momentary.value : 0.0);

    EXPECT_TRUE (s->loudness.valid);
    // The left channel alone carries half of the summed power, about 3 dB below the two-channel
    // -20.
    EXPECT_NEAR (s->loudness.values.momentaryLeft.value, -23.0, 0.05);
    EXPECT_TRUE (s->meterValid);
    EXPECT_TRUE (s->spectrumValid);
    EXPECT_TRUE (s->spectralPanValid);
    EXPECT_TRUE (s->spectralCorrelationValid);
    EXPECT_EQ (e->getLoudnessAnalyser().getDroppedBlockCount(), 0);
    // Transforms are counted on the FFT worker's own schedule, so this waits separately from the
    // graph cycle.
    EXPECT_TRUE (waitFor ([&] { return e->getFFTAnalyser().getTransformCount() > 0; })) << "the FFT worker runs on its own time";
    EXPECT_EQ (e->getFFTAnalyser().getFrameSize(), 4096) << "size index 3 at 48 kHz";

    // The FFT worker withdraws the spectral parts; the rest stays.
    e->resetFFTResults();
    // s still points at the engine's snapshot, so the reset shows through it without a new
    // request.
    EXPECT_FALSE (s->spectrumValid);
    EXPECT_FALSE (s->spectralPanValid);
    EXPECT_FALSE (s->spectralCorrelationValid);
    EXPECT_TRUE (s->meterValid);
}

TEST (StreamEngine, RestsWithoutGraphRequestsAndAnswersTheNextFromEverythingFed)
{
    auto e = makeEngine();
    e->setLoudnessEnabled (true, false);
    e->setSpectrumEnabled (true, false);
    e->setSpectrumDisplayRange (300, 10.0, 22050.0);
    auto& fft = e->getFFTAnalyser();
    auto& loudness = e->getLoudnessAnalyser();
    ASSERT_TRUE (waitFor ([&] { return loudness.isEnabled(); }));

    // Silence in blocks of 8192: past kRestSeconds without a request the engine rests, and each
    // such block ends on a (rare) wake-up of the threaded workers.
    const int block = CAnalysisStreamEngine::kRestWakeFrames;
    std::vector<float> samples ((size_t) block, 0.0f);
    const auto feedSilence = [&] (int blocks) {
        for (int i = 0; i < blocks; ++i)
            e->processBlock (samples.data(), samples.data(), block);
    };
    // Six blocks of 8192 frames, about 1.02 s of silence with no request, are enough to make the
    // engine rest.
    feedSilence (6);
    EXPECT_TRUE (e->isResting());
    const auto settled = [&] {
        // The queue must drain and the workers go idle before counts are sampled, or leftover work
        // would be counted as new.
        EXPECT_TRUE (waitFor ([&] { return loudness.getQueuedBlockCount() == 0; }));
        std::this_thread::sleep_for (std::chrono::milliseconds (100)); // every worker asleep
    };
    settled();

    // 1.4 s more of rest: no transform, and one wake-up per block.
    const int transforms = fft.getTransformCount();
    const int wakes = loudness.getFeedWakeCount();
    feedSilence (8);
    settled();
    EXPECT_EQ (fft.getTransformCount(), transforms);
    // At most one feed wake-up per rested block, eight in all.
    EXPECT_LE (loudness.getFeedWakeCount() - wakes, 8);

    // A tone shorter than the wake-up stride stays queued; the request must see all of it.
    enginetest::Tone tone (rate, 997.0, -20.0);
    feedTone (*e, tone, 4096, 512);
    // 4096 frames are 16 chunks of 256, all still waiting because no wake-up has come since they
    // were fed.
    ASSERT_EQ (loudness.getQueuedBlockCount(), 4096 / kMaxFeedChunkFrames);

    // The request ends the rest and must drain the queued chunks before answering.
    const SAnalysisGraphSnapshot* s = enginetest::runGraphCycle (*e);
    ASSERT_NE (s, nullptr);
    EXPECT_FALSE (e->isResting());
    // Exactly one transform is made for the request, computed from the tone and not from the
    // silence.
    EXPECT_EQ (fft.getTransformCount(), transforms + 1) << "one transform, on demand";
    ASSERT_TRUE (s->loudness.values.truePeakMaxLeft.valid);
    EXPECT_NEAR (s->loudness.values.truePeakMaxLeft.value, -20.0, 0.1);

    // The spectrum computed for this request is that of the tone, not of the silence before.
    ASSERT_TRUE (s->spectrumValid);
    double peak = -1000.0;
    const auto& curve = s->spectrumPeak.getCurve();
    // Takes the highest peak-curve maximum within 100 Hz of the tone in row 0.
    for (int k = 0; k < curve.getNumColumns(); ++k)
        if (std::abs (curve[0][k].frequency - 997.0) < 100.0)
            peak = std::max (peak, curve[0][k].maximum);
    EXPECT_GT (peak, -30.0);
}

TEST (StreamEngine, KeepsAwakeWhileRequestsComeAsAHostRendersFasterThanRealTime)
{
    auto e = makeEngine();
    e->setSpectrumEnabled (true, false);
    e->setSpectrumDisplayRange (300, 10.0, 22050.0);
    // This request makes the last request recent when the audio below is fed.
    ASSERT_NE (enginetest::runGraphCycle (*e), nullptr);

    // More than kRestSeconds of audio within a few milliseconds of the last request.
    const int block = CAnalysisStreamEngine::kRestWakeFrames;
    std::vector<float> samples ((size_t) block, 0.0f);
    for (int i = 0; i < 4; ++i)
        e->processBlock (samples.data(), samples.data(), block);
    EXPECT_FALSE (e->isResting());
}

TEST (StreamEngine, RequestIsReadyOnceEveryThreadedAnalyserAnswersEvenWhenDisabled)
{
    auto e = makeEngine();
    // Both threaded analysers disabled: each answers "skipped" as soon as it takes the request.
    const auto* s = enginetest::runGraphCycle (*e);
    ASSERT_NE (s, nullptr);
    // The loudness analyser is disabled, so it answers skipped rather than with values.
    EXPECT_EQ (e->getLoudnessAnalyser().getJobState(), CThreadedTimeDomainAnalyser::jobSkipped);
    EXPECT_FALSE (s->loudness.valid);
    EXPECT_FALSE (s->meterValid);
    EXPECT_EQ (s->meterValues.correlation, kNoValue);

    // Ready stays ready until the next request; a second request while one is pending changes nothing.
    EXPECT_TRUE (e->isGraphUpdateReady());
    // With its worker stopped, the loudness analyser cannot answer the next request, so the engine
    // stays not ready.
    e->getLoudnessAnalyser().stopWorker();
    e->requestGraphUpdate();
    EXPECT_FALSE (e->isGraphUpdateReady());
    e->requestGraphUpdate();
    // The second request leaves the first one pending instead of starting a new one.
    EXPECT_EQ (e->getLoudnessAnalyser().getJobState(), CThreadedTimeDomainAnalyser::jobPending);
    EXPECT_FALSE (e->isGraphUpdateReady());
}

TEST (StreamEngine, DisplayLatencyDelaysEachSynchronousClientByItsOwnLatency)
{
    auto e = makeEngine();
    e->setDisplayLatency (0.1);
    EXPECT_DOUBLE_EQ (e->getLoudnessMatcher().getDelay(), 0.1);
    // The FFT client's delay is the latency less half the 4096-frame window: 0.1 − 4096 / 48000 /
    // 2 ≈ 0.0573 s.
    EXPECT_DOUBLE_EQ (e->getFFTAnalyser().getDelay(), 0.1 - 4096.0 / rate / 2.0);

    // Longer than the delay lines: clamped, and reads stay inside the ring.
    e->setDisplayLatency (5.0);
    // The delay is clamped to 0.3 s.
    EXPECT_DOUBLE_EQ (e->getLoudnessMatcher().getDelay(), 0.3);
    enginetest::Tone tone (rate, 1000.0, -6.0);
    // 49229 frames in blocks of 4099, a size that does not divide the ring, so reads land at
    // uneven wrap positions; nothing is asserted, the run just has to finish.
    feedTone (*e, tone, 3 * kMaxHostBlockFrames + 77, 4099);
}

TEST (StreamEngine, SetDynamicsWindowLengthRefusesAWindowShorterThanOneValue)
{
    auto e = makeEngine();
    e->setDynamicsWindowLength (5.0);
    // Zero, too-short, negative and NaN lengths must each leave the earlier 5.0 in place.
    for (const double bad : { 0.0, 0.02, -1.0, std::nan ("") })
    {
        e->setDynamicsWindowLength (bad);
        EXPECT_EQ (e->getLoudnessAnalyser().getDynamicsRangeWindow(), 5.0) << bad;
    }
}

TEST (StreamEngineThreads, DestroyingBusyEnginesStopsEveryWorkerFirst)
{
    // Each engine is destroyed right after a burst of audio and a pending graph request, with
    // spectra, blocks and requests in flight; the sanitizer builds check the hand-over.
    for (int round = 0; round < 100; ++round)
    {
        auto e = makeEngine();
        // Every third round adds display latency, so teardown also runs with the delay lines in
        // use.
        e->setDisplayLatency (round % 3 == 0 ? 0.3 : 0.0);
        e->setSpectrumEnabled (true, false);
        e->setSpectralPanEnabled (true, false);
        e->setSpectralCorrelationEnabled (true, false);
        e->setLoudnessEnabled (true, false);
        e->setCorrelationMeterEnabled (true, false);

        std::atomic<bool> feeding { true };
        std::thread audio ([&] {
            enginetest::Tone tone (rate, 440.0 + round, -12.0);
            while (feeding.load())
                feedTone (*e, tone, 2048, 512);
            feedTone (*e, tone, kMaxHostBlockFrames, kMaxHostBlockFrames);
        });

        for (int cycle = 0; cycle < 3; ++cycle)
        {
            e->requestGraphUpdate();
            // Success is not asserted; a short wait is enough to keep requests and results moving
            // between workers.
            waitFor ([&] { return e->isGraphUpdateReady(); }, std::chrono::milliseconds (50));
            e->getGraphData();
        }
        // Left pending on purpose, so the engine is destroyed with a request in flight.
        e->requestGraphUpdate();
        feeding.store (false);
        audio.join();
        // The audio thread is joined first, so the destructor never races processBlock.
        e.reset();
    }
}
