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
    delayBuffer.setLength (0.3);
}

CThreadedTimeDomainAnalyser::~CThreadedTimeDomainAnalyser()
{
    stopWorker();
}

void CThreadedTimeDomainAnalyser::startWorker()
{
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
    commands.post (token, value);
    notify();
}

void CThreadedTimeDomainAnalyser::setEnabled (bool on) { postCommand (cmdEnable, on ? 1.0 : 0.0); }
void CThreadedTimeDomainAnalyser::reset() { postCommand (cmdReset, 0.0); }
void CThreadedTimeDomainAnalyser::setDisplayLatency (double latencySeconds) { postCommand (cmdSetDisplayLatency, latencySeconds); }

void CThreadedTimeDomainAnalyser::setSampleRate (int rate)
{
    feedSampleRate.store ((double) rate);
    postCommand (cmdSetSampleRate, (double) rate);
}

void CThreadedTimeDomainAnalyser::requestResults (double timeOffsetSeconds)
{
    {
        const juce::ScopedLock sl (stateLock);
        if (jobState == jobPending)
            return;
        jobState = jobPending;
    }
    prepareOffset.store (timeOffsetSeconds);
    preparePending.store (true);
    notify();
}

void CThreadedTimeDomainAnalyser::pushBlock (const CArrayGeneric<double>& chunk, bool wake)
{
    {
        const juce::ScopedLock sl (stateLock);
        const double rate = feedSampleRate.load();
        if (rate > 0.0)
            fedTime += chunk.getNumColumns() / rate;
        blocks.push (chunk, fedTime);
    }
    commands.post (cmdNextBlock, 0.0);
    if (wake)
        notify();
}

void CThreadedTimeDomainAnalyser::discardPendingBlocks()
{
    const juce::ScopedLock sl (stateLock);
    blocks.clear();
}

bool CThreadedTimeDomainAnalyser::discardBlocksFedBy (double time)
{
    const juce::ScopedLock sl (stateLock);
    while (blocks.getCount() > 0 && blocks.peekTime() <= time)
        blocks.take();
    return currentBlockTime <= time;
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
    const juce::ScopedLock sl (stateLock);
    return fedTime;
}

int CThreadedTimeDomainAnalyser::getDroppedBlockCount() const
{
    const juce::ScopedLock sl (stateLock);
    return blocks.getDroppedCount();
}

int CThreadedTimeDomainAnalyser::getQueuedBlockCount() const
{
    const juce::ScopedLock sl (stateLock);
    return blocks.getCount();
}

void CThreadedTimeDomainAnalyser::run()
{
    const ScopedFlushDenormals noDenormals;

    while (! threadShouldExit())
    {
        wait (-1);

        // Drain everything queued; wake-ups that came meanwhile collapse into this pass.
        for (;;)
        {
            if (threadShouldExit())
                return;

            if (preparePending.exchange (false))
            {
                prepareNow (prepareOffset.load());
                continue;
            }

            CTokenQueueGeneric<ECommandToken>::Entry e;
            if (! commands.take (e))
                break;

            handleCommand (e.token, e.value);
        }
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
            if (on)
                resetState();
            break;
        }

        case cmdSetDisplayLatency:
            delaySeconds = std::min (0.3, std::max (0.0, value - getLatency()));
            break;

        case cmdPrepareResults:
            prepareNow (value);
            break;

        case cmdNextBlock:
            processNextBlock();
            break;

        default:
            break;
    }
}

void CThreadedTimeDomainAnalyser::prepareNow (double timeOffsetSeconds)
{
    {
        const juce::ScopedLock sl (stateLock);
        if (! enabled)
        {
            jobState = jobSkipped;
            return;
        }
        jobState = jobPending;
    }

    prepareResults (timeOffsetSeconds);

    const juce::ScopedLock sl (stateLock);
    jobState = jobDone;
}

void CThreadedTimeDomainAnalyser::processNextBlock()
{
    int frames = 0;
    bool taken = false, process = false;
    {
        const juce::ScopedLock sl (stateLock);
        if (blocks.getCount() > 0)
        {
            auto& e = blocks.take();
            delayBuffer.push (e.block);
            frames = e.block.getNumColumns();
            currentBlockTime = e.time;
            taken = true;
        }
        process = enabled || alwaysProcess;
    }

    if (taken && process)
        processBlock (delayBuffer.read (frames, delaySeconds, 1.0));
}

} // namespace zanalysis
