#include "tracks/StreamBlockGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using korvix::StreamBlockGate;

TEST (StreamBlockGate, OnlyTheLatestRequestMakesABlockReady)
{
    StreamBlockGate gate (3);
    EXPECT_FALSE (gate.isReady (0));
    EXPECT_FALSE (gate.isReady (-1));
    EXPECT_FALSE (gate.isReady (3));

    // A task queued before a newer request (a seek) is turned away without touching the block.
    const auto old = gate.request (0);
    const auto current = gate.request (0);
    EXPECT_NE (old, current);
    EXPECT_FALSE (gate.beginWrite (0, old));
    EXPECT_TRUE (gate.beginWrite (0, current));
    EXPECT_FALSE (gate.beginWrite (0, current)); // one writer per request
    gate.endWrite (0, current, true);
    EXPECT_TRUE (gate.isReady (0));

    // A failed read leaves the block silent.
    const auto failing = gate.request (1);
    ASSERT_TRUE (gate.beginWrite (1, failing));
    gate.endWrite (1, failing, false);
    EXPECT_FALSE (gate.isReady (1));

    // A request while the worker writes: the write finishes but does not count, the samples
    // stay the worker's until then, and the newer task is still let in afterwards.
    const auto first = gate.request (2);
    ASSERT_TRUE (gate.beginWrite (2, first));
    const auto second = gate.request (2);
    EXPECT_FALSE (gate.claim (2));
    gate.endWrite (2, first, true);
    EXPECT_FALSE (gate.isReady (2));
    EXPECT_TRUE (gate.beginWrite (2, second));
    gate.endWrite (2, second, true);
    EXPECT_TRUE (gate.isReady (2));

    // Invalidating (a new file) closes the block to every queued task.
    const auto queued = gate.request (0);
    gate.invalidate (0);
    EXPECT_FALSE (gate.isReady (0));
    EXPECT_FALSE (gate.beginWrite (0, queued));

    // Claiming takes a block out of the worker's hands until the audio thread marks it ready.
    const auto pending = gate.request (1);
    EXPECT_TRUE (gate.claim (1));
    EXPECT_FALSE (gate.beginWrite (1, pending));
    gate.markReady (1);
    EXPECT_TRUE (gate.isReady (1));
}

// One audio thread requesting and claiming, one worker writing: a block seen ready always holds
// what the worker wrote for the request that made it ready, and claimed blocks are never written.
TEST (StreamBlockGateThreads, ConcurrentRequestsNeverPublishAStaleBlock)
{
    constexpr int blocks = 3, frames = 64, rounds = 200000;
    StreamBlockGate gate (blocks);
    std::vector<std::atomic<std::uint32_t>> data ((std::size_t) (blocks * frames));
    std::vector<std::atomic<std::uint32_t>> queue (1024);
    std::atomic<int> head { 0 }, tail { 0 };
    std::atomic<bool> done { false }, ownedBlockWritten { false };
    std::atomic<int> owned { -1 };

    std::thread worker ([&] {
        while (! done.load() || tail.load() != head.load())
        {
            if (tail.load() == head.load())
            {
                std::this_thread::yield();
                continue;
            }

            const auto word = queue[(std::size_t) (tail.load() % 1024)].load();
            tail.fetch_add (1);
            const int block = (int) (word & 3u);
            const auto generation = word >> 2;

            if (! gate.beginWrite (block, generation))
                continue;

            if (owned.load() == block)
                ownedBlockWritten = true;

            for (int i = 0; i < frames; ++i)
                data[(std::size_t) (block * frames + i)].store (generation, std::memory_order_relaxed);

            gate.endWrite (block, generation, true);
        }
    });

    std::uint32_t latest[blocks] {};
    int staleSeen = 0;

    for (int r = 0; r < rounds; ++r)
    {
        const int block = r % blocks;

        if (r % 7 == 0 && gate.claim (block))
        {
            owned = block;
            for (int i = 0; i < frames; ++i)
                data[(std::size_t) (block * frames + i)].store (0xffffffffu, std::memory_order_relaxed);
            owned = -1;
            gate.markReady (block);
            latest[block] = 0xffffffffu;
        }
        else if (head.load() - tail.load() < 1000)
        {
            latest[block] = gate.request (block);
            queue[(std::size_t) (head.load() % 1024)].store ((latest[block] << 2) | (std::uint32_t) block);
            head.fetch_add (1);
        }

        for (int b = 0; b < blocks; ++b)
            if (gate.isReady (b))
                for (int i = 0; i < frames; ++i)
                    if (data[(std::size_t) (b * frames + i)].load (std::memory_order_relaxed) != latest[b])
                        ++staleSeen;
    }

    done = true;
    worker.join();
    EXPECT_EQ (staleSeen, 0);
    EXPECT_FALSE (ownedBlockWritten.load());
}
