#pragma once

#include "analysis/CSpectralBinsComplex.h"
#include "analysis/IAnalyser.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace zanalysis
{

// A frequency-domain analyser with its own worker ("fdthread") that works on the newest spectrum
// of the FFT block analyser, once per graph request. Subclasses must call stopWorker() first
// thing in their destructor, so the worker never runs a hook of a half-destroyed object.
class CFreqDomainAnalyser : public IAnalyser, protected juce::Thread
{
public:
    CFreqDomainAnalyser();
    ~CFreqDomainAnalyser() override;

    void setEnabled (bool on) override;
    void setSampleRate (int rate) override;
    void reset() override;

    bool isEnabled() const noexcept { return enabled.load(); }
    int getSampleRate() const noexcept { return sampleRate.load(); }

    // A frozen analyser takes no new spectra and computes with a time step of 0.
    void setFrozen (bool frozen);
    bool isFrozen() const;

    // When enabled: time step := n / sample rate, then wake the worker for one computation
    // (returns whether it woke it).
    bool setElapsedFrames (int n);
    // The worker's passes so far, each a computation or a skipped one.
    int getPassCount() const noexcept { return passes.load(); }

    // Copies the spectrum in, unless frozen.
    void acceptSpectrum (const CSpectralBinsComplex& spectrum);

    void startWorker();
    // Asks the worker to exit and waits until it has, however long the step it is in takes.
    void stopWorker();
    bool isWorkerRunning() const { return isThreadRunning(); }

protected:
    virtual void enableChanged (bool) {}
    virtual void sampleRateChanged() {}
    virtual void resetState() {}
    // Worker thread; the spectrum is the worker's own copy and may be changed.
    virtual void processSpectrum (double timeStepSeconds, CSpectralBinsComplex& spectrum) = 0;
    // Worker thread, holding no lock: whether a request without a new spectrum still has
    // something to compute. When not, the computation is skipped and its time step is added to
    // the next one, so time-based smoothing and release come out the same.
    virtual bool hasWorkWithoutNewSpectrum() { return true; }

private:
    void run() override;

    bool started = false;
    juce::CriticalSection lock; // input spectrum, time step, frozen flag
    CSpectralBinsComplex inputSpectrum;
    CSpectralBinsComplex workSpectrum;
    double timeStep = 0.005;
    double skippedTime = 0.0; // worker only: the time steps of skipped computations
    bool frozen = false;
    bool newSpectrum = true; // the input spectrum changed since the worker last took it
    std::atomic<bool> enabled { false };
    std::atomic<int> sampleRate { 0 };
    std::atomic<int> passes { 0 };
};

} // namespace zanalysis
