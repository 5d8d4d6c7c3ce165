#include <gtest/gtest.h>

#include "analysis/CFreqDomainAnalyser.h"
#include "analysis/CThreadedTimeDomainAnalyser.h"
#include "analysis/CTimeDomainAnalyser.h"
#include "common/EngineTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace zanalysis;
using namespace std::chrono_literals;

using enginetest::waitFor;

namespace
{

// A gate the test opens to let a blocked worker go on.
struct Gate
{
    void close()
    {
        std::lock_guard l (m);
        open = false;
    }
    void release()
    {
        {
            std::lock_guard l (m);
            open = true;
        }
        cv.notify_all();
    }
    void pass()
    {
        std::unique_lock l (m);
        cv.wait (l, [this] { return open; });
    }
    std::mutex m;
    std::condition_variable cv;
    bool open = true;
};

class ProbeThreaded : public CThreadedTimeDomainAnalyser
{
public:
    using CThreadedTimeDomainAnalyser::CThreadedTimeDomainAnalyser;
    ~ProbeThreaded() override { stopWorker(); }

    std::atomic<int> blocks { 0 }, resets { 0 }, rateChanges { 0 }, prepares { 0 };
    std::atomic<long long> framesSeen { 0 };
    std::atomic<bool> inBlock { false };
    std::atomic<bool>* finishedFlag = nullptr;
    std::atomic<int> holdMilliseconds { 0 };
    std::atomic<int> idleMicroseconds { 0 };
    Gate gate;

protected:
    void resetState() override { ++resets; }
    void sampleRateChanged() override { ++rateChanges; }
    void prepareResults (double) override { ++prepares; }
    void workerIdle() override
    {
        // Widens the worker's way to sleep, where a chunk pushed meanwhile must not be missed.
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds (idleMicroseconds.load());
             std::chrono::steady_clock::now() < end;) {}
    }
    void processBlock (const CArrayGeneric<double>& block) override
    {
        inBlock = true;
        gate.pass();
        if (const int ms = holdMilliseconds.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (ms));
        framesSeen += block.getNumColumns();
        ++blocks;
        if (finishedFlag != nullptr)
            *finishedFlag = true;
    }
};

CArrayGeneric<double> makeChunk (int frames, double value = 0.25)
{
    CArrayGeneric<double> c (0.0, 2, frames);
    c.setSize (2, frames);
    c.fill (value);
    return c;
}

} // namespace

TEST (CThreadedTimeDomainAnalyser, CommandsReachTheWorkerOnce)
{
    ProbeThreaded a;
    a.startWorker();
    a.setSampleRate (48000);
    a.setSampleRate (48000); // same rate: ignored by the worker
    a.setEnabled (true);
    a.setEnabled (true); // no second reset
    a.reset();
    ASSERT_TRUE (waitFor ([&] { return a.resets.load() == 2; }));
    std::this_thread::sleep_for (20ms);
    EXPECT_EQ (a.rateChanges.load(), 1);
    EXPECT_EQ (a.resets.load(), 2);

    const auto chunk = makeChunk (256);
    for (int i = 0; i < 20; ++i)
        a.pushBlock (chunk);
    ASSERT_TRUE (waitFor ([&] { return a.blocks.load() == 20; }));
    EXPECT_EQ (a.framesSeen.load(), 20 * 256);
    EXPECT_DOUBLE_EQ (a.getFedTime(), 20 * 256 / 48000.0);

    a.requestResults (0.0);
    ASSERT_TRUE (waitFor ([&] { return a.isResultReady(); }));
    EXPECT_EQ (a.getJobState(), CThreadedTimeDomainAnalyser::jobDone);
    EXPECT_EQ (a.prepares.load(), 1);
}

TEST (CThreadedTimeDomainAnalyser, PrepareWhileDisabledIsSkipped)
{
    ProbeThreaded a;
    a.startWorker();
    a.requestResults (0.0);
    ASSERT_TRUE (waitFor ([&] { return a.isResultReady(); }));
    EXPECT_EQ (a.getJobState(), CThreadedTimeDomainAnalyser::jobSkipped);
    EXPECT_EQ (a.prepares.load(), 0);
}

