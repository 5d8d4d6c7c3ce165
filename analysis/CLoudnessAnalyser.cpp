/*
 * Audio chunks reach processBlock on the worker. Queued own commands run first and may drop the
 * chunk. A kept chunk is K-weighted for the windower and also goes, unweighted, to the true-peak
 * and sample-peak analysers. The windower calls back processLoudnessBlock with 400 ms windows,
 * which drive momentary values, gating, the loudness distribution and the histories, and with 3 s
 * windows, which drive short-term values, the dynamics meter and the loudness range.
 * prepareResults turns the worker's live state into views and curves and copies them into the
 * published record under resultsLock, where copyResults reads it.
 */
#include "analysis/CLoudnessAnalyser.h"

#include "analysis/AnalysisFeed.h"
#include "analysis/LevelMath.h"

#include <algorithm>
#include <cmath>

namespace zanalysis
{

namespace
{
// Loudness and true peak below this are measured but not shown.
constexpr double lowestShown = -64.0;

// Clamping to kNoValue first turns -inf into the sentinel before rounding to a tenth.
SValueValid loudnessValue (double lufs)
{
    // Digital silence gives -inf; the record's missing value is the sentinel.
    return roundToTenth (std::max (kNoValue, lufs));
}
}

CLoudnessAnalyser::CLoudnessAnalyser()
    : CThreadedTimeDomainAnalyser (kFeedBlockCapacity, kMaxFeedChunkFrames, kFeedCommandCapacity)
{
    // Registers this object twice, for windows of 4 and 30 tenths of a second;
    // processLoudnessBlock tells them apart by that length.
    windower.addClient (this, 4);
    windower.addClient (this, 30);
}

CLoudnessAnalyser::~CLoudnessAnalyser()
{
    // Stops the worker before any member is destroyed, since the worker's hooks use them.
    stopWorker();
}

//==============================================================================
// Settings (message thread)

void CLoudnessAnalyser::setHistoryView (const SHistoryViewSettings& view)
{
    // The lock is needed because the worker reads these view settings in prepareResults.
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

void CLoudnessAnalyser::setTraceFlags (bool momentary, bool shortTerm, bool integrated, bool dyn)
{
    // Four separate stores: a concurrent prepareResults may see some flags changed and others not.
    traceMomentary.store (momentary);
    traceShortTerm.store (shortTerm);
    traceIntegrated.store (integrated);
    traceDynamics.store (dyn);
}

void CLoudnessAnalyser::setDynamicsRangeWindow (double seconds)
{
    // Stored only when the dynamics meter accepts the window, so the getter reports the last
    // accepted value.
    if (dynamics.setRangeWindow (seconds))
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

//==============================================================================
// Worker

void CLoudnessAnalyser::sampleRateChanged()
{
    // Every rate-dependent stage is reconfigured together; the filter also clears its state here.
    const int rate = getCurrentSampleRate();
    filter.setSampleRate (rate);
    windower.setSampleRate (rate);
    truePeak.setSampleRate (rate);
    samplePeak.setSampleRate (rate);
}

void CLoudnessAnalyser::resetState()
{
    windower.reset();
    filter.resetState();
    live = {};
    truePeak.reset();
    samplePeak.reset();
    // Zeroing the counter restarts the three-window hop, so the next short-term window is a hop.
    blockCounter = 0;
    // The reset takes effect in order with the chunks: every chunk fed before it has been taken,
    // and whatever is queued now was fed after it.
    ownCommands.post (cmdClearAll, getCurrentBlockTime());
}

void CLoudnessAnalyser::postOwn (ECommandToken token)
{
    // The command carries the feed time current at posting, which later decides which chunks came
    // before it.
    postAtFedTime ([&] (double fedTime) { ownCommands.post (token, fedTime); });
}

bool CLoudnessAnalyser::runOwnCommand (ECommandToken token, double fedAt)
{
    switch (token)
    {
        // Clears every accumulator, history, view and curve, and empties the published record
        // under the lock, so copyResults cannot return results from before the clear.
        case cmdClearAll:
            windower.reset();
            gate.reset();
            rangeMeter.reset();
            momentaryHistory.clear();
            shortTermHistory.clear();
            integratedHistory.clear();
            dynamics.reset();
            loudnessDistribution.reset();
            truePeak.reset();
            samplePeak.reset();
            live.maxMomentary = {};
            live.maxShortTerm = {};
            blockCounter = 0;
            historyCounter = 0;
            for (auto* view : { &momentaryView, &shortTermView, &integratedView, &dynamicsView })
                view->setEmpty();
            loudnessCurve.setEmpty();
            dynamicsCurve.setEmpty();
            {
                const juce::ScopedLock sl (resultsLock);
                historyDuration = 0.0;
                published.clear();
            }
            // True when the chunk in hand was fed before this command, so processBlock drops it.
            return discardBlocksFedBy (fedAt);

        case cmdStartIntegration:
            gate.start();
            rangeMeter.start();
            truePeak.startPeriod();
            samplePeak.startPeriod();
            historiesRunning = true;
            return discardBlocksFedBy (fedAt);

        // Returns false: stopping keeps the chunk in hand.
        case cmdStopIntegration:
            gate.stop();
            rangeMeter.stop();
            truePeak.stopPeriod();
            samplePeak.stopPeriod();
            historiesRunning = false;
            break;

        case cmdClearPeaks:
            truePeak.clearHeldMax();
            samplePeak.clearHeldMax();
            return discardBlocksFedBy (fedAt);

        // Clearing a running maximum drops no audio.
        case cmdClearMaxMomentary:
            live.maxMomentary = {};
            break;

        case cmdClearMaxShortTerm:
            live.maxShortTerm = {};
            break;

        default:
            break;
    }
    return false;
}

void CLoudnessAnalyser::processBlock (const CArrayGeneric<double>& chunk)
{
    bool fedBeforeACommand = false;
    CTokenQueueGeneric<ECommandToken>::Entry e;
    // runOwnCommand stays on the left of ||, so every queued command runs even after an earlier
    // one has asked for the chunk to be dropped.
    while (ownCommands.take (e))
        fedBeforeACommand = runOwnCommand (e.token, e.value) || fedBeforeACommand;

    // A dropped chunk reaches no stage and leaves historyDuration unchanged.
    if (fedBeforeACommand)
        return;

    // The filter must run before the windower, which takes its output. The peak analysers take the
    // unweighted chunk.
    filter.process (chunk);
    truePeak.processChunk (chunk);
    samplePeak.push (chunk);
    windower.push (filter.getOutput());

    // Read before taking the lock to keep the locked section short; clamped so a negative duration
    // is never published.
    const double duration = std::max (0.0, momentaryHistory.getDuration());
    const juce::ScopedLock sl (resultsLock);
    historyDuration = duration;
}

void CLoudnessAnalyser::processLoudnessBlock (const SLoudnessBlock& window, int lengthIn100ms)
{
    // Only lengths 4 and 30 are registered, so any other length is a short-term window.
    if (lengthIn100ms == 4)
        processMomentaryWindow (window);
    else
        processShortTermWindow (window);
}

void CLoudnessAnalyser::processMomentaryWindow (const SLoudnessBlock& w)
{
    lastMomentaryWindow = w;
    // Per-channel values come from each channel's mean square. The combined value is the window's
    // own loudness.
    live.momentaryLeft = loudnessValue (lufsFromPower (w.meanSquareLeft));
    live.momentaryRight = loudnessValue (lufsFromPower (w.meanSquareRight));
    live.momentary = loudnessValue (w.loudness);
    if (live.momentary.value > live.maxMomentary.value)
        live.maxMomentary = live.momentary;

    // Gating every 100 ms: 400 ms windows overlapping by 75 %.
    if (windower.isGatingWindow (12))
        gate.addBlock (w); // only while accumulating; the gate's histogram keeps -80..32 LUFS

    // blockCounter advances only in processShortTermWindow, so this refresh runs while the
    // short-term count is a multiple of 3.
    if (blockCounter % 3 == 0)
    {
        // isValid refreshes the gate's cache, so the following getLoudness returns the cached
        // value.
        live.integrated = gate.isValid() ? SValueValid { roundToTenth (gate.getLoudness()).value, true } : SValueValid {};
    }

    if (! historiesRunning)
        return;

    // The distribution takes every window while histories run, including the first ones that the
    // histories skip.
    loudnessDistribution.addValue (w.loudness);
    // historyStartCount is (int) (30 × 0.4) = 12. Windows 1 to 11 after a clear are skipped, and
    // the 12th is the first to be stored.
    if (++historyCounter < historyStartCount)
        return;

    momentaryHistory.addValue (w.loudness);
    if (gate.isValid())
    {
        integratedHistory.addValue (gate.getLoudness());
        const auto period = truePeak.getPeriodMax();
        // PLR is the louder channel's true-peak maximum of the period minus integrated loudness.
        // Example: -1.0 dBTP and -14.0 LUFS give 13.0.
        live.plr = roundToTenth (std::max (period.left, period.right) - gate.getLoudness());
    }
    else
    {
        // The sentinel keeps one integrated entry per momentary entry while the gate has no
        // result.
        integratedHistory.addValue (kNoValue);
        live.plr.value = kNoValue;
    }
}

void CLoudnessAnalyser::processShortTermWindow (const SLoudnessBlock& w)
{
    // A hop is a short-term window at counter 0, 3, 6 and so on; short-term value and range are
    // refreshed only on hops.
    const bool hop = blockCounter % 3 == 0;
    if (hop)
        live.shortTerm = loudnessValue (w.loudness);

    // Uses the same 12-window start as the momentary histories, counted by momentary windows.
    if (historiesRunning && historyCounter >= historyStartCount)
    {
        shortTermHistory.addValue (w.loudness);
        if (w.loudness > live.maxShortTerm.value)
            live.maxShortTerm = roundToTenth (w.loudness);

        // The louder channel's sample peak over the last 3 s is paired with the short-term
        // loudness of the same span.
        const auto peak = samplePeak.getMaxOver (3.0);
        if (! w.gap)
            dynamics.addMeasurement (w.loudness, std::max (peak.left, peak.right));
        else
            dynamics.addGap (live.momentary.valid && live.momentary.value > -70.0);
    }

    if (hop)
    {
        // Only complete 3 s windows: the partial windows after a clear would widen the range of
        // a steady signal by several LU.
        if (windower.holdsWholeWindow (90))
            rangeMeter.addBlock (w); // only while accumulating; its histogram keeps -90..32 LUFS

        if (rangeMeter.isValid())
        {
            const auto r = rangeMeter.getRange();
            // The range is the high bound minus the low bound. The bounds are published with it,
            // valid only while the meter is.
            live.loudnessRange = roundToTenth (r.high - r.low);
            live.rangeBounds = { r.low, r.high, true };
        }
        else
        {
            live.loudnessRange = {};
            live.rangeBounds = {};
        }
    }

    // Advanced last, so every check above in this window sees the same count.
    ++blockCounter;
}

//==============================================================================
// Results

void CLoudnessAnalyser::updatePeakValues()
{
    // The recent value is the maximum over the last 400 ms; the held value is the maximum since
    // the last peak clear.
    const auto recent = truePeak.getMaxOver (0.4);
    live.truePeakLeft = roundToTenth (recent.left);
    live.truePeakRight = roundToTenth (recent.right);
    const auto held = truePeak.getHeldMax();
    live.truePeakMaxLeft = roundToTenth (held.left);
    live.truePeakMaxRight = roundToTenth (held.right);
}

void CLoudnessAnalyser::applyPublicationRules()
{
    // Values below -64 stay in the record but are marked invalid.
    for (auto* v : { &live.integrated, &live.shortTerm, &live.momentary, &live.momentaryLeft, &live.momentaryRight,
                     &live.truePeakLeft, &live.truePeakRight, &live.truePeakMaxLeft, &live.truePeakMaxRight })
        if (v->value < lowestShown)
            v->valid = false;

    live.loudnessRange.value = std::max (live.loudnessRange.value, 0.0);

    // A PLR outside 0..64 keeps its value but loses its valid flag.
    if (live.plr.value < 0.0 || live.plr.value > 64.0)
        live.plr.valid = false;
}

STimeInterval CLoudnessAnalyser::viewIntervalFor (const SHistoryViewSettings& view, double now) const
{
    switch (view.mode)
    {
        // Fit mode: with 10 s of history and a fit length of 30 s, the view is -20..10; with 40 s
        // of history it is 0..40, the whole history.
        case 0: return { std::min (0.0, now - view.fitLength), now };
        case 1: return { now - view.scrollLength, now };
        case 2: return { view.fixedStart, view.fixedEnd };
        // Unknown modes keep the previous interval.
        default: return viewInterval;
    }
}

STimeInterval CLoudnessAnalyser::nextViewInterval (double now, int& points)
{
    const auto view = getHistoryView();
    // Stored as a side effect, so the published interval is that of the last view built in a call
    // to prepareResults.
    viewInterval = viewIntervalFor (view, now);
    points = view.points;
    return viewInterval;
}

void CLoudnessAnalyser::buildHistoryView (CValueHistory& history, CArrayGeneric<SValueMinMax>& out, double timeOffset)
{
    int points = 0;
    // The view ends at the history's duration minus the time offset.
    const auto interval = nextViewInterval (history.getDuration() - timeOffset, points);
    history.setView (points, interval.start, interval.end);
    history.buildView (out);
}

void CLoudnessAnalyser::prepareResults (double timeOffset)
{
    // While histories run, the offset is remembered. Once they stop, the remembered offset is
    // reused, so the views stay where they were.
    if (historiesRunning)
        storedOffset = timeOffset;
    else
        timeOffset = storedOffset;

    updatePeakValues();
    applyPublicationRules();

    if (traceMomentary.load())
        buildHistoryView (momentaryHistory, momentaryView, timeOffset);
    if (traceShortTerm.load())
        buildHistoryView (shortTermHistory, shortTermView, timeOffset);
    if (traceIntegrated.load())
        buildHistoryView (integratedHistory, integratedView, timeOffset);
    if (traceDynamics.load())
    {
        int points = 0;
        const auto interval = nextViewInterval (dynamics.getHistoryDuration() - timeOffset, points);
        dynamics.setHistoryView (points, interval);
        dynamics.buildHistoryView (dynamicsView);
    }

    const auto loudnessView = getLoudnessDistributionView();
    const auto dynamicsDistView = getDynamicsDistributionView();
    if (loudnessView.on)
        loudnessDistribution.getSmoothedCurve (loudnessCurve, loudnessView.points, { loudnessView.from, loudnessView.to }, 1.5);
    if (dynamicsDistView.on)
        dynamics.getDistribution (dynamicsCurve, dynamicsDistView.points, { dynamicsDistView.from, dynamicsDistView.to });

    // Dynamics statistics are gathered before taking the lock, keeping the locked copy short.
    const auto share = dynamics.getShareAtTarget();
    const auto mean = dynamics.getMean();
    const auto range = dynamics.getRange();
    const auto percentiles = dynamics.getPercentiles();

    const juce::ScopedLock sl (resultsLock);
    published.viewInterval = viewInterval;
    published.dynamicsDistributionRange = { dynamicsDistributionView.from, dynamicsDistributionView.to };
    published.loudnessDistributionRange = { loudnessDistributionView.from, loudnessDistributionView.to };
    // The whole live record is copied, including values that the publication rules marked invalid.
    published.values = live;
    published.momentaryHistory.copyFrom (momentaryView);
    published.shortTermHistory.copyFrom (shortTermView);
    published.integratedHistory.copyFrom (integratedView);
    published.dynamicsHistory.copyFrom (dynamicsView);
    published.loudnessDistribution.copyFrom (loudnessCurve);
    published.dynamicsDistribution.copyFrom (dynamicsCurve);
    published.dynamicsTarget = dynamics.getTarget();
    published.psrShareAtTarget = share;
    published.psrMean = mean;
    published.psrRange = range;
    published.psrPercentiles = percentiles;
    // Stays true until clear all empties the published record.
    published.valid = true;
}

} // namespace zanalysis
