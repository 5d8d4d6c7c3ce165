#include "analysis/CLoudnessAnalyser.h"

#include "analysis/AnalysisFeed.h"
#include "analysis/LevelMath.h"

#include <cmath>

namespace zanalysis
{

CLoudnessAnalyser::CLoudnessAnalyser()
    : CThreadedTimeDomainAnalyser (kFeedBlockCapacity, kMaxFeedChunkFrames, kFeedCommandCapacity)
{
    windower.addClient (this, 4);
    windower.addClient (this, 30);
}

CLoudnessAnalyser::~CLoudnessAnalyser()
{
    stopWorker();
}

void CLoudnessAnalyser::setHistoryView (const SHistoryViewSettings& view)
{
    const juce::ScopedLock sl (resultsLock);
    historyView = view;
}

SHistoryViewSettings CLoudnessAnalyser::getHistoryView() const
{
    const juce::ScopedLock sl (resultsLock);
    return historyView;
}

void CLoudnessAnalyser::setLoudnessDistributionView (const SDistributionViewSettings& view)
{
    const juce::ScopedLock sl (resultsLock);
    loudnessDistributionView = view;
}

void CLoudnessAnalyser::setDynamicsDistributionView (const SDistributionViewSettings& view)
{
    const juce::ScopedLock sl (resultsLock);
    dynamicsDistributionView = view;
}

SDistributionViewSettings CLoudnessAnalyser::getLoudnessDistributionView() const
{
    const juce::ScopedLock sl (resultsLock);
    return loudnessDistributionView;
}

SDistributionViewSettings CLoudnessAnalyser::getDynamicsDistributionView() const
{
    const juce::ScopedLock sl (resultsLock);
    return dynamicsDistributionView;
}

void CLoudnessAnalyser::setTraceFlags (bool momentary, bool shortTerm, bool integrated, bool dynamics)
{
    traceMomentary.store (momentary);
    traceShortTerm.store (shortTerm);
    traceIntegrated.store (integrated);
    traceDynamics.store (dynamics);
}

void CLoudnessAnalyser::setDynamicsRangeWindow (double seconds)
{
    if (std::isfinite (seconds) && (int) (30.0 * seconds) >= 1)
        dynamicsRangeWindow.store (seconds);
}

double CLoudnessAnalyser::getHistoryDuration() const
{
    const juce::ScopedLock sl (resultsLock);
    return historyDuration;
}

void CLoudnessAnalyser::copyResults (SLoudnessAnalyserResults& out) const
{
    const juce::ScopedLock sl (resultsLock);
    out.copyFrom (published);
}

void CLoudnessAnalyser::sampleRateChanged()
{
    filter.setSampleRate (getCurrentSampleRate());
    windower.setSampleRate (getCurrentSampleRate());
}

void CLoudnessAnalyser::resetState()
{
    windower.reset();
    filter.resetState();
    live = {};
    blockCounter = 0;
    ownCommands.post (cmdClearAll, 0.0);
}

void CLoudnessAnalyser::runOwnCommand (ECommandToken token)
{
    switch (token)
    {
        case cmdClearAll:
            windower.reset();
            live = {};
            blockCounter = 0;
            {
                const juce::ScopedLock sl (resultsLock);
                historyDuration = 0.0;
                published.clear();
            }
            discardPendingBlocks();
            break;
        case cmdStartIntegration:
            integrating = true;
            discardPendingBlocks();
            break;
        case cmdStopIntegration:
            integrating = false;
            break;
        case cmdClearPeaks:
            discardPendingBlocks();
            break;
        case cmdClearMaxMomentary:
            live.maxMomentary = {};
            break;
        case cmdClearMaxShortTerm:
            live.maxShortTerm = {};
            break;
        default:
            break;
    }
}

void CLoudnessAnalyser::processBlock (const CArrayGeneric<double>& chunk)
{
    CTokenQueueGeneric<ECommandToken>::Entry e;
    while (ownCommands.take (e))
        runOwnCommand (e.token);

    filter.process (chunk);
    windower.push (filter.getOutput());
}

void CLoudnessAnalyser::processLoudnessBlock (const SLoudnessBlock& window, int lengthIn100ms)
{
    if (lengthIn100ms == 4)
    {
        live.momentaryLeft = roundToTenth (lufsFromPower (window.meanSquareLeft));
        live.momentaryRight = roundToTenth (lufsFromPower (window.meanSquareRight));
        live.momentary = roundToTenth (window.loudness);
        if (live.momentary.value > live.maxMomentary.value)
            live.maxMomentary = live.momentary;
        return;
    }

    if (blockCounter % 3 == 0)
        live.shortTerm = roundToTenth (window.loudness);
    if (integrating && window.loudness > live.maxShortTerm.value)
        live.maxShortTerm = roundToTenth (window.loudness);
    ++blockCounter;
}

void CLoudnessAnalyser::prepareResults (double)
{
    // Loudness below -64 LUFS is measured but not shown.
    auto values = live;
    for (auto* v : { &values.integrated, &values.shortTerm, &values.momentary, &values.momentaryLeft, &values.momentaryRight })
        if (! (v->value >= -64.0))
            v->valid = false;

    const juce::ScopedLock sl (resultsLock);
    published.values = values;
    published.dynamicsTarget = dynamicsTarget.load();
    published.valid = true;
}

} // namespace zanalysis
