#pragma once

#include "analysis/CArrayQueueGeneric.h"
#include "analysis/CDelayBuffer.h"
#include "analysis/CTokenQueueGeneric.h"
#include "analysis/IAnalyser.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace zanalysis
{

// A time-domain analyser with its own worker ("tdthread"). The audio feed copies chunks into a
// bounded lock-free block ring and wakes the worker only when it sleeps; settings reach the worker
// as commands, each stamped with the number of chunks queued before it, so that it takes effect
// between the same chunks as it was posted. Subclasses must call stopWorker() first thing in
// their destructor, so the worker never runs a hook of a half-destroyed object.
class CThreadedTimeDomainAnalyser : public IAnalyser, protected juce::Thread
{
public:
    enum ECommandToken
    {
        cmdReset = 0,
        cmdSetSampleRate = 1,
        cmdEnable = 2,
        cmdSetDisplayLatency = 3,
        cmdPrepareResults = 4
    };

    enum EJobState
    {
        jobNone = 0,
        jobSkipped = 1, // the request found the analyser disabled
        jobPending = 2, // requested or being prepared
        jobDone = 3
    };

    // Capacities are the caller's: the block ring must hold the largest burst of chunks the feed
    // can deliver at once, the command ring the settings posted between two wake-ups.
    explicit CThreadedTimeDomainAnalyser (int blockCapacity = 32, int blockFrames = 1024, int commandCapacity = 128);
    ~CThreadedTimeDomainAnalyser() override;

    // Each only posts a command to the worker.
    void setEnabled (bool on) override;
    void setSampleRate (int rate) override;
    void reset() override;
    void setDisplayLatency (double latencySeconds);

    // Asks the worker to prepare results, unless a request is still pending. The request sits in
    // a slot of its own, so a full command ring cannot lose it. With afterQueuedChunks the worker
    // first takes every chunk queued by now (after the feed has woken it rarely).
    void requestResults (double timeOffsetSeconds, bool afterQueuedChunks = false);

    // The feed's step (audio thread, no lock, no system call unless the worker sleeps): stamp,
    // copy into the block ring (dropped when full) and, unless the caller wakes the worker itself
    // once for several chunks (wakeWorker), wake it.
    void pushBlock (const CArrayGeneric<double>& chunk, bool wake = true);
    // Wakes the worker if it sleeps; a system call only then.
    void wakeWorker();
    // Times the worker was woken by the feed (wakeWorker finding it asleep).
    int getFeedWakeCount() const noexcept { return feedWakes.load(); }

    bool isEnabled() const;
    bool isResultReady() const;
    int getJobState() const;
    double getFedTime() const;
    int getDroppedBlockCount() const;
    // Chunks queued and not yet taken by the worker.
    int getQueuedBlockCount() const;
    int getDroppedCommandCount() const { return commands.getDroppedCount(); }
    int getBlockCapacity() const noexcept { return blockCapacity; }
    int getCommandCapacity() const noexcept { return commands.getCapacity(); }

    void startWorker();
    // Asks the worker to exit and waits until it has, however long the step it is in takes.
    void stopWorker();
    bool isWorkerRunning() const { return isThreadRunning(); }

protected:
    void postCommand (ECommandToken token, double value);

    // Worker side: forget the queued blocks.
    void discardPendingBlocks();

    // Calls post (fed time): every chunk queued by then carries at most that time stamp, every
    // chunk fed later a later one (the feed publishes the time after the chunk). For commands that
    // must tell the audio fed before them from the audio fed after.
    template <typename Post>
    void postAtFedTime (Post&& post)
    {
        post (fedTime.load());
    }

    // Worker side: forget the queued blocks fed at or before `time`. True when the block being
    // processed was fed by then too.
    bool discardBlocksFedBy (double time);

    // Hooks, all called on the worker.
    virtual void sampleRateChanged() {}
    virtual void resetState() {}
    virtual void prepareResults (double /*timeOffsetSeconds*/) {}
    virtual double getLatency() const { return 0.0; }
    virtual void processBlock (const CArrayGeneric<double>& block) = 0;
    // The worker found nothing queued and is about to announce that it sleeps.
    virtual void workerIdle() {}

    // The worker's copies.
    int getCurrentSampleRate() const noexcept { return currentSampleRate; }
    double getCurrentBlockTime() const noexcept { return currentBlockTime; }
    double getDelay() const noexcept { return delaySeconds; }

    bool alwaysProcess = false;

private:
    void run() override;
    bool hasWork() const;
    void handleCommand (ECommandToken token, double value);
    void prepareNow (double timeOffsetSeconds);
    void processNextBlock();

    CTokenQueueGeneric<ECommandToken> commands;
    juce::CriticalSection stateLock;
    bool started = false;
    std::atomic<bool> sleeping { false };
    std::atomic<int> feedWakes { 0 };

    // Worker only.
    int currentSampleRate = 0;
    double delaySeconds = 0.0;
    CDelayBuffer delayBuffer;
    double currentBlockTime = 0.0;

    // Under the state lock.
    bool enabled = false;
    int jobState = jobNone;

    // The feed's hand-over: the ring (the feed pushes, the worker takes) and the fed time, which
    // the feed alone writes.
    const int blockCapacity;
    CArrayQueueGeneric<double> blocks;
    std::atomic<double> fedTime { 0.0 };

    std::atomic<double> feedSampleRate { 0.0 };
    std::atomic<bool> preparePending { false };
    std::atomic<double> prepareOffset { 0.0 };
    std::atomic<std::uint64_t> prepareAfter { 0 }; // the block ring's write count to reach first
};

} // namespace zanalysis
