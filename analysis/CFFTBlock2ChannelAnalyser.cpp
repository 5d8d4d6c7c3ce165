#include "analysis/CFFTBlock2ChannelAnalyser.h"

#include "analysis/AnalysisFeed.h"
#include "analysis/FFTWindow.h"

#include <algorithm>

namespace zanalysis
{

namespace
{
// Longest frame fixed sizing can ask for; rate-scaled frames always fit in 0.4 s.
constexpr int maxFixedFrameLength = 16384;

// Long enough for 0.4 s and for the longest fixed frame at any rate.
double inputBufferSeconds (int sampleRate)
{
    return sampleRate > 0 ? std::max (0.4, (maxFixedFrameLength + 1.0) / sampleRate) : 0.4;
}
} // namespace

CFFTBlock2ChannelAnalyser::CFFTBlock2ChannelAnalyser()
    : juce::Thread ("fdthread"), chunks (kFeedBlockCapacity, 2, kMaxFeedChunkFrames)
{
    inputBuffer.setLength (0.4);
    CFFTBlock2ChannelAnalyser::resetState();
}

CFFTBlock2ChannelAnalyser::~CFFTBlock2ChannelAnalyser()
{
    stopWorker();
}

void CFFTBlock2ChannelAnalyser::startWorker()
{
    if (! started)
    {
        started = true;
        startThread (juce::Thread::Priority::high);
    }
}

void CFFTBlock2ChannelAnalyser::stopWorker()
{
    // Never killed: a thread ended by force can leave the lock held.
    if (started)
        stopThread (-1);
}

int CFFTBlock2ChannelAnalyser::frameSizeFor (int sizingMode, int fixedSizeIndex, int sizeIndex, int sampleRate) noexcept
{
    if (sizingMode != 1)
        return fixedSizeIndex >= 1 && fixedSizeIndex <= 5 ? 1024 << (fixedSizeIndex - 1) : 512;

    if (sizeIndex < 0 || sizeIndex > 5)
        return 512;

    // Smallest 64 * 2^k with 2N / fs >= 0.0125 * 2^index, in integers: 160 N >= fs * 2^index.
    const long long needed = (long long) std::max (0, sampleRate) << sizeIndex;
    int n = 64;

    while (n < maxFrameLength && 160LL * n < needed)
        n *= 2;

    return n;
}

int CFFTBlock2ChannelAnalyser::selectedFrameSize() const
{
    const juce::ScopedLock sl (lock);
    return frameSizeFor (pending.sizingMode, pending.fixedSizeIndex, pending.sizeIndex, rate);
}

double CFFTBlock2ChannelAnalyser::getLatency() const
{
    // The frame the settings now select, so a delay computed right after a change of size
    // already uses the new frame.
    const juce::ScopedLock sl (lock);
    return rate > 0 ? selectedFrameSize() / (double) rate * 0.5 : 0.0;
}

int CFFTBlock2ChannelAnalyser::getFrameSize() const
{
    const juce::ScopedLock sl (lock);
    return currentFrameSize;
}

int CFFTBlock2ChannelAnalyser::getTransformCount() const
{
    const juce::ScopedLock sl (lock);
    return pending.transformCount;
}

void CFFTBlock2ChannelAnalyser::setFFTSize (int index)
{
    {
        const juce::ScopedLock sl (lock);
        pending.sizeIndex = index;
        pending.sizingMode = 1;
    }
    settingsChanged();
}

void CFFTBlock2ChannelAnalyser::setFixedFFTSize (int index)
{
    {
        const juce::ScopedLock sl (lock);
        pending.fixedSizeIndex = index;
        pending.sizingMode = 0;
    }
    settingsChanged();
}

void CFFTBlock2ChannelAnalyser::setWindowType (int type)
{
    {
        const juce::ScopedLock sl (lock);
        pending.windowType = type;
    }
    settingsChanged();
}

void CFFTBlock2ChannelAnalyser::setUpdateRate (double transformsPerSecond)
{
    {
        const juce::ScopedLock sl (lock);
        pending.updateRate = transformsPerSecond;
        pending.transformCount = 0;
    }
    updatePeriod.store (1.0 / transformsPerSecond);
}

void CFFTBlock2ChannelAnalyser::addClient (IFFTBlockProcessor* client)
{
    const juce::ScopedLock sl (lock);
    const int n = numClients.load();
    jassert (n < maxClients);

    if (client != nullptr && n < maxClients)
    {
        clients[(size_t) n] = client;
        numClients.store (n + 1); // publishes the pointer to the worker
    }
}

void CFFTBlock2ChannelAnalyser::settingsChanged()
{
    {
        const juce::ScopedLock sl (lock);
        setUpPending = true;
    }

    // From the display latency the engine last gave, never from the delay already in force.
    refreshDelay();
}

void CFFTBlock2ChannelAnalyser::sampleRateChanged()
{
    {
        const juce::ScopedLock sl (lock);
        rate = getSampleRate();
    }
    // The worker resizes its input buffer when it next takes chunks.
    feedRate.store (getSampleRate());
    settingsChanged();
}

void CFFTBlock2ChannelAnalyser::resetState()
{
    {
        const juce::ScopedLock sl (lock);
        rebuildBuffersPending = true;
        pending.transformCount = 0;
        // Chunks fed by now belong to the time before the reset; the worker drops them.
        resetTime = fedTime.load();
    }
    resetRequests.fetch_add (1);
    settingsChanged();
    notify();
}

int CFFTBlock2ChannelAnalyser::requestTransformNow()
{
    const int ticket = transformRequests.fetch_add (1) + 1;
    notify();
    return ticket;
}

bool CFFTBlock2ChannelAnalyser::isDue (double time) const noexcept
{
    return ! resting.load() && time > lastTransformTime.load() + updatePeriod.load();
}

void CFFTBlock2ChannelAnalyser::processBlock (const CArrayGeneric<double>& chunk)
{
    if (chunk.getNumRows() != 2)
        return;

    const int fs = feedRate.load (std::memory_order_relaxed);
    if (fs <= 0)
        return;

    const double t = fedTime.load (std::memory_order_relaxed) + chunk.getNumColumns() / (double) fs;
    chunks.push (chunk, t);
    fedTime.store (t);

    // The ring is emptied long before it fills, whether or not a transform falls due.
    if (isDue (t) || chunks.getCount() >= chunks.getCapacity() / 2)
        wakeWorker();
}

void CFFTBlock2ChannelAnalyser::wakeWorker() noexcept
{
    // As in the threaded time-domain analysers: the worker announces its sleep and then looks for
    // work once more (all sequentially consistent, as are the ring's count and the fed time), so
    // either it sees what was fed before this call or this call sees the announcement.
    if (sleeping.load() && sleeping.exchange (false))
    {
        feedWakes.fetch_add (1, std::memory_order_relaxed);
        notify();
    }
}

bool CFFTBlock2ChannelAnalyser::hasWork() const noexcept
{
    return resetRequests.load() != appliedResets || transformRequests.load() != servedRequests.load()
           || chunks.getCount() >= chunks.getCapacity() / 2 || isDue (fedTime.load());
}

void CFFTBlock2ChannelAnalyser::run()
{
    while (! threadShouldExit())
    {
        applyReset();
        takeQueuedChunks();

        const int requests = transformRequests.load();
        if (requests != servedRequests.load())
        {
            serve();
            servedRequests.store (requests);
            continue;
        }

        if (isDue (takenTime))
        {
            serve();
            continue;
        }

        workerIdle();

        sleeping.store (true);
        if (hasWork() || threadShouldExit())
        {
            sleeping.store (false);
            continue;
        }

        wait (-1);
        sleeping.store (false);
    }
}

void CFFTBlock2ChannelAnalyser::applyReset()
{
    const int requests = resetRequests.load();
    if (requests == appliedResets)
        return;

    appliedResets = requests;
    double time;
    {
        const juce::ScopedLock sl (lock);
        time = resetTime;
    }

    // The next frame is padded with silence at its start, and the first transform falls due one
    // period after the reset.
    inputBuffer.clear();
    lastTransformTime.store (time);
    takenTime = std::max (takenTime, time);
    while (auto* e = chunks.front())
    {
        if (e->time > time)
            break;
        chunks.pop();
    }
}

void CFFTBlock2ChannelAnalyser::takeQueuedChunks()
{
    const int fs = feedRate.load();
    if (fs > 0 && inputBuffer.getSampleRate() != fs)
    {
        inputBuffer.setLength (inputBufferSeconds (fs));
        inputBuffer.setSampleRate (fs);
    }

    // Chunks of a reset asked for since applyReset are cleared out when it is applied.
    while (auto* e = chunks.front())
    {
        inputBuffer.push (e->block);
        takenTime = e->time;
        chunks.pop();
    }
}

void CFFTBlock2ChannelAnalyser::serve()
{
    if (! isEnabled())
    {
        // Restart the period, so a disabled analyser is woken at its update rate rather than by
        // every chunk.
        lastTransformTime.store (takenTime);
        for (int i = 0; i < numClients.load(); ++i)
            clients[(size_t) i]->resetFFTResults();
        return;
    }

    // A request that finds no input since the last transform has its spectrum already.
    if (takenTime > lastTransformTime.load() || frameSize == 0)
        transform();
}

void CFFTBlock2ChannelAnalyser::rebuildBuffers()
{
    plan.setLength (512);
    spectrum.setBins (16385, 44100, 1.0);
    spectrum.resetToDefault();
    frameSize = 0;
}

void CFFTBlock2ChannelAnalyser::rebuildSetUp()
{
    int fs;
    {
        const juce::ScopedLock sl (lock);
        active = pending;
        fs = rate;
        setUpPending = false;
    }

    frameSize = frameSizeFor (active.sizingMode, active.fixedSizeIndex, active.sizeIndex, fs);
    noiseBandwidth = fillFFTWindow (active.windowType, window[0], frameSize);
    plan.setLength (frameSize);
}

void CFFTBlock2ChannelAnalyser::transform()
{
    bool buffers, setUp;
    {
        const juce::ScopedLock sl (lock);
        buffers = rebuildBuffersPending;
        rebuildBuffersPending = false;
        setUp = setUpPending;
    }

    if (buffers)
        rebuildBuffers();

    if (setUp || frameSize == 0)
        rebuildSetUp();

    const int n = frameSize;
    int fs;
    {
        const juce::ScopedLock sl (lock);
        fs = rate;
        currentFrameSize = n;
    }

    if (fs <= 0)
        return;

    const double time = takenTime;
    const double last = lastTransformTime.load();
    frame.copyFrom (inputBuffer.readNewest (n, n));

    spectrum.setBins (n / 2 + 1, fs, noiseBandwidth);
    const double scale = 1.0 / n;
    const double* w = window[0];
    double* x = workRow[0];

    for (int channel = 0; channel < 2; ++channel)
    {
        const double* samples = frame[channel];

        for (int i = 0; i < n; ++i)
            x[i] = samples[i] * w[i];

        if (threadShouldExit())
            return;

        plan.forward (x);

        if (threadShouldExit())
            return;

        // Packed layout: x[0] bin 0, (x[2k-1], x[2k]) bin k, x[n-1] bin n/2.
        SComplex* bins = spectrum[channel];
        bins[0] = { x[0] * scale, 0.0 };

        for (int k = 1; k < n / 2; ++k)
            bins[k] = { x[2 * k - 1] * scale, x[2 * k] * scale };

        bins[n / 2] = { x[n - 1] * scale, 0.0 };
    }

    if (threadShouldExit())
        return;

    for (int i = 0; i < numClients.load(); ++i)
        clients[(size_t) i]->processFFTBlock (time - last, spectrum);

    lastTransformTime.store (time);

    const juce::ScopedLock sl (lock);
    ++pending.transformCount;
}

} // namespace zanalysis
