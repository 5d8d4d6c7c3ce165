/*
 * Runs one stream's analysers. The audio thread cuts each block into chunks, feeds the FFT
 * analyser and loudness matcher directly, and queues the chunks for the loudness analyser and
 * correlation meter, which work on their own threads. The FFT worker hands each spectrum to the
 * spectrum, spectral-pan and spectral-correlation analysers. The message thread drives a graph
 * cycle: requestGraphUpdate asks for fresh results, isGraphUpdateReady polls until every awaited
 * analyser has answered, and getGraphData copies the results into the snapshot. Atomic feed and
 * request times let the feed rest the FFT and wake workers less often while no graph is requested.
 */
#include "analysis/CAnalysisStreamEngine.h"

#include "analysis/AnalysisFeed.h"

#include <algorithm>
#include <cmath>

namespace zanalysis
{

// A wall-clock time in seconds, used to compare feed and request times across threads.
double CAnalysisStreamEngine::now() noexcept
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

// The three lists group the same analyser objects by how they are fed: synchronous ones on the
// audio thread, threaded ones through their queues, and frequency-domain ones from the FFT worker.
CAnalysisStreamEngine::CAnalysisStreamEngine()
    : loudnessMatcher (this),
      synchronousClients { &fftAnalyser, &loudnessMatcher },
      threadedClients { &loudnessAnalyser, &correlationMeter },
      freqDomainAnalysers { &spectrumAnalyser, &spectralPanAnalyser, &spectralCorrelationAnalyser },
      allAnalysers { &fftAnalyser, &loudnessMatcher, &loudnessAnalyser, &correlationMeter,
                     &spectrumAnalyser, &spectralPanAnalyser, &spectralCorrelationAnalyser }
{
    loudnessMatcher.setMinimumDuration (4.0);
    // Registers the engine to receive each transform in processFFTBlock.
    fftAnalyser.addClient (this);

    // Everything starts disabled; the caller enables what it needs, and each enable then turns the
    // FFT on or off.
    for (auto* a : allAnalysers)
        a->setEnabled (false);
    updateFFTEnable();

    // The FFT worker starts first, mirroring stopWorkers, where it stops first.
    fftAnalyser.startWorker();
    for (auto* a : freqDomainAnalysers)
        a->startWorker();
    for (auto* a : threadedClients)
        a->startWorker();
}

CAnalysisStreamEngine::~CAnalysisStreamEngine()
{
    stopWorkers();
}

void CAnalysisStreamEngine::stopWorkers()
{
    // The FFT worker walks the frequency-domain analysers and this engine's snapshot: it stops
    // first, and every worker is gone before any member is released.
    fftAnalyser.stopWorker();
    for (auto* a : freqDomainAnalysers)
        a->stopWorker();
    for (auto* a : threadedClients)
        a->stopWorker();
}

//==============================================================================
// Feed (audio thread)

void CAnalysisStreamEngine::processBlock (const float* left, const float* right, int frames)
{
    // One timestamp serves the whole block, so resting, the feed time and the wake decision all
    // agree.
    const double t = now();
    const bool resting = beginFeed (t);
    // Both overloads convert the samples into the same two-row double buffer, so the analysers
    // only ever see doubles.
    forEachFeedChunk (left, right, frames, input, [this] (const CArrayGeneric<double>& c) { processChunk (c); });
    endFeed (frames, resting, t);
}

void CAnalysisStreamEngine::processBlock (const double* left, const double* right, int frames)
{
    const double t = now();
    const bool resting = beginFeed (t);
    forEachFeedChunk (left, right, frames, input, [this] (const CArrayGeneric<double>& c) { processChunk (c); });
    endFeed (frames, resting, t);
}

bool CAnalysisStreamEngine::beginFeed (double t) noexcept
{
    // Counted in time, not audio: a host rendering faster than real time feeds far more than
    // kRestSeconds of audio between two of a showing editor's requests.
    const bool resting = t - lastRequestTime.load (std::memory_order_relaxed) > kRestSeconds;
    // Changed only on a transition, which avoids a call on every block.
    if (resting != fftAnalyser.isResting())
        fftAnalyser.setResting (resting);
    return resting;
}

void CAnalysisStreamEngine::endFeed (int frames, bool resting, double t) noexcept
{
    // Once per block: the chunks of a block are fed within microseconds of each other.
    if (frames > 0)
        lastFeedTime.store (t);

    // Waking a sleeping worker is a system call that costs several times everything else the
    // feed does, so the threaded workers are woken once per kWakeFrames of audio rather than per
    // chunk, and more rarely still while nothing asks for their results. A woken worker takes
    // every queued chunk, and a graph request wakes it too.
    framesSinceWake += frames;
    // The threshold is kRestWakeFrames while resting and kWakeFrames otherwise; blocks accumulate
    // until one reaches it.
    if (framesSinceWake < (resting ? kRestWakeFrames : kWakeFrames))
        return;

    // The counter restarts at zero rather than keeping the overshoot, so the next wake needs a
    // full interval again.
    framesSinceWake = 0;
    for (auto* client : threadedClients)
        client->wakeWorker();
}

void CAnalysisStreamEngine::processBuffer (const CArrayGeneric<double>& block)
{
    // A buffer with no rows has nothing to feed.
    if (block.getNumRows() < 1)
        return;

    // A one-row block is a mono stream: both channels from it.
    const double* left = block[0];
    // For a mono buffer both pointers are the same row, so the analysers see identical channels.
    const double* right = block.getNumRows() > 1 ? block[1] : left;
    processBlock (left, right, block.getNumColumns());
}

void CAnalysisStreamEngine::processChunk (const CArrayGeneric<double>& chunk)
{
    // The synchronous clients run first, on the audio thread itself; the threaded ones only
    // receive a queued copy of the chunk and compute later.
    for (auto* client : synchronousClients)
        client->feed (chunk);

    for (auto* client : threadedClients)
        client->pushBlock (chunk, false);
}

//==============================================================================
// Graph-update cycle (message thread)

void CAnalysisStreamEngine::requestGraphUpdate()
{
    // A request is ignored while an earlier one is still pending; a new cycle begins only once the
    // state is idle or ready.
    if (updateState == pending)
        return;

    // Until this cycle is ready, getGraphData returns this cleared snapshot.
    snapshot.clear();

    const double t = now();
    // Storing the request time here is what keeps beginFeed from resting on the next block.
    const double previous = lastRequestTime.exchange (t);
    // The gap since the previous request is clamped to 0..0.1 s and turned into frames. At 48000
    // Hz, 0.05 s gives 2400 frames, and a 2 s gap gives 0.1 s, so 4800 frames.
    const int elapsedFrames = (int) (std::min (0.1, std::max (0.0, t - previous)) * sampleRate.load());

    const bool rested = fftAnalyser.isResting();
    fftAnalyser.setResting (false);

    if (rested)
    {
        // The newest spectrum is from before the rest: the spectral analysers compute once the
        // FFT has transformed the newest frame (isGraphUpdateReady).
        fftTicket = fftAnalyser.requestTransformNow();
        // The elapsed frames are held back until spectralPassesDone sees this ticket served.
        deferredElapsedFrames = elapsedFrames;
    }
    else
    {
        // Without a rest, the newest spectrum is current, so the passes start at once and the
        // cycle does not wait for them.
        for (auto* a : freqDomainAnalysers)
            a->setElapsedFrames (elapsedFrames); // only an enabled analyser computes
    }

    // The time since the last feed is subtracted from resultLead, with a floor of 1 ms, so the
    // offset is never zero or negative.
    const double offset = std::max (0.001, lastFeedTime.load() - t + resultLead);
    for (auto* client : threadedClients)
        client->requestResults (offset, rested); // only when its previous request has been answered

    updateState = pending;
}

bool CAnalysisStreamEngine::isGraphUpdateReady()
{
    // Once ready, the state stays ready until the next request, so repeated polls do not need to
    // check the analysers again.
    if (updateState == ready)
        return true;
    if (updateState == idle)
        return false;

    // The spectral passes are checked first, since they may still be waiting for the FFT ticket.
    if (! spectralPassesDone())
        return false;

    for (auto* client : threadedClients)
        if (! client->isResultReady())
            return false;

    // From here on getGraphData copies fresh results into the snapshot.
    updateState = ready;
    return true;
}

bool CAnalysisStreamEngine::spectralPassesDone()
{
    if (fftTicket != 0)
    {
        // Still pending while the served count lags behind the ticket.
        if (fftAnalyser.getServedTransformRequests() - fftTicket < 0)
            return false;

        // Clearing the ticket makes this setup run only once per cycle.
        fftTicket = 0;
        for (size_t i = 0; i < freqDomainAnalysers.size(); ++i)
        {
            // The current pass count is the baseline; a pass has finished once the count moves
            // away from it.
            awaitedPasses[i] = freqDomainAnalysers[i]->getPassCount();
            // Awaited only if setElapsedFrames reports that the analyser will compute.
            awaitingPass[i] = freqDomainAnalysers[i]->setElapsedFrames (deferredElapsedFrames);
        }
    }

    for (size_t i = 0; i < freqDomainAnalysers.size(); ++i)
    {
        // Still waiting while the count equals the baseline. Cleared flags stay cleared, so an
        // analyser that has finished is not checked again.
        if (awaitingPass[i] && freqDomainAnalysers[i]->getPassCount() == awaitedPasses[i])
            return false;
        awaitingPass[i] = false;
    }
    return true;
}

const SAnalysisGraphSnapshot* CAnalysisStreamEngine::getGraphData()
{
    // Before ready, the snapshot cleared by requestGraphUpdate is returned unchanged.
    if (updateState != ready)
        return &snapshot;

    auto& s = snapshot;

    // While the state stays ready, every call copies the results again.
    if (spectrumAnalyser.isEnabled())
    {
        s.spectrumValid.store (true);
        spectrumAnalyser.copyAverageResults (s.spectrumAverage);
        spectrumAnalyser.copyPeakResults (s.spectrumPeak);
        s.spectrumSpan = spectrumAnalyser.getFrequencySpan();
    }
    else
    {
        // A disabled spectrum still empties its results into both arrays and is then marked
        // invalid.
        spectrumAnalyser.copyAndClearResults (s.spectrumAverage);
        spectrumAnalyser.copyAndClearResults (s.spectrumPeak);
        s.spectrumValid.store (false);
    }

    // The pan and correlation analysers share one fill routine: copy the envelope, curve and span
    // when enabled, otherwise clear them and mark them invalid.
    const auto fillBipolar = [] (CBipolarSpectralAnalyser& a, std::atomic<bool>& valid, SBipolarSpectralResults& envelope,
                                 SBipolarSpectralCurve& average, SFrequencySpan& span) {
        if (a.isEnabled())
        {
            valid.store (true);
            a.copyResults (envelope);
            a.copyCurve (average);
            span = a.getFrequencySpan();
        }
        else
        {
            envelope.clear();
            average.clear();
            valid.store (false);
        }
    };
    fillBipolar (spectralPanAnalyser, s.spectralPanValid, s.spectralPanEnvelope, s.spectralPanAverage, s.spectralPanSpan);
    fillBipolar (spectralCorrelationAnalyser, s.spectralCorrelationValid, s.spectralCorrelationEnvelope,
                 s.spectralCorrelationAverage, s.spectralCorrelationSpan);

    if (loudnessAnalyser.isEnabled())
        loudnessAnalyser.copyResults (s.loudness);
    else
        s.loudness.clear();

    // The meter's values, history and view interval are copied together, so the graph never mixes
    // a new value with an old history.
    if (correlationMeter.isEnabled())
    {
        s.meterValid = true;
        s.meterValues = correlationMeter.getValues();
        correlationMeter.copyHistoryView (s.meterHistory);
        s.meterTimeRange = correlationMeter.getViewInterval();
    }
    else
    {
        s.meterValid = false;
        s.meterValues = {};
        s.meterHistory.setEmpty();
        s.meterTimeRange = {};
    }

    return &snapshot;
}

//==============================================================================
// FFT block analyser's worker

void CAnalysisStreamEngine::processFFTBlock (double, const CSpectralBinsComplex& spectrum)
{
    // Runs on the FFT worker for each transform.
    for (auto* a : freqDomainAnalysers)
        a->acceptSpectrum (spectrum); // skipped by a frozen analyser
}

void CAnalysisStreamEngine::resetFFTResults()
{
    // The lock serialises these writes with other users of engineLock.
    const juce::ScopedLock sl (engineLock);
    snapshot.spectrumValid.store (false);
    snapshot.spectralPanValid.store (false);
    snapshot.spectralCorrelationValid.store (false);
}

//==============================================================================
// Enabling

void CAnalysisStreamEngine::setAnalyserEnabled (IAnalyser& analyser, bool on, bool exclusive)
{
    // A non-exclusive change touches only the named analyser.
    if (! exclusive)
    {
        analyser.setEnabled (on);
    }
    else
    {
        // Exclusive mode gives the named analyser `on` and every other analyser except the FFT
        // `!on`, so an exclusive off turns all the others on.
        for (auto* a : allAnalysers)
            if (a != &fftAnalyser)
                a->setEnabled (a == &analyser ? on : ! on);
    }
    // The FFT must follow any change to the frequency-domain analysers.
    updateFFTEnable();
}

void CAnalysisStreamEngine::updateFFTEnable()
{
    // The FFT runs only while at least one of the spectrum, pan or correlation analysers is
    // enabled.
    const bool wanted = std::any_of (freqDomainAnalysers.begin(), freqDomainAnalysers.end(),
                                     [] (const CFreqDomainAnalyser* a) { return a->isEnabled(); });
    if (wanted != fftAnalyser.isEnabled())
        fftAnalyser.setEnabled (wanted);
}

void CAnalysisStreamEngine::setSpectrumEnabled (bool on, bool exclusive) { setAnalyserEnabled (spectrumAnalyser, on, exclusive); }
void CAnalysisStreamEngine::setSpectralPanEnabled (bool on, bool exclusive) { setAnalyserEnabled (spectralPanAnalyser, on, exclusive); }
void CAnalysisStreamEngine::setSpectralCorrelationEnabled (bool on, bool exclusive) { setAnalyserEnabled (spectralCorrelationAnalyser, on, exclusive); }
void CAnalysisStreamEngine::setLoudnessEnabled (bool on, bool exclusive) { setAnalyserEnabled (loudnessAnalyser, on, exclusive); }
void CAnalysisStreamEngine::setCorrelationMeterEnabled (bool on, bool exclusive) { setAnalyserEnabled (correlationMeter, on, exclusive); }

//==============================================================================
// Spectrum

void CAnalysisStreamEngine::setSpectrumPlotType (int plotType) { spectrumAnalyser.setPlotType (plotType); }
void CAnalysisStreamEngine::setSpectrumDisplayRange (int points, double lowestHz, double highestHz) { spectrumAnalyser.setDisplayRange (points, lowestHz, highestHz); }
void CAnalysisStreamEngine::setSpectrumGridFrequencies (const CValueList<double>& first, const CValueList<double>& second) { spectrumAnalyser.setGridFrequencies (first, second); }
void CAnalysisStreamEngine::setSpectrumChannelMode (int mode) { spectrumAnalyser.setChannelMode (mode); }
void CAnalysisStreamEngine::setSpectrumPeakHold (double holdSeconds, double releaseRate) { spectrumAnalyser.setPeakHold (holdSeconds, releaseRate); }
void CAnalysisStreamEngine::setSpectrumAveragingTime (double seconds) { spectrumAnalyser.setAveragingTime (seconds); }
void CAnalysisStreamEngine::setSpectrumInfiniteAveraging (bool on) { spectrumAnalyser.setInfiniteAveraging (on); }
void CAnalysisStreamEngine::setSpectrumFrozen (bool frozen) { spectrumAnalyser.setFrozen (frozen); }
void CAnalysisStreamEngine::setSpectrumWeighting (int weighting) { spectrumAnalyser.setWeighting (weighting); }
void CAnalysisStreamEngine::resetSpectrumAverage() { spectrumAnalyser.requestAverageReset(); }
void CAnalysisStreamEngine::resetSpectrumPeakHold() { spectrumAnalyser.requestPeakHoldReset(); }
void CAnalysisStreamEngine::resetSpectrum() { spectrumAnalyser.reset(); }

//==============================================================================
// Spectral panorama and spectral correlation

void CAnalysisStreamEngine::setSpectralPanPlotType (int plotType) { spectralPanAnalyser.setPlotType (plotType); }
void CAnalysisStreamEngine::setSpectralPanDisplayRange (int points, double lowestHz, double highestHz) { spectralPanAnalyser.setDisplayRange (points, lowestHz, highestHz); }
void CAnalysisStreamEngine::setSpectralPanGridFrequencies (const CValueList<double>& first, const CValueList<double>& second) { spectralPanAnalyser.setGridFrequencies (first, second); }
void CAnalysisStreamEngine::setSpectralPanPeakHold (double holdSeconds, double release) { spectralPanAnalyser.setPeakHold (holdSeconds, release); }
void CAnalysisStreamEngine::setSpectralPanAveragingTime (double seconds) { spectralPanAnalyser.setAveragingTime (seconds); }
void CAnalysisStreamEngine::setSpectralPanInfiniteAveraging (bool on) { spectralPanAnalyser.setInfiniteAveraging (on); }
void CAnalysisStreamEngine::setSpectralPanFrozen (bool frozen) { spectralPanAnalyser.setFrozen (frozen); }
void CAnalysisStreamEngine::resetSpectralPanAverage() { spectralPanAnalyser.requestAverageReset(); }
void CAnalysisStreamEngine::resetSpectralPanPeakHold() { spectralPanAnalyser.requestPeakHoldReset(); }
void CAnalysisStreamEngine::resetSpectralPan() { spectralPanAnalyser.reset(); }

void CAnalysisStreamEngine::setSpectralCorrelationPlotType (int plotType) { spectralCorrelationAnalyser.setPlotType (plotType); }
void CAnalysisStreamEngine::setSpectralCorrelationDisplayRange (int points, double lowestHz, double highestHz) { spectralCorrelationAnalyser.setDisplayRange (points, lowestHz, highestHz); }
void CAnalysisStreamEngine::setSpectralCorrelationGridFrequencies (const CValueList<double>& first, const CValueList<double>& second) { spectralCorrelationAnalyser.setGridFrequencies (first, second); }
void CAnalysisStreamEngine::setSpectralCorrelationPeakHold (double holdSeconds, double release) { spectralCorrelationAnalyser.setPeakHold (holdSeconds, release); }
void CAnalysisStreamEngine::setSpectralCorrelationAveragingTime (double seconds) { spectralCorrelationAnalyser.setAveragingTime (seconds); }
void CAnalysisStreamEngine::setSpectralCorrelationInfiniteAveraging (bool on) { spectralCorrelationAnalyser.setInfiniteAveraging (on); }
void CAnalysisStreamEngine::setSpectralCorrelationFrozen (bool frozen) { spectralCorrelationAnalyser.setFrozen (frozen); }
void CAnalysisStreamEngine::resetSpectralCorrelationAverage() { spectralCorrelationAnalyser.requestAverageReset(); }
void CAnalysisStreamEngine::resetSpectralCorrelationPeakHold() { spectralCorrelationAnalyser.requestPeakHoldReset(); }
void CAnalysisStreamEngine::resetSpectralCorrelation() { spectralCorrelationAnalyser.reset(); }

//==============================================================================
// Loudness

namespace
{
SHistoryViewSettings makeHistoryView (int points, int viewMode, const double* fixedRange, double scrollLength, double fitLength)
{
    SHistoryViewSettings v;
    v.points = points;
    v.mode = viewMode;
    // A null fixed range gives 0 to 0.
    v.fixedStart = fixedRange != nullptr ? fixedRange[0] : 0.0;
    v.fixedEnd = fixedRange != nullptr ? fixedRange[1] : 0.0;
    v.scrollLength = scrollLength;
    v.fitLength = fitLength;
    return v;
}

// Starts from the current view, so a null range keeps the stored bounds and only `on` and the
// point count change.
SDistributionViewSettings makeDistributionView (SDistributionViewSettings v, int on, int points, const double* range)
{
    v.on = on != 0;
    v.points = points;
    if (range != nullptr)
    {
        v.from = range[0];
        v.to = range[1];
    }
    return v;
}
} // namespace

void CAnalysisStreamEngine::setLoudnessHistoryView (int points, int viewMode, const double* fixedRange, double scrollLength, double fitLength)
{
    loudnessAnalyser.setHistoryView (makeHistoryView (points, viewMode, fixedRange, scrollLength, fitLength));
}

void CAnalysisStreamEngine::setLoudnessHistoryTraces (bool momentary, bool shortTermAndIntegrated, bool dynamics)
{
    // One flag sets both the short-term and the integrated traces.
    loudnessAnalyser.setTraceFlags (momentary, shortTermAndIntegrated, shortTermAndIntegrated, dynamics);
}

void CAnalysisStreamEngine::setLoudnessDistributionView (int on, int points, const double* range)
{
    // The current view is read first, so fields not passed here are kept.
    loudnessAnalyser.setLoudnessDistributionView (makeDistributionView (loudnessAnalyser.getLoudnessDistributionView(), on, points, range));
}

void CAnalysisStreamEngine::setDynamicsDistributionView (int on, int points, const double* range)
{
    loudnessAnalyser.setDynamicsDistributionView (makeDistributionView (loudnessAnalyser.getDynamicsDistributionView(), on, points, range));
}

void CAnalysisStreamEngine::setDynamicsWindowLength (double seconds) { loudnessAnalyser.setDynamicsRangeWindow (seconds); }
void CAnalysisStreamEngine::resetLoudnessAnalyser() { loudnessAnalyser.reset(); }
void CAnalysisStreamEngine::resetLoudness() { loudnessAnalyser.clearAll(); }
void CAnalysisStreamEngine::startLoudnessIntegration() { loudnessAnalyser.startIntegration(); }
void CAnalysisStreamEngine::stopLoudnessIntegration() { loudnessAnalyser.stopIntegration(); }
void CAnalysisStreamEngine::resetTruePeakMax() { loudnessAnalyser.clearPeaks(); }
void CAnalysisStreamEngine::resetMomentaryMax() { loudnessAnalyser.clearMaxMomentary(); }
void CAnalysisStreamEngine::resetShortTermMax() { loudnessAnalyser.clearMaxShortTerm(); }
double CAnalysisStreamEngine::getLoudnessHistoryDuration() { return loudnessAnalyser.getHistoryDuration(); }
void CAnalysisStreamEngine::setDynamicsTarget (double decibels) { loudnessAnalyser.setDynamicsTarget (decibels); }

//==============================================================================
// Loudness matching

void CAnalysisStreamEngine::setMinimumMatchDuration (double seconds) { loudnessMatcher.setMinimumDuration (seconds); }
void CAnalysisStreamEngine::setMatchListener (ILoudnessMatchingMeasurementListener* listener) { loudnessMatcher.setListener (listener); }
void CAnalysisStreamEngine::startLoudnessMatch() { loudnessMatcher.start(); }
void CAnalysisStreamEngine::finishLoudnessMatch() { loudnessMatcher.finish(); }
void CAnalysisStreamEngine::cancelLoudnessMatch() { loudnessMatcher.cancel(); }

//==============================================================================
// Pan and correlation meter

void CAnalysisStreamEngine::setCorrelationMeterHistoryView (int points, int viewMode, const double* fixedRange, double scrollLength, double fitLength)
{
    correlationMeter.setHistoryView (makeHistoryView (points, viewMode, fixedRange, scrollLength, fitLength));
}

void CAnalysisStreamEngine::resetCorrelationMeterAnalyser() { correlationMeter.reset(); }
void CAnalysisStreamEngine::setCorrelationMeterTimes (double shortSeconds, double longSeconds) { correlationMeter.setTimes (shortSeconds, longSeconds); }
void CAnalysisStreamEngine::resetCorrelationMeter() { correlationMeter.clearHistory(); }
void CAnalysisStreamEngine::startCorrelationMeter() { correlationMeter.start(); }
void CAnalysisStreamEngine::stopCorrelationMeter() { correlationMeter.stop(); }
double CAnalysisStreamEngine::getCorrelationMeterHistoryDuration() { return correlationMeter.getHistoryDuration(); }

//==============================================================================
// Shared settings

void CAnalysisStreamEngine::setSampleRate (int rate)
{
    // Also stored as a double, so requestGraphUpdate can turn seconds into frames without asking
    // the environment.
    sampleRate.store ((double) rate);
    for (auto* a : allAnalysers)
        a->setSampleRate (rate);
}

void CAnalysisStreamEngine::setFFTSize (int index)
{
    // The frequency-domain analysers are reset because their accumulated results came from the
    // previous transform.
    fftAnalyser.setFFTSize (index);
    for (auto* a : freqDomainAnalysers)
        a->reset();
}

void CAnalysisStreamEngine::setFixedFFTSize (int index)
{
    // Same reset as for rate-scaled sizing.
    fftAnalyser.setFixedFFTSize (index);
    for (auto* a : freqDomainAnalysers)
        a->reset();
}

void CAnalysisStreamEngine::setFFTWindow (int type)
{
    // A window change also resets them.
    fftAnalyser.setWindowType (type);
    for (auto* a : freqDomainAnalysers)
        a->reset();
}

void CAnalysisStreamEngine::setUpdateRate (double transformsPerSecond)
{
    fftAnalyser.setUpdateRate (transformsPerSecond);
}

void CAnalysisStreamEngine::setDisplayLatency (double seconds)
{
    // Only the synchronous and threaded clients take a display latency; the frequency-domain
    // analysers receive none.
    for (auto* client : synchronousClients)
        client->setDisplayLatency (seconds);
    for (auto* client : threadedClients)
        client->setDisplayLatency (seconds);
}

void CAnalysisStreamEngine::setZoneFrequencies (double f1, double f2, double f3, double f4)
{
    // Only the three frequency-domain analysers use zones.
    spectrumAnalyser.setZoneFrequencies (f1, f2, f3, f4);
    spectralCorrelationAnalyser.setZoneFrequencies (f1, f2, f3, f4);
    spectralPanAnalyser.setZoneFrequencies (f1, f2, f3, f4);
}

} // namespace zanalysis
