/*
 * Runs processSpectrum on its own worker each time it is woken, as setElapsedFrames does, on a
 * copy of the newest spectrum from acceptSpectrum. The input spectrum, its new flag, the time step
 * and the frozen flag share one lock. The worker copies the input into workSpectrum under that
 * lock and processes outside it. Passes with nothing new add their step to the time handed to the
 * next processed pass.
 */
#include "analysis/CFreqDomainAnalyser.h"

#include "analysis/ScopedFlushDenormals.h"

namespace zanalysis
{

CFreqDomainAnalyser::CFreqDomainAnalyser() : juce::Thread ("fdthread") {}

CFreqDomainAnalyser::~CFreqDomainAnalyser()
{
    stopWorker();
}

void CFreqDomainAnalyser::startWorker()
{
    if (! started)
    {
        started = true;
        startThread (juce::Thread::Priority::high);
    }
}

void CFreqDomainAnalyser::stopWorker()
{
    // Never killed: a thread ended by force can leave a lock held or a buffer half written.
    if (started)
        stopThread (-1);
}

void CFreqDomainAnalyser::setEnabled (bool on)
{
    // Only a change acts; switching on also resets the state after enableChanged.
    if (on == enabled.load())
        return;

    enabled.store (on);
    enableChanged (on);
    if (on)
        resetState();
}

void CFreqDomainAnalyser::setSampleRate (int rate)
{
    if (rate == sampleRate.load())
        return;

    sampleRate.store (rate);
    sampleRateChanged();
}

void CFreqDomainAnalyser::reset()
{
    {
        const juce::ScopedLock sl (lock);
        // A zeroed spectrum flagged new, so the next pass processes silence.
        inputSpectrum.fill ({});
        newSpectrum = true;
    }
    resetState();
}

void CFreqDomainAnalyser::setFrozen (bool shouldBeFrozen)
{
    const juce::ScopedLock sl (lock);
    frozen = shouldBeFrozen;
}

bool CFreqDomainAnalyser::isFrozen() const
{
    const juce::ScopedLock sl (lock);
    return frozen;
}

bool CFreqDomainAnalyser::setElapsedFrames (int n)
{
    if (! enabled.load())
        return false;

    {
        const juce::ScopedLock sl (lock);
        const int rate = sampleRate.load();
        // E.g. 1600 frames at 48000 Hz give about 0.033 s; with no rate the step is 0.
        timeStep = rate > 0 ? (double) n / rate : 0.0;
    }
    notify();
    return true;
}

void CFreqDomainAnalyser::acceptSpectrum (const CSpectralBinsComplex& spectrum)
{
    const juce::ScopedLock sl (lock);
    if (! frozen)
    {
        inputSpectrum.copyFrom (spectrum);
        newSpectrum = true;
    }
}

void CFreqDomainAnalyser::run()
{
    const ScopedFlushDenormals noDenormals;

    for (;;)
    {
        wait (-1);
        if (threadShouldExit())
            return;

        // Asked before the input lock is taken: the subclass's settings lock is never held with it.
        const bool otherWork = hasWorkWithoutNewSpectrum();

        double dt;
        {
            const juce::ScopedLock sl (lock);
            // While frozen no time accumulates, so the pass after a thaw does not count the frozen
            // span.
            if (frozen)
                timeStep = skippedTime = 0.0;
            if (! newSpectrum && ! otherWork)
            {
                // E.g. two skipped steps of 1/30 s and then a new spectrum hand processSpectrum
                // 0.1 s.
                skippedTime += timeStep;
                passes.fetch_add (1);
                continue;
            }
            workSpectrum.copyFrom (inputSpectrum);
            newSpectrum = false;
            dt = timeStep + skippedTime;
            skippedTime = 0.0;
        }

        processSpectrum (dt, workSpectrum);
        // passes counts every woken pass, skipped ones too.
        passes.fetch_add (1);
    }
}

} // namespace zanalysis
