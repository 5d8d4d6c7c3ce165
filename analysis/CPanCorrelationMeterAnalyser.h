#pragma once

#include "analysis/CArrayGeneric.h"
#include "analysis/CThreadedTimeDomainAnalyser.h"
#include "analysis/CTokenQueueGeneric.h"
#include "analysis/GraphRecords.h"
#include "analysis/SPanCorrelationMeterValues.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace zanalysis
{

// The broadband stereo meter of one stream, on its own worker: correlation and pan, each as a
// short average and a range over a longer window, and a correlation history.
//
// Stand-in: it keeps its commands and settings and publishes the empty values and an empty
// history. The full analyser replaces this file and keeps the operations.
class CPanCorrelationMeterAnalyser : public CThreadedTimeDomainAnalyser
{
public:
    enum ECommandToken
    {
        cmdClearHistory = 0,
        cmdStop = 1,
        cmdStart = 2,
        cmdSetShortTime = 3,
        cmdSetLongTime = 4
    };

    CPanCorrelationMeterAnalyser();
    ~CPanCorrelationMeterAnalyser() override;

    // Posted to the own command ring; they run at the worker's next chunk.
    void clearHistory() { ownCommands.post (cmdClearHistory, 0.0); }
    void stop() { ownCommands.post (cmdStop, 0.0); }
    void start() { ownCommands.post (cmdStart, 0.0); }
    void setTimes (double shortSeconds, double longSeconds);

    void setHistoryView (const SHistoryViewSettings& view);
    SHistoryViewSettings getHistoryView() const;
    double getHistoryDuration() const;
    STimeInterval getViewInterval() const;
    void copyHistoryView (CArrayGeneric<SValueMinMax>& out) const;
    SPanCorrelationMeterValues getValues() const;

protected:
    void processBlock (const CArrayGeneric<double>& chunk) override;
    void resetState() override;
    void prepareResults (double timeOffsetSeconds) override;
    double getLatency() const override;

private:
    void runOwnCommand (ECommandToken token, double value);

    CTokenQueueGeneric<ECommandToken> ownCommands { 128 };

    mutable juce::CriticalSection resultsLock; // view settings and everything published
    SHistoryViewSettings historyView;
    double historyDuration = 0.0;
    STimeInterval publishedInterval;
    CArrayGeneric<SValueMinMax> publishedHistory;
    SPanCorrelationMeterValues publishedValues;

    // Worker only, apart from the short time that getLatency reads.
    std::atomic<double> shortTime { 0.2 };
    double longTime = 4.0;
    bool running = false;
};

} // namespace zanalysis