TEST (CThreadedTimeDomainAnalyser, FullRingsDropOnlyTheOverflow)
{
    // Block ring of 4 and command ring of 8, with the worker held inside its first block.
    ProbeThreaded a (4, 256, 8);
    a.startWorker();
    a.setSampleRate (48000);
    a.setEnabled (true);
    ASSERT_TRUE (waitFor ([&] { return a.resets.load() == 1; }));

    a.gate.close();
    const auto chunk = makeChunk (256);
    a.pushBlock (chunk);
    ASSERT_TRUE (waitFor ([&] { return a.inBlock.load(); }));

    for (int i = 0; i < 10; ++i)
        a.pushBlock (chunk);
    EXPECT_EQ (a.getDroppedBlockCount(), 6);   // 4 queued behind the one in work
    EXPECT_EQ (a.getDroppedCommandCount(), 0); // chunks take no place in the command ring

    // A prepare request cannot be lost to the full command ring.
    a.requestResults (0.0);
    a.gate.release();
    ASSERT_TRUE (waitFor ([&] { return a.blocks.load() == 5 && a.isResultReady(); }));
    std::this_thread::sleep_for (20ms);
    EXPECT_EQ (a.blocks.load(), 5);
    EXPECT_EQ (a.prepares.load(), 1);
    // Fed time counts every offered chunk, dropped ones included.
    EXPECT_DOUBLE_EQ (a.getFedTime(), 11 * 256 / 48000.0);
}

TEST (CThreadedTimeDomainAnalyser, StopsCleanlyWhileBusy)
{
    // A block that takes longer than the old 100 ms limit must finish, not be killed.
    std::atomic<bool> finished { false };
    auto a = std::make_unique<ProbeThreaded>();
    a->finishedFlag = &finished;
    a->startWorker();
    a->setSampleRate (44100);
    a->setEnabled (true);
    a->holdMilliseconds = 150;
    const auto chunk = makeChunk (256);
    for (int i = 0; i < 10; ++i)
        a->pushBlock (chunk);
    ASSERT_TRUE (waitFor ([&] { return a->inBlock.load(); }));
    a.reset();
    EXPECT_TRUE (finished.load());
}

TEST (CThreadedTimeDomainAnalyser, CommandsKeepTheirPlaceAmongTheChunks)
{
    // Chunks of 1.0, then a command, then chunks of 2.0, with the worker held in the first
    // chunk: the command takes effect after every chunk queued before it, before the others.
    struct Probe : ProbeThreaded
    {
        using ProbeThreaded::ProbeThreaded;
        std::vector<double> seen; // worker only, read after it idles
        void sampleRateChanged() override { seen.push_back (-1.0); }
        void processBlock (const CArrayGeneric<double>& block) override
        {
            ProbeThreaded::processBlock (block);
            seen.push_back (block[0][0]);
        }
    };
    Probe a (16, 256, 8);
    a.startWorker();
    a.setSampleRate (48000);
    a.setEnabled (true);
    ASSERT_TRUE (waitFor ([&] { return a.resets.load() == 1; }));

    a.gate.close();
    a.pushBlock (makeChunk (256, 1.0));
    ASSERT_TRUE (waitFor ([&] { return a.inBlock.load(); }));
    a.pushBlock (makeChunk (256, 1.0));
    a.pushBlock (makeChunk (256, 1.0));
    a.setSampleRate (44100);
    a.pushBlock (makeChunk (256, 2.0));
    a.pushBlock (makeChunk (256, 2.0));
    a.gate.release();
    ASSERT_TRUE (waitFor ([&] { return a.blocks.load() == 5 && a.getQueuedBlockCount() == 0; }));
    a.stopWorker();
    // The first rate change (before any chunk) is the -1 at the front.
    EXPECT_EQ (a.seen, (std::vector<double> { -1.0, 1.0, 1.0, 1.0, -1.0, 2.0, 2.0 }));
}

TEST (CThreadedTimeDomainAnalyserThreads, EveryChunkIsTakenWithoutLostWakeUps)
{
    // The feed wakes the worker only when it has announced its sleep. One chunk at a time, each
    // waited for: with no later chunk to wake it, a wake-up lost between the worker's last look
    // and its sleep leaves the chunk queued for good. The worker lingers 20 us on its way to
    // sleep, and pauses of 0 to 40 us put the push before, during and after that stretch.
    ProbeThreaded a (8, 256, 8);
    a.idleMicroseconds = 20;
    a.startWorker();
    a.setSampleRate (48000);
    a.setEnabled (true);
    ASSERT_TRUE (waitFor ([&] { return a.resets.load() == 1; }));

    const auto chunk = makeChunk (64);
    const int rounds = 3000;
    for (int i = 0; i < rounds; ++i)
    {
        // Watch for the chunk without sleeping, so the next push follows the worker's last
        // chunk by a few hundred nanoseconds, give or take.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (a.blocks.load() < i && std::chrono::steady_clock::now() < end) {}
        ASSERT_EQ (a.blocks.load(), i) << "chunk " << i - 1 << " left queued";
        for (const auto pushAt = std::chrono::steady_clock::now() + std::chrono::nanoseconds ((i * 7919) % 40000);
             std::chrono::steady_clock::now() < pushAt;) {}
        a.pushBlock (chunk);
    }
    ASSERT_TRUE (waitFor ([&] { return a.blocks.load() == rounds; }));
    EXPECT_EQ (a.getDroppedBlockCount(), 0);
    // Every wake-up found the worker asleep: never more than one per chunk.
    EXPECT_LE (a.getFeedWakeCount(), rounds);
    EXPECT_GT (a.getFeedWakeCount(), 0);
}

