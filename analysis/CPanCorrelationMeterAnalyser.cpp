#include "analysis/CPanCorrelationMeterAnalyser.h"

#include "analysis/AnalysisFeed.h"

#include <algorithm>

namespace zanalysis
{

CPanCorrelationMeterAnalyser::CPanCorrelationMeterAnalyser()
    : CThreadedTimeDomainAnalyser (kFeedBlockCapacity, kMaxFeedChunkFrames, kFeedCommandCapacity),
      publishedHistory ({ kNoValue, kNoValue }, 2, 2000)
{
}

CPanCorrelationMeterAnalyser::~CPanCorrelationMeterAnalyser()
{
    stopWorker();
}

void CPanCorrelationMeterAnalyser::setTimes (double shortSeconds, double longSeconds)
{
    ownCommands.post (cmdSetShortTime, shortSeconds);
    ownCommands.post (cmdSetLongTime, longSeconds);
}

void CPanCorrelationMeterAnalyser::setHistoryView (const SHistoryViewSettings& view)
{
    const juce::ScopedLock sl (resultsLock);
    historyView = view;
}

SHistoryViewSettings CPanCorrelationMeterAnalyser::getHistoryView() const
{
    const juce::ScopedLock sl (resultsLock);
    return historyView;
}

double CPanCorrelationMeterAnalyser::getHistoryDuration() const
{
    const juce::ScopedLock sl (resultsLock);
    return historyDuration;
}

STimeInterval CPanCorrelationMeterAnalyser::getViewInterval() const
{
    const juce::ScopedLock sl (resultsLock);
    return publishedInterval;
}

void CPanCorrelationMeterAnalyser::copyHistoryView (CArrayGeneric<SValueMinMax>& out) const
{
    const juce::ScopedLock sl (resultsLock);
    out.copyFrom (publishedHistory);
}

SPanCorrelationMeterValues CPanCorrelationMeterAnalyser::getValues() const
{
    const juce::ScopedLock sl (resultsLock);
    return publishedValues;
}

double CPanCorrelationMeterAnalyser::getLatency() const
{
    return 0.5 * shortTime.load();
}

void CPanCorrelationMeterAnalyser::resetState()
{
    ownCommands.post (cmdClearHistory, 0.0);
}

void CPanCorrelationMeterAnalyser::runOwnCommand (ECommandToken token, double value)
{
    switch (token)
    {
        case cmdStop: running = false; break;
        case cmdStart: running = true; break;
        case cmdSetShortTime: shortTime.store (std::max (0.1, value)); discardPendingBlocks(); break;
        case cmdSetLongTime: longTime = std::max (0.1, value); discardPendingBlocks(); break;
        case cmdClearHistory:
        default: break;
    }
}

void CPanCorrelationMeterAnalyser::processBlock (const CArrayGeneric<double>&)
{
    CTokenQueueGeneric<ECommandToken>::Entry e;
    while (ownCommands.take (e))
        runOwnCommand (e.token, e.value);
}

void CPanCorrelationMeterAnalyser::prepareResults (double)
{
    const juce::ScopedLock sl (resultsLock);
    publishedValues = {};
    publishedHistory.setEmpty();
    publishedInterval = {};
}

} // namespace zanalysis
