/*
 * Connects the model to the analysis library. The constructor sets the environment's starting
 * sample rate, update rate, FFT size and zones. createStreamEngines builds the two engines once
 * and switches the feed on, and applySettings copies the settings record into every engine.
 * processStreams feeds each engine its own stream per audio block, first running any pending
 * reset. The active flag gates the audio thread, and the reset request and count are atomics, so
 * other threads can post resets and see how many have run.
 */
#include "analysis/Analyzer.h"

#include "analysis/graphs/LogFrequencyGrid.h"
#include "core/Audio.h"

namespace korvix
{

namespace
{
// Values outside the listed range fall back to the first one.
int validOrZero (int value, int highest) noexcept
{
    // Out-of-range values and negatives both fall back to 0. For example, (7, 4) gives 0, (-1, 4)
    // gives 0 and (3, 4) gives 3.
    return value >= 0 && value <= highest ? value : 0;
}
} // namespace

Analyzer::Analyzer (double rate) : sampleRate (rate)
{
    // The environment keeps the rate as an int, so a fractional rate is truncated (88200.5 becomes
    // 88200).
    environment.setSampleRate ((int) rate);
    environment.setUpdateRate (15.0);
    environment.setFFTSize (4);
    // The zone defaults come from the settings record and are widened from float to double.
    const auto* z = settings.zoneFrequencies;
    environment.setZoneFrequencies (z[0], z[1], z[2], z[3]);
}

Analyzer::~Analyzer()
{
    active.store (false);
    // Only drops the borrowed pointers; the environment owns the engines and deletes them when it
    // is destroyed.
    engines.clear();
}

void Analyzer::createStreamEngines()
{
    // The audio thread reads `engines` without a lock, so the list must never change once it is
    // filled.
    if (! engines.empty())
        return;

    const auto grid = zanalysis::createLogFrequencyGrid();
    const zanalysis::CValueList<double> noFrequencies (1);

    for (int i = 0; i < 2; ++i)
    {
        auto* engine = environment.createStreamEngine();
        engine->setSpectrumGridFrequencies (grid, noFrequencies);
        engine->setSpectralPanGridFrequencies (grid, noFrequencies);
        engine->setSpectralCorrelationGridFrequencies (grid, noFrequencies);
        engine->startLoudnessIntegration();
        engine->startCorrelationMeter();
        // Engine i is fed streams[i] in processStreams, so the push order fixes which stream each
        // engine analyses.
        engines.push_back (engine);
    }

    // Set before `active` goes true, so an audio thread that sees active also sees the full count
    // and list.
    engineCount = (int) engines.size();
    applySettings();
    active.store (true);
}

void Analyzer::applySettings()
{
    const auto& s = settings;
    // Plot type is limited to 0..4 and weighting to 0..7; anything else falls back to 0.
    const int plotType = validOrZero (s.plotType, 4);
    const int weighting = validOrZero (s.spectrumWeighting, 7);
    const double fixedRange[2] { 0.0, 0.0 };
    const double lowest = s.lowestFrequency, highest = s.highestFrequency;

    for (auto* e : engines)
    {
        // `false` makes every enable non-exclusive, so each flag touches only its own analyser.
        e->setLoudnessEnabled (s.loudnessEnabled, false);
        e->setSpectrumEnabled (s.spectrumEnabled, false);
        e->setSpectralPanEnabled (s.spectralPanEnabled, false);
        e->setCorrelationMeterEnabled (s.meterEnabled, false);
        e->setSpectralCorrelationEnabled (s.spectralCorrelationEnabled, false);

        // Mode 1 scrolls over the given window and 0 does not; the fixed range is {0, 0} and the
        // fit length is 10.
        e->setLoudnessHistoryView (s.graphWidth, s.loudnessHistoryScrolling ? 1 : 0, fixedRange, s.loudnessHistoryWindow, 10.0);
        e->setDynamicsTarget (s.dynamicsTarget);

        e->setSpectrumPlotType (plotType);
        // Each graph gets its own point count: with the defaults, 300 / 2 = 150 spectrum points,
        // 100 / 4 = 25 pan points and 300 / 4 = 75 correlation points.
        e->setSpectrumDisplayRange (s.graphWidth / 2, lowest, highest);
        e->setSpectrumWeighting (weighting);
        e->setSpectrumPeakHold (s.spectrumHoldTime, s.spectrumReleaseRate);
        e->setSpectrumAveragingTime (s.spectrumAveragingTime);
        // An averaging time of 15 s or more switches to infinite averaging, e.g. 20 s sets it on
        // and 14.9 s leaves it off.
        e->setSpectrumInfiniteAveraging (s.spectrumAveragingTime >= infiniteAveragingTime);

        e->setSpectralPanPlotType (plotType);
        e->setSpectralPanDisplayRange (s.graphHeight / 4, lowest, highest);
        e->setSpectralPanPeakHold (s.panHoldTime, s.panReleaseRate);
        e->setSpectralPanAveragingTime (s.panAveragingTime);
        e->setSpectralPanInfiniteAveraging (s.panAveragingTime >= infiniteAveragingTime);

        e->setSpectralCorrelationPlotType (plotType);
        e->setSpectralCorrelationDisplayRange (s.graphWidth / 4, lowest, highest);
        e->setSpectralCorrelationPeakHold (s.correlationHoldTime, s.correlationReleaseRate);
        e->setSpectralCorrelationAveragingTime (s.correlationAveragingTime);
        e->setSpectralCorrelationInfiniteAveraging (s.correlationAveragingTime >= infiniteAveragingTime);

        e->setCorrelationMeterHistoryView (s.graphWidth, s.meterHistoryScrolling ? 1 : 0, fixedRange, s.meterHistoryWindow, 10.0);
    }

    const auto* z = s.zoneFrequencies;
    environment.setZoneFrequencies (z[0], z[1], z[2], z[3]);
}

void Analyzer::setFFTSize (int index) { environment.setFFTSize (validOrZero (index, 5)); }
void Analyzer::setFFTWindow (int type) { environment.setFFTWindow (validOrZero (type, 3)); }
void Analyzer::setDisplayLatency (double seconds) { environment.setDisplayLatency (seconds); }

void Analyzer::setSampleRate (double rate)
{
    sampleRate = rate;
    environment.setSampleRate ((int) rate);
}

void Analyzer::processStreams (Audio* const* streams, int frames) noexcept
{
    if (! active.load())
        return;

    // Exchanging true for false lets only one pass take the request, so several requests before a
    // block still cause a single reset.
    bool requested = true;
    if (resetRequest.compare_exchange_strong (requested, false))
    {
        for (int i = 0; i < engineCount; ++i)
        {
            auto* e = engines[(size_t) i];
            e->resetSpectrumAverage();
            e->resetSpectrum();
            e->resetSpectralPanAverage();
            e->resetSpectralPan();
            e->resetSpectralCorrelationAverage();
            e->resetSpectralCorrelation();
            e->resetCorrelationMeter();
            e->resetCorrelationMeterAnalyser();
        }
        // Counted after the engines are reset, so a reader that sees the count grow knows that
        // pass has finished.
        resetCount.fetch_add (1);
    }

    for (int i = 0; i < engineCount; ++i)
    {
        const float* left = streams[i]->getSamplePointer (0, 0);
        // The right channel is taken as the stride past the left pointer, so both channels live in
        // one buffer.
        engines[(size_t) i]->processBlock (left, left + streams[i]->getChannelStride(), frames);
    }
}

} // namespace korvix
