#pragma once

// Drives a loudness analyser the way a stream engine does: settings and commands from the
// "message thread" (the test), host blocks cut into chunks of at most 256 frames and queued
// through pushBlock from the "audio thread" (the test again), results through the request /
// ready / copy cycle. Feeding waits while the block ring is full instead of dropping, so a
// whole signal can be measured as fast as the worker goes.

#include "analysis/CLoudnessAnalyser.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace testsignals
{

class LoudnessDriver
{
public:
    static constexpr int hostBlockFrames = 512;
    static constexpr int chunkFrames = 256;

    // Enabled at the rate (which queues a clear all), integration started unless told otherwise.
    explicit LoudnessDriver (int rate, bool integrate = true) : sampleRate (rate)
    {
        analyser.startWorker();
        analyser.setSampleRate (rate);
        analyser.setEnabled (true);
        if (integrate)
            analyser.startIntegration();
        commandsPending = true;
    }

    // Own commands run at the worker's next chunk and forget chunks queued behind it: the next
    // chunk is fed alone, and the feed goes on once the worker is past it.
    template <typename Command>
    void command (Command&& c)
    {
        c (analyser);
        commandsPending = true;
    }

    // Feeds frames [from, from + n) of the signal in host blocks.
    void feed (const Stereo& s, long long from, long long n)
    {
        const long long end = std::min<long long> (from + n, s.frames());
        for (long long block = from; block < end; block += hostBlockFrames)
        {
            const long long blockEnd = std::min<long long> (block + hostBlockFrames, end);
            for (long long pos = block; pos < blockEnd; pos += chunkFrames)
            {
                loadChunk (s, pos, (int) std::min<long long> (chunkFrames, blockEnd - pos), chunk);
                push (chunk);
            }
        }
    }

    void feedAll (const Stereo& s) { feed (s, 0, s.frames()); }

    void push (const zanalysis::CArrayGeneric<double>& c)
    {
        while (analyser.getQueuedBlockCount() >= analyser.getBlockCapacity() - 1)
            std::this_thread::yield();
        analyser.pushBlock (c);
        if (commandsPending)
        {
            sync();
            commandsPending = false;
        }
    }

    // Once the worker has taken every queued chunk, a results request; returns when the worker
    // has prepared them. The worker serves a request only between two commands, so every chunk
    // fed before has been measured.
    const zanalysis::SLoudnessAnalyserResults& sync (double timeOffset = 0.0)
    {
        waitUntil ([this] { return analyser.getQueuedBlockCount() == 0; }, "take the queued chunks");
        analyser.requestResults (timeOffset);
        waitUntil ([this] { return analyser.isResultReady(); }, "prepare results");
        analyser.copyResults (results);
        return results;
    }

    const zanalysis::SLoudnessMeterValues& values() const { return results.values; }

    zanalysis::CLoudnessAnalyser analyser;
    zanalysis::SLoudnessAnalyserResults results;
    const int sampleRate;

private:
    template <typename Predicate>
    static void waitUntil (Predicate done, const char* what)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (! done())
        {
            if (std::chrono::steady_clock::now() > limit)
            {
                ADD_FAILURE() << "the worker did not " << what;
                return;
            }
            std::this_thread::yield();
        }
    }

    zanalysis::CArrayGeneric<double> chunk { 0.0, 2, chunkFrames };
    bool commandsPending = false;
};

} // namespace testsignals
