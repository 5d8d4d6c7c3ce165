#pragma once

// Drives a loudness analyser the way a stream engine does: settings and commands from the
// "message thread" (the test), host blocks cut into chunks of at most 256 frames by the feed's
// helper and queued through pushBlock from the "audio thread" (the test again), results through
// the request / ready / copy cycle. Feeding waits while the block ring is full instead of dropping, so a
// whole signal can be measured as fast as the worker goes.

#include "TestSignals.h"
#include "analysis/AnalysisFeed.h"
#include "analysis/CLoudnessAnalyser.h"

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

    // Feeds frames [from, from + n) of the signal in host blocks, each cut into chunks and
    // queued by the feed's own helper; the worker is woken once per host block, as the engine
    // wakes it once per few queued chunks.
    void feed (const Stereo& s, long long from, long long n)
    {
        const long long end = std::min<long long> (from + n, s.frames());
        for (long long block = from; block < end; block += hostBlockFrames)
        {
            const int frames = (int) std::min<long long> (hostBlockFrames, end - block);
            zanalysis::forEachFeedChunk (s.left.data() + block, s.right.data() + block, frames, chunk,
                                         [this] (const zanalysis::CArrayGeneric<double>& c) { push (c); });
            analyser.wakeWorker();
        }
    }

    void feedAll (const Stereo& s) { feed (s, 0, s.frames()); }

    void push (const zanalysis::CArrayGeneric<double>& c)
    {
        // A full ring: let the worker take half of it, without competing with it for a core.
        if (analyser.getQueuedBlockCount() >= analyser.getBlockCapacity() - 1)
        {
            analyser.wakeWorker();
            while (analyser.getQueuedBlockCount() > analyser.getBlockCapacity() / 2)
                std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
        analyser.pushBlock (c, false);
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
        analyser.wakeWorker();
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
            std::this_thread::sleep_for (std::chrono::microseconds (20));
        }
    }

    zanalysis::CArrayGeneric<double> chunk { 0.0, 2, zanalysis::kMaxFeedChunkFrames };
    bool commandsPending = false;
};

} // namespace testsignals
