#pragma once

#include "analysis/CDynamicsMeter.h"
#include "analysis/CIntegratedLoudnessGate.h"
#include "analysis/CKWeightingFilter.h"
#include "analysis/CLoudnessBlockWindower.h"
#include "analysis/CLoudnessRangeMeter.h"
#include "analysis/CLoudnessSamplePeakAnalyser.h"
#include "analysis/CLoudnessTruePeakAnalyser.h"
#include "analysis/CStatisticalHistogram.h"
#include "analysis/CThreadedTimeDomainAnalyser.h"
#include "analysis/CTokenQueueGeneric.h"
#include "analysis/CValueHistory.h"
#include "analysis/ILoudnessBlockProcessor.h"
#include "analysis/SLoudnessAnalyserResults.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace zanalysis
{

// The loudness meter of one stream, on its own worker: momentary (also per channel), short-term
// and integrated loudness, loudness range, true peak, peak-to-loudness ratio and the dynamics
// meter, with their histories and distributions. Results are prepared on request and copied out
// under the results lock.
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

    // Posted to the own command ring (a full ring drops them) without waking the worker; they
    // run at the start of its next chunk. Each carries the feed time it was given at: clear all,
    // start integration and clear peaks drop the audio fed before them that the worker has not
    // taken yet, never audio fed after them.
    void clearAll() { postOwn (cmdClearAll); }
    void startIntegration() { postOwn (cmdStartIntegration); }
    void stopIntegration() { postOwn (cmdStopIntegration); }
    void clearPeaks() { postOwn (cmdClearPeaks); }
    void clearMaxMomentary() { postOwn (cmdClearMaxMomentary); }
    void clearMaxShortTerm() { postOwn (cmdClearMaxShortTerm); }

    // Under the results lock.
    void setHistoryView (const SHistoryViewSettings& view);
    SHistoryViewSettings getHistoryView() const;
    void setLoudnessDistributionView (const SDistributionViewSettings& view);
    void setDynamicsDistributionView (const SDistributionViewSettings& view);
    SDistributionViewSettings getLoudnessDistributionView() const;
    SDistributionViewSettings getDynamicsDistributionView() const;

    // Any thread, no lock.
    void setTraceFlags (bool momentary, bool shortTerm, bool integrated, bool dynamics);
    void setDynamicsTarget (double decibels) { dynamics.setTarget (decibels); }
    double getDynamicsTarget() const noexcept { return dynamics.getTarget(); }
    // Reaches the worker at its next PSR value; a window shorter than one value or longer than
    // 15 s is refused.
    void setDynamicsRangeWindow (double seconds);
    double getDynamicsRangeWindow() const noexcept { return dynamicsRangeWindow.load(); }

    // Seconds of momentary history since the last clear all.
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
    void postOwn (ECommandToken token);
    // Returns true when the chunk in hand was fed before the command and is to be dropped.
    bool runOwnCommand (ECommandToken token, double fedAt);
    void processMomentaryWindow (const SLoudnessBlock& w);
    void processShortTermWindow (const SLoudnessBlock& w);
    void updatePeakValues();
    void applyPublicationRules();
    // The interval of the next history view (it also becomes the published one) and its points.
    STimeInterval nextViewInterval (double now, int& points);
    STimeInterval viewIntervalFor (const SHistoryViewSettings& view, double now) const;
    void buildHistoryView (CValueHistory& history, CArrayGeneric<SValueMinMax>& out, double timeOffset);

    // 1
    CTokenQueueGeneric<ECommandToken> ownCommands { 128 };

    // 2, 3: under the results lock
    mutable juce::CriticalSection resultsLock;
    SHistoryViewSettings historyView;
    SDistributionViewSettings loudnessDistributionView, dynamicsDistributionView;
    double historyDuration = 0.0;
    SLoudnessAnalyserResults published;

    // 4-21: worker only, apart from the atomics
    CKWeightingFilter filter;
    CLoudnessBlockWindower windower;
    CIntegratedLoudnessGate gate;
    CLoudnessRangeMeter rangeMeter;
    CLoudnessTruePeakAnalyser truePeak;
    CLoudnessSamplePeakAnalyser samplePeak;
    SLoudnessBlock lastMomentaryWindow;
    SLoudnessMeterValues live;
    std::atomic<bool> traceMomentary { true }, traceShortTerm { true }, traceIntegrated { true }, traceDynamics { true };
    CValueHistory momentaryHistory { 30.0, 3, { kNoValue, kNoValue } };
    CValueHistory shortTermHistory { 30.0, 3, { kNoValue, kNoValue } };
    CValueHistory integratedHistory { 30.0, 3, { kNoValue, kNoValue } };
    CDynamicsMeter dynamics;
    CStatisticalHistogram loudnessDistribution { { -70.0, 0.0 }, 0.05 };
    bool historiesRunning = false;
    int blockCounter = 0;
    int historyCounter = 0;
    static constexpr double historyInputRate = 30.0;
    static constexpr int historyStartCount = (int) (historyInputRate * 0.4); // 400 ms of windows
    STimeInterval viewInterval;
    CArrayGeneric<SValueMinMax> momentaryView { { kNoValue, kNoValue }, 1, 10 };
    CArrayGeneric<SValueMinMax> shortTermView { { kNoValue, kNoValue }, 1, 10 };
    CArrayGeneric<SValueMinMax> integratedView { { kNoValue, kNoValue }, 1, 10 };
    CArrayGeneric<SValueMinMax> dynamicsView { { kNoValue, kNoValue }, 1, 10 };
    CArrayGeneric<double> loudnessCurve { 0.0, 1, 10 };
    CArrayGeneric<double> dynamicsCurve { 0.0, 1, 10 };
    double storedOffset = 0.0;

    std::atomic<double> dynamicsRangeWindow { 10.0 };
};

} // namespace zanalysis
