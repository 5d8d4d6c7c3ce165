/*
 * Runs a time-domain analysis on a dedicated thread fed from the audio thread. pushBlock stamps
 * each chunk with the fed time after it and queues it. Commands and result requests are posted
 * with the ring's write count, and run drains them in order, applying each only once the worker
 * has read that many chunks. Every chunk passes through a delay buffer before the processBlock
 * hook, so the display latency can shift what is analysed by up to 0.3 s. The job state and the
 * enabled flag live under the state lock so other threads can poll them.
 */
#include "analysis/CThreadedTimeDomainAnalyser.h"

#include "analysis/ScopedFlushDenormals.h"

#include <algorithm>

namespace zanalysis
{

CThreadedTimeDomainAnalyser::CThreadedTimeDomainAnalyser (int blockCapacityToUse, int blockFrames, int commandCapacity)
    : juce::Thread ("tdthread"),
      commands (commandCapacity),
      blockCapacity (std::max (1, blockCapacityToUse)),
      blocks (blockCapacity, 2, blockFrames)
{
    // This matches the 0.3 s ceiling applied to the display latency.
    delayBuffer.setLength (0.3);
}

CThreadedTimeDomainAnalyser::~CThreadedTimeDomainAnalyser()
{
    stopWorker();
}

void CThreadedTimeDomainAnalyser::startWorker()
{
    // The flag is never cleared, so a stopped worker is not started again by this call.
    if (! started)
    {
        started = true;
        startThread (juce::Thread::Priority::high);
    }
}

void CThreadedTimeDomainAnalyser::stopWorker()
{
    // Never killed: a thread ended by force can leave a lock held or a buffer half written.
    if (started)
        stopThread (-1);
}

void CThreadedTimeDomainAnalyser::postCommand (ECommandToken token, double value)
{
    // Example: a command posted after 10 chunks waits until the worker has read 10, unless the
    // ring is empty.
    commands.post (token, value, blocks.getWriteCount());
    notify();
}

void CThreadedTimeDomainAnalyser::setEnabled (bool on) { postCommand (cmdEnable, on ? 1.0 : 0.0); }
void CThreadedTimeDomainAnalyser::reset() { postCommand (cmdReset, 0.0); }
void CThreadedTimeDomainAnalyser::setDisplayLatency (double latencySeconds) { postCommand (cmdSetDisplayLatency, latencySeconds); }

void CThreadedTimeDomainAnalyser::setSampleRate (int rate)
{
    // The feed's rate changes at once, so chunks pushed from now on are stamped with it. The
    // worker's own rate follows only when it takes the command.
    feedSampleRate.store ((double) rate);
    postCommand (cmdSetSampleRate, (double) rate);
}

void CThreadedTimeDomainAnalyser::requestResults (double timeOffsetSeconds, bool afterQueuedChunks)
{
    {
        const juce::ScopedLock sl (stateLock);
        // A second request while one is pending is dropped, not queued.
        if (jobState == jobPending)
            return;
        jobState = jobPending;
    }
    prepareOffset.store (timeOffsetSeconds);
    // The offset and the target are stored before the pending flag, so a worker that sees the flag
    // sees both. A target of 0 is reached at once.
    prepareAfter.store (afterQueuedChunks ? blocks.getWriteCount() : 0);
    preparePending.store (true);
    notify();
}

void CThreadedTimeDomainAnalyser::pushBlock (const CArrayGeneric<double>& chunk, bool wake)
{
    const double rate = feedSampleRate.load();
    double t = fedTime.load (std::memory_order_relaxed);
    if (rate > 0.0)
        t += chunk.getNumColumns() / rate;
    blocks.push (chunk, t);
    // The time is published only after the push, which postAtFedTime relies on.
    fedTime.store (t);
    if (wake)
        wakeWorker();
}

void CThreadedTimeDomainAnalyser::wakeWorker()
{
    // The worker announces its sleep and then looks for work once more (both sequentially
    // consistent, as is the ring's publishing of a chunk): either it sees the chunk pushed before
    // this call, or this call sees the announcement. Only the call that takes the announcement
    // back wakes it.
    if (sleeping.load() && sleeping.exchange (false))
    {
        feedWakes.fetch_add (1, std::memory_order_relaxed);
        notify();
    }
}

void CThreadedTimeDomainAnalyser::discardPendingBlocks()
{
    blocks.clear();
}

bool CThreadedTimeDomainAnalyser::discardBlocksFedBy (double time)
{
    while (auto* e = blocks.front())
    {
        if (e->time > time)
            break;
        blocks.pop();
    }
    // Chunks are popped only from the front, stopping at the first later stamp, since stamps rise
    // along the ring.
    return currentBlockTime <= time;
}

bool CThreadedTimeDomainAnalyser::hasWork() const
{
    return preparePending.load() || commands.getCount() > 0 || blocks.getCount() > 0;
}

bool CThreadedTimeDomainAnalyser::isEnabled() const
{
    const juce::ScopedLock sl (stateLock);
    return enabled;
}

bool CThreadedTimeDomainAnalyser::isResultReady() const
{
    const juce::ScopedLock sl (stateLock);
    return jobState == jobSkipped || jobState == jobDone;
}

int CThreadedTimeDomainAnalyser::getJobState() const
{
    const juce::ScopedLock sl (stateLock);
    return jobState;
}

double CThreadedTimeDomainAnalyser::getFedTime() const
{
    return fedTime.load();
}

int CThreadedTimeDomainAnalyser::getDroppedBlockCount() const
{
    return blocks.getDroppedCount();
}

int CThreadedTimeDomainAnalyser::getQueuedBlockCount() const
{
    return blocks.getCount();
}

void CThreadedTimeDomainAnalyser::run()
{
    const ScopedFlushDenormals noDenormals;

    while (! threadShouldExit())
    {
        // Drain everything queued: a command once every chunk queued before it has been taken
        // (or discarded), chunks in between.
        for (;;)
        {
            if (threadShouldExit())
                return;

            // Requests go first, then commands, then chunks. An empty ring also releases a request
            // or command, so a stamp not yet met does not hold it back when nothing is queued.
            if (preparePending.load() && (blocks.getReadCount() >= prepareAfter.load() || blocks.front() == nullptr))
            {
                preparePending.store (false);
                prepareNow (prepareOffset.load());
                continue;
            }

            CTokenQueueGeneric<ECommandToken>::Entry e;
            if (commands.peek (e) && (e.stamp <= blocks.getReadCount() || blocks.front() == nullptr))
            {
                commands.take (e);
                handleCommand (e.token, e.value);
                continue;
            }

            if (blocks.front() == nullptr)
                break;

            processNextBlock();
        }

        workerIdle();

        // Announce the sleep, then look once more: work queued before the announcement is seen
        // here, work queued after it finds the announcement and wakes this thread (wakeWorker,
        // or the notify of a command or request).
        sleeping.store (true);
        if (hasWork() || threadShouldExit())
        {
            sleeping.store (false);
            continue;
        }

        // Sleeps until a notify from a command, a request or wakeWorker.
        wait (-1);
        sleeping.store (false);
    }
}

void CThreadedTimeDomainAnalyser::handleCommand (ECommandToken token, double value)
{
    switch (token)
    {
        case cmdReset:
            resetState();
            break;

        case cmdSetSampleRate:
        {
            const int r = (int) value;
            if (r == currentSampleRate)
                break;
            // The delay buffer is re-rated only when its own rate differs; the hook then sees the
            // new rate.
            if (delayBuffer.getSampleRate() != r)
                delayBuffer.setSampleRate (r);
            currentSampleRate = r;
            sampleRateChanged();
            break;
        }

        case cmdEnable:
        {
            const bool on = value > 0.5;
            {
                const juce::ScopedLock sl (stateLock);
                if (on == enabled)
                    break;
                enabled = on;
            }
            // Turning on starts from fresh state. Turning off only stops later chunks from being
            // processed.
            if (on)
                resetState();
            break;
        }

        case cmdSetDisplayLatency:
            // The analyser's own latency is subtracted and the rest is clamped to 0..0.3 s.
            // Example: 0.1 requested with 0.02 of latency gives 0.08.
            delaySeconds = std::min (0.3, std::max (0.0, value - getLatency()));
            break;

        case cmdPrepareResults:
            prepareNow (value);
            break;

        default:
            break;
    }
}

void CThreadedTimeDomainAnalyser::prepareNow (double timeOffsetSeconds)
{
    {
        const juce::ScopedLock sl (stateLock);
        // A disabled analyser marks the job skipped without calling the hook.
        if (! enabled)
        {
            jobState = jobSkipped;
            return;
        }
        jobState = jobPending;
    }

    // The hook runs outside the state lock, so polling the job state never waits for it.
    prepareResults (timeOffsetSeconds);

    const juce::ScopedLock sl (stateLock);
    jobState = jobDone;
}

void CThreadedTimeDomainAnalyser::processNextBlock()
{
    auto* e = blocks.front();
    if (e == nullptr)
        return;

    // Every chunk enters the delay buffer, enabled or not, keeping its history continuous.
    delayBuffer.push (e->block);
    const int frames = e->block.getNumColumns();
    currentBlockTime = e->time;
    blocks.pop();

    bool process = false;
    {
        const juce::ScopedLock sl (stateLock);
        // alwaysProcess lets a subclass receive chunks while disabled. The hook gets as many
        // frames as the chunk held, read through the delay buffer at delaySeconds.
        process = enabled || alwaysProcess;
    }

    if (process)
        processBlock (delayBuffer.read (frames, delaySeconds, 1.0));
}

} // namespace zanalysis
