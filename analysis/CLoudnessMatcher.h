#pragma once

#include "analysis/CIntegratedLoudnessGate.h"
#include "analysis/CKWeightingFilter.h"
#include "analysis/CLoudnessBlockWindower.h"
#include "analysis/CTimeDomainAnalyser.h"
#include "analysis/ILoudnessMatchingMeasurementListener.h"

#include <atomic>

namespace zanalysis
{

class IAnalysisStream;

// One stream's loudness-match measurement, on the audio thread: K-weighting, 400 ms windows
// every 100 ms, gated integration. After `finish` and once the measured time exceeds the minimum
// duration, the result (rounded to 0.1) goes to the listener at the next chunk.
class CLoudnessMatcher : public ILoudnessBlockProcessor, public CTimeDomainAnalyser
{
public:
    explicit CLoudnessMatcher (IAnalysisStream* owner = nullptr);

    // Any thread; the audio thread reads them atomically.
    void setListener (ILoudnessMatchingMeasurementListener* listener);
    void setMinimumDuration (double seconds);
    double getMinimumDuration() const noexcept { return minimumDuration.load(); }

    // Audio thread, between two feeds.
    void start();
    void finish();

    // Any thread: ends a measurement at once and tells the listener on the calling thread.
    void cancel();

    bool isMeasuring() const noexcept { return measuring.load(); }
    double getMeasuredTime() const noexcept;
    const SValueValid& getCurrentResult() const noexcept { return currentResult; }
    const SLoudnessBlock& getLastWindow() const noexcept { return lastWindow; }

    void processLoudnessBlock (const SLoudnessBlock& window, int lengthIn100ms) override;

protected:
    void sampleRateChanged() override;
    void resetState() override;
    double getLatency() const override { return 0.0; }
    void processBlock (const CArrayGeneric<double>& chunk) override;

private:
    SLoudnessBlock lastWindow;
    SValueValid currentResult;
    std::atomic<bool> measuring { false };
    std::atomic<double> minimumDuration { 4.0 };
    bool finishRequested = false;
    long long measuredFrames = 0; // counted whole, so "more than the minimum" is exact
    std::atomic<ILoudnessMatchingMeasurementListener*> listener { nullptr };
    IAnalysisStream* const owner;
    CKWeightingFilter filter;
    CLoudnessBlockWindower windower;
    CIntegratedLoudnessGate gate;
};

} // namespace zanalysis
