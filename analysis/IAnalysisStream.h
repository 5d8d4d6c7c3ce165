/*
 * Extends the graph interface with audio feeding and each analyser's switches, averaging,
 * peak-hold, freezing and reset controls. It also adds loudness matching and the correlation
 * meter, so a caller drives a whole engine through one pointer.
 */
#pragma once

#include "analysis/CArrayGeneric.h"
#include "analysis/IAnalysisStreamGraphInterface.h"
#include "analysis/ILoudnessMatchingMeasurementListener.h"

namespace zanalysis
{

// A stream engine as the model and the loudness-match manager hold it. The feed operations run
// on the audio thread; the loudness-match start and finish there too (between two feeds); every
// other operation on the message thread. Enabling operations take (on, exclusive): an exclusive
// call switches the named analyser to `on` and every other switchable one to `! on`.
class IAnalysisStream : public IAnalysisStreamGraphInterface
{
public:
    // Three ways in for the same audio: a multi-channel array, or separate left and right pointers
    // of doubles or floats with a frame count.
    virtual void processBuffer (const CArrayGeneric<double>& block) = 0;
    virtual void processBlock (const double* left, const double* right, int frames) = 0;
    virtual void processBlock (const float* left, const float* right, int frames) = 0;

    // E.g. (true, true) turns the spectrum on and every other switchable analyser off; (false,
    // true) turns it off and the others on.
    virtual void setSpectrumEnabled (bool on, bool exclusive) = 0;
    virtual void setSpectrumChannelMode (int mode) = 0; // 0 mean of both, 1 first, 2 second
    virtual void setSpectrumPeakHold (double holdSeconds, double releaseRate) = 0;
    virtual void setSpectrumAveragingTime (double seconds) = 0;
    virtual void setSpectrumInfiniteAveraging (bool on) = 0;
    virtual void setSpectrumFrozen (bool frozen) = 0;
    virtual void setSpectrumWeighting (int weighting) = 0;
    virtual void resetSpectrumAverage() = 0;
    virtual void resetSpectrumPeakHold() = 0;
    virtual void resetSpectrum() = 0;

    // Spectral pan and spectral correlation take the same set of controls as the spectrum, without
    // channel mode or weighting.
    virtual void setSpectralPanEnabled (bool on, bool exclusive) = 0;
    virtual void setSpectralPanPeakHold (double holdSeconds, double release) = 0;
    virtual void setSpectralPanAveragingTime (double seconds) = 0;
    virtual void setSpectralPanInfiniteAveraging (bool on) = 0;
    virtual void setSpectralPanFrozen (bool frozen) = 0;
    virtual void resetSpectralPanAverage() = 0;
    virtual void resetSpectralPanPeakHold() = 0;
    virtual void resetSpectralPan() = 0;

    virtual void setSpectralCorrelationEnabled (bool on, bool exclusive) = 0;
    virtual void setSpectralCorrelationPeakHold (double holdSeconds, double release) = 0;
    virtual void setSpectralCorrelationAveragingTime (double seconds) = 0;
    virtual void setSpectralCorrelationInfiniteAveraging (bool on) = 0;
    virtual void setSpectralCorrelationFrozen (bool frozen) = 0;
    virtual void resetSpectralCorrelationAverage() = 0;
    virtual void resetSpectralCorrelationPeakHold() = 0;
    virtual void resetSpectralCorrelation() = 0;

    // Besides the resets, loudness integration can be started and stopped, and the true-peak,
    // momentary and short-term maxima can each be reset on their own.
    virtual void setLoudnessEnabled (bool on, bool exclusive) = 0;
    virtual void resetLoudnessAnalyser() = 0;
    virtual void resetLoudness() = 0;
    virtual void startLoudnessIntegration() = 0;
    virtual void stopLoudnessIntegration() = 0;
    virtual void resetTruePeakMax() = 0;
    virtual void resetMomentaryMax() = 0;
    virtual void resetShortTermMax() = 0;
    virtual double getLoudnessHistoryDuration() = 0;
    virtual void setDynamicsTarget (double decibels) = 0;

    virtual void setMinimumMatchDuration (double seconds) = 0;
    // The listener set here is told how each match begun by startLoudnessMatch ends. A finished or
    // failed match is reported on the audio thread, so the listener must not block.
    virtual void setMatchListener (ILoudnessMatchingMeasurementListener* listener) = 0;
    virtual void startLoudnessMatch() = 0;
    virtual void finishLoudnessMatch() = 0;
    virtual void cancelLoudnessMatch() = 0;

    // The correlation meter takes separate short and long times and, like loudness, has start,
    // stop and a history duration.
    virtual void setCorrelationMeterEnabled (bool on, bool exclusive) = 0;
    virtual void resetCorrelationMeterAnalyser() = 0;
    virtual void setCorrelationMeterTimes (double shortSeconds, double longSeconds) = 0;
    virtual void resetCorrelationMeter() = 0;
    virtual void startCorrelationMeter() = 0;
    virtual void stopCorrelationMeter() = 0;
    virtual double getCorrelationMeterHistoryDuration() = 0;
};

} // namespace zanalysis
