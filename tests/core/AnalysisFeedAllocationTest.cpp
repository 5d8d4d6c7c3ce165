/*
 * Counts the heap allocations that Analyzer::processStreams makes on the calling thread. It runs
 * 300 blocks of mixed sizes at two sample rates, with resets requested and graph updates collected
 * between blocks, as a display would. Only the feed call itself is counted.
 */
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "analysis/Analyzer.h"
#include "common/EngineTestSupport.h"
#include "core/Audio.h"

using korvix::test::AllocationCounter;

// The feed on the audio thread, with every analyser on, a display latency, reset requests and the
// graph cycle running between blocks: no block size up to the stream buffers' length allocates.
TEST (AnalysisFeedAllocation, ProcessStreamsAllocatesNothing)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "sanitizer build";

    for (const double rate : { 44100.0, 192000.0 })
    {
        korvix::Analyzer analyzer (rate);
        analyzer.createStreamEngines();
        analyzer.setDisplayLatency (0.1);

        // Each buffer holds 16384 frames, which is the largest size in the list below, so no block
        // exceeds its storage.
        korvix::Audio a (1, 16384), b (1, 16384);
        korvix::Audio* streams[] { &a, &b };
        enginetest::Tone tone (rate, 1000.0, -12.0);
        tone.fill (a.getSamplePointer (0, 0), 16384);
        tone.fill (a.getSamplePointer (1, 0), 16384);
        tone.fill (b.getSamplePointer (1, 0), 16384);

        // The 14 sizes include 0, 1, odd counts and the full 16384, and they cycle with block %
        // 14.
        static const int sizes[] = { 512, 1, 16384, 64, 441, 4096, 33, 256, 257, 0, 16384, 16384, 7, 2048 };
        long allocations = 0;
        for (int block = 0; block < 300; ++block)
        {
            // A reset is requested on blocks 3, 20, 37 and so on.
            if (block % 17 == 3)
                analyzer.requestAnalysisReset();

            AllocationCounter::start();
            analyzer.processStreams (streams, sizes[block % std::size (sizes)]);
            allocations += AllocationCounter::stop();

            // The graph cycle runs outside the counting window, so only processStreams is
            // measured.
            for (auto* e : analyzer.getStreamEngines())
            {
                if (e->isGraphUpdateReady())
                    e->getGraphData();
                e->requestGraphUpdate();
            }
        }

        EXPECT_EQ (allocations, 0) << rate;
        EXPECT_GT (analyzer.getAnalysisResetCount(), 0);
        for (auto* e : analyzer.getStreamEngines())
            EXPECT_GT (e->getLastFeedTime(), 0.0);
    }
}
