#pragma once

#include "analysis/CDelayBuffer.h"
#include "analysis/IAnalyser.h"

#include <atomic>

namespace zanalysis
{

// An analyser that runs synchronously inside the audio feed, on a delayed copy of the stream.
class CTimeDomainAnalyser : public IAnalyser
{
public:
    CTimeDomainAnalyser();
    ~CTimeDomainAnalyser() override = default;

    void setEnabled (bool on) override;
    void setSampleRate (int rate) override;
    void reset() override;

    bool isEnabled() const noexcept { return enabled.load(); }
    int getSampleRate() const noexcept { return sampleRate; }
    double getDelay() const noexcept { return delaySeconds.load(); }

    // delay := min (0.3, max (0, latency - getLatency())); returns it. The latency is kept, so
    // an analyser whose own latency changes can recompute its delay (refreshDelay).
    double setDisplayLatency (double latencySeconds);

    // The feed's step (audio thread): push the chunk into the delay line and, when enabled or
    // always processing, process the delayed block of the same length.
    void feed (const CArrayGeneric<double>& chunk);

protected:
    virtual void enableChanged (bool) {}
    virtual void sampleRateChanged() {}
    virtual void resetState() {}
    virtual double getLatency() const { return 0.0; }
    virtual void processBlock (const CArrayGeneric<double>& block) = 0;

    // Recomputes the delay from the display latency last given, with the current getLatency().
    double refreshDelay();

    bool alwaysProcess = true;

private:
    std::atomic<bool> enabled { false };
    std::atomic<double> displayLatency { 0.0 };
    int sampleRate = 0;
    std::atomic<double> delaySeconds { 0.0 };
    CDelayBuffer delayBuffer;
};

} // namespace zanalysis
