#include "analysis/CFFTBlock2ChannelAnalyser.h"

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

CFFTBlock2ChannelAnalyser::CFFTBlock2ChannelAnalyser() : juce::Thread ("fdthread")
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
    const juce::ScopedLock sl (lock);
    pending.updateRate = transformsPerSecond;
    pending.transformCount = 0;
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

        if (inputBuffer.getSampleRate() != rate)
        {
            inputBuffer.setLength (inputBufferSeconds (rate));
            inputBuffer.setSampleRate (rate);
        }
    }
    settingsChanged();
}

void CFFTBlock2ChannelAnalyser::resetState()
{
    {
        const juce::ScopedLock sl (lock);
        rebuildBuffersPending = true;
        inputBuffer.clear();
        pending.elapsed = 0.0;
        pending.transformCount = 0;
        lastTransformTime = 0.0;
        ++resetCount;
    }
    settingsChanged();
}

void CFFTBlock2ChannelAnalyser::processBlock (const CArrayGeneric<double>& chunk)
{
    if (chunk.getNumRows() != 2)
        return;

    bool due = false;
    {
        const juce::ScopedLock sl (lock);

        if (rate <= 0)
            return;

        inputBuffer.push (chunk);
        pending.elapsed += chunk.getNumColumns() / (double) rate;
        due = pending.elapsed > lastTransformTime + 1.0 / pending.updateRate;
    }

    if (due)
        notify();
}

void CFFTBlock2ChannelAnalyser::run()
{
    while (! threadShouldExit())
    {
        wait (-1);

        if (threadShouldExit())
            return;

        if (! isEnabled())
        {
            double elapsed;
            {
                const juce::ScopedLock sl (lock);
                elapsed = pending.elapsed;

                if (! (elapsed > lastTransformTime + 1.0 / pending.updateRate))
                    continue;

                // Restart the period, so a disabled analyser is woken at its update rate
                // rather than by every chunk.
                lastTransformTime = elapsed;
            }

            for (int i = 0; i < numClients.load(); ++i)
                clients[(size_t) i]->resetFFTResults();

            continue;
        }

        transformIfDue();
    }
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

void CFFTBlock2ChannelAnalyser::transformIfDue()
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
    double elapsed, last;
    int resetsBefore;
    {
        const juce::ScopedLock sl (lock);
        fs = rate;
        elapsed = pending.elapsed;
        last = lastTransformTime;
        resetsBefore = resetCount;

        // Wake-ups that came while the previous transform ran collapse into one, which may
        // arrive before a full period of new input: wait for the next one then.
        if (fs <= 0 || ! (elapsed > last + 1.0 / pending.updateRate))
            return;

        frame.copyFrom (inputBuffer.readNewest (n, n));
        currentFrameSize = n;
    }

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
        clients[(size_t) i]->processFFTBlock (elapsed - last, spectrum);

    const juce::ScopedLock sl (lock);

    // A reset while the frame was transformed restarted the time counting; keep its zero.
    if (resetCount == resetsBefore)
        lastTransformTime = elapsed;

    ++pending.transformCount;
}

} // namespace zanalysis