TEST (CThreadedTimeDomainAnalyserThreads, ManyBusyAnalysersStopCleanly)
{
    std::atomic<bool> stop { false };
    std::vector<std::unique_ptr<ProbeThreaded>> analysers;
    for (int i = 0; i < 8; ++i)
    {
        analysers.push_back (std::make_unique<ProbeThreaded> (128, 256, 256));
        analysers.back()->startWorker();
        analysers.back()->setSampleRate (48000);
        analysers.back()->setEnabled (true);
    }

    std::thread feeder ([&] {
        const auto chunk = makeChunk (256);
        while (! stop.load())
            for (auto& a : analysers)
            {
                a->pushBlock (chunk);
                a->requestResults (0.0);
            }
    });
    // Stop them while they are all busy: every worker has taken blocks and the feed goes on.
    std::this_thread::sleep_for (50ms);
    EXPECT_TRUE (waitFor ([&] {
        return std::all_of (analysers.begin(), analysers.end(), [] (auto& a) { return a->blocks.load() > 0; });
    }));
    for (auto& a : analysers)
        a->stopWorker();
    stop = true;
    feeder.join();
    analysers.clear();
}

namespace
{

class ProbeTimeDomain : public CTimeDomainAnalyser
{
public:
    double latency = 0.1;
    int blocks = 0, resets = 0;
    double lastFirstSample = 0.0;

protected:
    double getLatency() const override { return latency; }
    void resetState() override { ++resets; }
    void processBlock (const CArrayGeneric<double>& block) override
    {
        ++blocks;
        lastFirstSample = block[0][0];
    }
};

class ProbeFreqDomain : public CFreqDomainAnalyser
{
public:
    ~ProbeFreqDomain() override { stopWorker(); }
    std::atomic<int> runs { 0 };
    std::atomic<double> lastStep { -1.0 }, lastRe { -1.0 };

protected:
    void processSpectrum (double dt, CSpectralBinsComplex& s) override
    {
        lastStep = dt;
        lastRe = s[0][1].re;
        ++runs;
    }
};

// Computes only when a new spectrum came or when told it has other work. Its worker waits at
// the gate before deciding, so a test can change the input first.
class SkippingFreqDomain : public ProbeFreqDomain
{
public:
    std::atomic<bool> otherWork { false };
    std::atomic<int> asked { 0 }, passed { 0 };
    Gate gate;

protected:
    bool hasWorkWithoutNewSpectrum() override
    {
        ++asked;
        gate.pass();
        ++passed;
        return otherWork.load();
    }
};

} // namespace

TEST (CTimeDomainAnalyser, DisplayLatencyAndDelayedFeed)
{
    ProbeTimeDomain a;
    a.setSampleRate (48000);
    EXPECT_DOUBLE_EQ (a.setDisplayLatency (0.5), 0.3);
    EXPECT_DOUBLE_EQ (a.setDisplayLatency (0.05), 0.0);
    EXPECT_DOUBLE_EQ (a.setDisplayLatency (0.2), 0.1);

    a.setEnabled (true);
    a.setEnabled (true);
    EXPECT_EQ (a.resets, 1);

    // Frame k carries the value k; with 0.1 s of delay the block starts 4800 frames back.
    CArrayGeneric<double> chunk (0.0, 2, 256);
    chunk.setSize (2, 256);
    for (int c = 0; c < 40; ++c)
    {
        for (int j = 0; j < 256; ++j)
            chunk[0][j] = chunk[1][j] = c * 256 + j;
        a.feed (chunk);
    }
    EXPECT_EQ (a.blocks, 40); // the always-process flag delivers every chunk
    EXPECT_EQ (a.lastFirstSample, 39 * 256 - 4800);
}

