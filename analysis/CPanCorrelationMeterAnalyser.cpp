/*
 * Measures stereo correlation and balance on the worker: processBlock first runs the commands
 * posted from other threads, then the splitter cuts each chunk into 10 ms blocks and calls
 * processMeterBlock for each. Per-block statistics go into a ring that holds the longest window.
 * Every third block the short-window means and long-window percentile ranges are refreshed, and
 * while running each block appends the short mean correlation to the history. prepareResults
 * builds the history view on the worker and copies it, with the live values, under resultsLock,
 * the same lock the getters take.
 */
#include "analysis/CPanCorrelationMeterAnalyser.h"

#include "analysis/AnalysisFeed.h"

#include <algorithm>
#include <cmath>

namespace zanalysis
{

namespace
{
// Below these a block counts as silent: no correlation, and pan measured against the floor.
constexpr double silentMeanSquare = 1.0e-15;
constexpr double rmsFloor = 0.0001;
} // namespace

CPanCorrelationMeterAnalyser::CPanCorrelationMeterAnalyser()
    : CThreadedTimeDomainAnalyser (kFeedBlockCapacity, kMaxFeedChunkFrames, kFeedCommandCapacity)
{
    ring.setSize (1, ringBlocks);
    splitter.addClient (&blockClient);
}

CPanCorrelationMeterAnalyser::~CPanCorrelationMeterAnalyser()
{
    stopWorker();
}

void CPanCorrelationMeterAnalyser::setTimes (double shortSeconds, double longSeconds)
{
    // Each of the two commands resets the meter when it runs, so setting both times resets it
    // twice.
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

void CPanCorrelationMeterAnalyser::sampleRateChanged()
{
    splitter.setSampleRate (getCurrentSampleRate());
}

void CPanCorrelationMeterAnalyser::resetState()
{
    splitter.setDuration (1.0 / blocksPerSecond);
    storedBlocks = 0;
    writeIndex = 0;

    // The means count blocks not yet written as 0, so the ring starts zeroed.
    const double longest = std::max (shortTime.load(), longTime);
    // With the defaults of 0.2 s and 4 s this gives 401 blocks: meanOver and rangeOver read ages 0
    // to 400 at most, so the ring holds exactly the longest window.
    ringBlocks = (int) (blocksPerSecond * longest) + 1;
    ring.setSize (1, ringBlocks);
    ring.fill ({});
    // Large enough for the most values rangeOver pushes, so the vector never reallocates on the
    // worker.
    scratch.reserve ((size_t) (longest * blocksPerSecond) + 4);

    liveValues = {};
    // Posted rather than run here, so the history is cleared on the worker when the command ring
    // is next drained.
    ownCommands.post (cmdClearHistory, 0.0);
}

void CPanCorrelationMeterAnalyser::runOwnCommand (ECommandToken token, double value)
{
    switch (token)
    {
        case cmdClearHistory:
            correlationHistory.clear();
            blockCounter = 0;
            break;
        case cmdStop:
            running = false;
            break;
        case cmdStart:
            running = true;
            break;
        case cmdSetShortTime:
        case cmdSetLongTime:
            if (token == cmdSetShortTime)
                shortTime.store (std::max (0.1, value));
            else
                longTime = std::max (0.1, value);
            resetState();
            discardPendingBlocks();
            break;
        default:
            break;
    }
}

void CPanCorrelationMeterAnalyser::processBlock (const CArrayGeneric<double>& chunk)
{
    CTokenQueueGeneric<ECommandToken>::Entry e;
    while (ownCommands.take (e))
        runOwnCommand (e.token, e.value);

    splitter.push (chunk);

    const juce::ScopedLock sl (resultsLock);
    historyDuration = std::max (0.0, correlationHistory.getDuration()); // an empty history has none
}

void CPanCorrelationMeterAnalyser::processMeterBlock (const CArrayGeneric<double>& block)
{
    const int n = block.getNumColumns();
    if (n < 1 || block.getNumRows() < 2)
        return;

    const double* left = block[0];
    const double* right = block[1];
    double sumLL = 0.0, sumRR = 0.0, sumLR = 0.0;
    for (int i = 0; i < n; ++i)
    {
        sumLL += left[i] * left[i];
        sumRR += right[i] * right[i];
        sumLR += left[i] * right[i];
    }

    CMeterBlock b;
    b.meanSquareLeft = sumLL / n;
    b.meanSquareRight = sumRR / n;
    b.meanProduct = sumLR / n;
    // Silent blocks read 0; otherwise the normalised cross product is used, e.g. identical
    // channels give 1 and inverted ones -1.
    b.correlation = (b.meanSquareLeft < silentMeanSquare || b.meanSquareRight < silentMeanSquare)
                        ? 0.0
                        : b.meanProduct / (std::sqrt (b.meanSquareLeft) * std::sqrt (b.meanSquareRight));
    // m is the left-to-right RMS ratio, each RMS floored at 0.0001. With the left channel twice as
    // loud, m² = 4 and pan = -3/5 = -0.6. Equal levels, or silence on both channels, give 0, and a
    // silent right channel leaves the ratio finite.
    const double m = std::max (std::sqrt (b.meanSquareLeft), rmsFloor) / std::max (std::sqrt (b.meanSquareRight), rmsFloor);
    b.pan = -(m * m - 1.0) / (m * m + 1.0);

    ring[0][writeIndex] = b;
    ++storedBlocks;
    writeIndex = (writeIndex + 1) % ringBlocks;

    // Live values refresh on every third block, about 33 ms apart at 100 blocks per second;
    // clearing the history resets the counter.
    if (blockCounter % updateDivisor == 0)
        updateLiveValues();

    if (running)
    {
        double correlation, pan;
        // Only the correlation goes into the history; the pan mean is discarded.
        meanOver (shortTime.load(), correlation, pan);
        correlationHistory.addValue (correlation);
    }

    ++blockCounter;
}

const CPanCorrelationMeterAnalyser::CMeterBlock& CPanCorrelationMeterAnalyser::newest (int age) const noexcept
{
    // Age 0 is the block written last. The second modulo keeps the index non-negative: with 401
    // blocks, writeIndex 0 and age 0, the index is (-1 % 401 + 401) % 401 = 400.
    return ring[0][((writeIndex - 1 - age) % ringBlocks + ringBlocks) % ringBlocks];
}

int CPanCorrelationMeterAnalyser::windowBlocks (double seconds) const noexcept
{
    // Callers loop over ages 0 through this count inclusive, so 0.2 s reads 21 blocks. Until that
    // many blocks are stored, the storedBlocks cap shortens the loop.
    return std::min (storedBlocks + 1, (int) (seconds * blocksPerSecond));
}

void CPanCorrelationMeterAnalyser::meanOver (double seconds, double& correlation, double& pan) const noexcept
{
    const int k = windowBlocks (seconds);
    double sumCorrelation = 0.0, sumPan = 0.0;
    for (int age = 0; age <= k; ++age)
    {
        sumCorrelation += newest (age).correlation;
        sumPan += newest (age).pan;
    }
    // Divided by the full window, so the means ramp up from the zeroed ring after a reset.
    const double divisor = (int) (seconds * blocksPerSecond) + 1;
    correlation = sumCorrelation / divisor;
    pan = sumPan / divisor;
}

void CPanCorrelationMeterAnalyser::rangeOver (double seconds, double CMeterBlock::*field, double& low, double& high)
{
    const int k = windowBlocks (seconds);
    scratch.clear();
    for (int age = 0; age <= k; ++age)
        scratch.push_back (newest (age).*field);
    std::sort (scratch.begin(), scratch.end());

    const int n = (int) scratch.size();
    // The indices round to nearest: with 401 values, low is element floor(48.5) = 48 and high is
    // floor(352.5) = 352.
    low = scratch[(size_t) std::floor ((n - 1) * 12.0 / 100.0 + 0.5)];
    high = scratch[(size_t) std::floor ((n - 1) * 88.0 / 100.0 + 0.5)];
}

void CPanCorrelationMeterAnalyser::updateLiveValues()
{
    auto& v = liveValues;
    meanOver (shortTime.load(), v.correlation, v.pan);
    v.correlationValid = v.panValid = true;
    rangeOver (longTime, &CMeterBlock::correlation, v.correlationLow, v.correlationHigh);
    rangeOver (longTime, &CMeterBlock::pan, v.panLow, v.panHigh);
    v.correlationRangeValid = v.panRangeValid = true;
}

void CPanCorrelationMeterAnalyser::prepareResults (double timeOffset)
{
    // While stopped the history stands still, and so does its view.
    if (running)
        storedOffset = timeOffset;
    else
        timeOffset = storedOffset;

    SHistoryViewSettings view;
    {
        const juce::ScopedLock sl (resultsLock);
        view = historyView;
    }
    // The view ends at the history's duration less the offset; the previous interval is passed
    // back in along with the settings.
    viewInterval = CValueHistory::viewInterval (view, correlationHistory.getDuration() - timeOffset, viewInterval);
    correlationHistory.setView (view.points, viewInterval.start, viewInterval.end);
    correlationHistory.buildView (workingView);

    // The view is built outside the lock and only copied under it, so readers wait only for the
    // copy and see interval, values and history from the same update.
    const juce::ScopedLock sl (resultsLock);
    publishedInterval = viewInterval;
    publishedValues = liveValues;
    publishedHistory.copyFrom (workingView);
}

} // namespace zanalysis
