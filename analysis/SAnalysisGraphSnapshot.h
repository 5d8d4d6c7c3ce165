#pragma once

#include "analysis/SBipolarSpectralResults.h"
#include "analysis/SLoudnessAnalyserResults.h"
#include "analysis/SPanCorrelationMeterValues.h"
#include "analysis/SSpectrumResults.h"

#include <atomic>

namespace zanalysis
{

// A stream engine's copy of everything the graphs and the loudness and meter displays draw for
// its stream. Filled by the engine on the message thread, read there until the next request; a
// part whose valid flag is false is absent. The FFT block analyser's worker may withdraw the
// spectral parts at any time, so their flags are atomic.
struct SAnalysisGraphSnapshot
{
    SAnalysisGraphSnapshot();

    SAnalysisGraphSnapshot (const SAnalysisGraphSnapshot&) = delete;
    SAnalysisGraphSnapshot& operator= (const SAnalysisGraphSnapshot&) = delete;

    // Every valid flag false and every record emptied; the panorama and correlation spans keep
    // their values.
    void clear();

    std::atomic<bool> spectrumValid { false };
    SSpectrumResults spectrumPeak;
    SSpectrumResults spectrumAverage;
    SFrequencySpan spectrumSpan;

    std::atomic<bool> spectralPanValid { false };
    SBipolarSpectralResults spectralPanEnvelope;
    SBipolarSpectralCurve spectralPanAverage;
    SFrequencySpan spectralPanSpan;

    std::atomic<bool> spectralCorrelationValid { false };
    SBipolarSpectralResults spectralCorrelationEnvelope;
    SBipolarSpectralCurve spectralCorrelationAverage;
    SFrequencySpan spectralCorrelationSpan;

    SLoudnessAnalyserResults loudness;

    bool meterValid = false;
    SPanCorrelationMeterValues meterValues;
    CArrayGeneric<SValueMinMax> meterHistory; // 1 row, {minimum, maximum} per view point
    STimeInterval meterTimeRange;
};

} // namespace zanalysis