// A request without a new spectrum is skipped when the subclass has nothing else to do; its time
// step goes to the next computation, unless the analyser was frozen meanwhile.
TEST (CFreqDomainAnalyser, SkipsRequestsWithoutNewSpectrumAndCarriesTheirTime)
{
    SkippingFreqDomain a;
    a.startWorker();
    a.setSampleRate (48000);
    a.setEnabled (true);

    CSpectralBinsComplex s;
    s.setBins (4, 48000, 1.0);
    const auto spectrumOf = [&] (double re) {
        return [&a, &s, re] {
            s[0][1] = { re, 0.0 };
            a.acceptSpectrum (s);
        };
    };
    // One request; `meanwhile` runs once the worker has woken and before it decides.
    const auto request = [&] (int frames, const std::function<void()>& meanwhile = {}) {
        if (! waitFor ([&] { return a.passed.load() == a.asked.load(); })) // past the previous gate
            return false;
        const int before = a.asked.load();
        a.gate.close();
        a.setElapsedFrames (frames);
        const bool woke = waitFor ([&] { return a.asked.load() > before; });
        if (meanwhile)
            meanwhile();
        a.gate.release();
        return woke;
    };

    ASSERT_TRUE (request (480, spectrumOf (1.0)));
    ASSERT_TRUE (waitFor ([&] { return a.runs.load() == 1; }));
    EXPECT_DOUBLE_EQ (a.lastStep.load(), 0.01);

    ASSERT_TRUE (request (480)); // nothing new: skipped, and so is the next
    ASSERT_TRUE (request (960));
    ASSERT_TRUE (request (0, [&] { EXPECT_EQ (a.runs.load(), 1); spectrumOf (2.0)(); }));
    ASSERT_TRUE (waitFor ([&] { return a.runs.load() == 2; }));
    EXPECT_DOUBLE_EQ (a.lastStep.load(), 0.03); // the skipped requests' time
    EXPECT_EQ (a.lastRe.load(), 2.0);

    a.otherWork = true; // e.g. a changed setting: computed without a new spectrum
    ASSERT_TRUE (request (480));
    ASSERT_TRUE (waitFor ([&] { return a.runs.load() == 3; }));
    EXPECT_DOUBLE_EQ (a.lastStep.load(), 0.01);

    a.otherWork = false;
    ASSERT_TRUE (request (480));                              // skipped, its time carried...
    ASSERT_TRUE (request (480, [&] { a.setFrozen (true); })); // ...and dropped: frozen time stands still
    ASSERT_TRUE (request (480, [&] { a.setFrozen (false); a.reset(); }));                     // a zeroed input counts as new
    ASSERT_TRUE (waitFor ([&] { return a.runs.load() == 4; }));
    EXPECT_DOUBLE_EQ (a.lastStep.load(), 0.01);
    EXPECT_EQ (a.lastRe.load(), 0.0);
}

TEST (CFreqDomainAnalyser, ComputesOncePerRequestAndFreezes)
{
    ProbeFreqDomain a;
    a.startWorker();
    a.setSampleRate (48000);

    CSpectralBinsComplex s;
    s.setBins (4, 48000, 1.5);
    s[0][1] = { 3.0, 0.0 };
    a.acceptSpectrum (s);

    a.setElapsedFrames (480); // disabled: nothing
    std::this_thread::sleep_for (20ms);
    EXPECT_EQ (a.runs.load(), 0);

    a.setEnabled (true);
    a.setElapsedFrames (480);
    ASSERT_TRUE (waitFor ([&] { return a.runs.load() == 1; }));
    EXPECT_DOUBLE_EQ (a.lastStep.load(), 0.01);
    EXPECT_EQ (a.lastRe.load(), 3.0);

    a.setFrozen (true);
    s[0][1] = { 9.0, 0.0 };
    a.acceptSpectrum (s); // ignored while frozen
    a.setElapsedFrames (480);
    ASSERT_TRUE (waitFor ([&] { return a.runs.load() == 2; }));
    EXPECT_EQ (a.lastStep.load(), 0.0);
    EXPECT_EQ (a.lastRe.load(), 3.0);

    a.setFrozen (false);
    a.reset(); // zeroes the input spectrum
    a.setElapsedFrames (960);
    ASSERT_TRUE (waitFor ([&] { return a.runs.load() == 3; }));
    EXPECT_DOUBLE_EQ (a.lastStep.load(), 0.02);
    EXPECT_EQ (a.lastRe.load(), 0.0);
}
