#pragma once

#include "analysis/CKWeightingFilter.h"
#include "analysis/CLoudnessBlockWindower.h"
#include "analysis/CThreadedTimeDomainAnalyser.h"
#include "analysis/CTokenQueueGeneric.h"
#include "analysis/ILoudnessBlockProcessor.h"
#include "analysis/SLoudnessAnalyserResults.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace zanalysis
{

// The loudness meter of one stream, on its own worker: momentary, short-term and integrated
// loudness, loudness range, true peak, PLR and PSR, their histories and distributions.
//
// Stand-in: it measures momentary (also per channel) and short-term loudness and publishes them
// with the full record; integration, range, peaks, histories and distributions are not measured
// yet, and their commands and settings are only stored. The full analyser replaces this file and
// keeps the operations.
class CLoudnessAnalyser : public ILoudnessBlockProcessor, public CThreadedTimeDomainAnalyser
{
public:
    enum ECommandToken
    {
        cmdClearAll = 0,
        cmdStartIntegration = 1,
        cmdStopIntegration = 2,
        cmdClearPeaks = 3,
        cmdClearMaxMomentary = 4,
        cmdClearMaxShortTerm = 5
    };

    CLoudnessAnalyser();
    ~CLoudnessAnalyser() override;

    // Posted to the own command ring; they run at the worker's next chunk.
    void clearAll() { ownCommands.post (cmdClearAll, 0.0); }
    void startIntegration() { ownCommands.post (cmdStartIntegration, 0.0); }
    void stopIntegration() { ownCommands.post (cmdStopIntegration, 0.0); }
    void clearPeaks() { ownCommands.post (cmdClearPeaks, 0.0); }
    void clearMaxMomentary() { ownCommands.post (cmdClearMaxMomentary, 0.0); }
    void clearMaxShortTerm() { ownCommands.post (cmdClearMaxShortTerm, 0.0); }

    void setHistoryView (const SHistoryViewSettings& view);
    SHistoryViewSettings getHistoryView() const;
    void setLoudnessDistributionView (const SDistributionViewSettings& view);
    void setDynamicsDistributionView (const SDistributionViewSettings& view);
    SDistributionViewSettings getLoudnessDistributionView() const;
    SDistributionViewSettings getDynamicsDistributionView() const;

    // Read by the worker without a lock.
    void setTraceFlags (bool momentary, bool shortTerm, bool integrated, bool dynamics);
    void setDynamicsTarget (double decibels) { dynamicsTarget.store (decibels); }
    double getDynamicsTarget() const noexcept { return dynamicsTarget.load(); }
    // A window shorter than one value (1/30 s) is refused.
    void setDynamicsRangeWindow (double seconds);
    double getDynamicsRangeWindow() const noexcept { return dynamicsRangeWindow.load(); }

    double getHistoryDuration() const;
    void copyResults (SLoudnessAnalyserResults& out) const;

    void processLoudnessBlock (const SLoudnessBlock& window, int lengthIn100ms) override;

protected:
    void sampleRateChanged() override;
    void resetState() override;
    void prepareResults (double timeOffsetSeconds) override;
    double getLatency() const override { return 0.2; }
    void processBlock (const CArrayGeneric<double>& chunk) override;

private:
    void runOwnCommand (ECommandToken token);

    CTokenQueueGeneric<ECommandToken> ownCommands { 128 };

    mutable juce::CriticalSection resultsLock; // view settings, history duration, published record
    SHistoryViewSettings historyView;
    SDistributionViewSettings loudnessDistributionView, dynamicsDistributionView;
    double historyDuration = 0.0;
    SLoudnessAnalyserResults published;

    // Worker only.
    CKWeightingFilter filter;
    CLoudnessBlockWindower windower;
    SLoudnessMeterValues live;
    bool integrating = false;
    int blockCounter = 0;

    std::atomic<bool> traceMomentary { true }, traceShortTerm { true }, traceIntegrated { true }, traceDynamics { true };
    std::atomic<double> dynamicsTarget { 10.0 };
    std::atomic<double> dynamicsRangeWindow { 10.0 };
};

} // namespace zanalysis
