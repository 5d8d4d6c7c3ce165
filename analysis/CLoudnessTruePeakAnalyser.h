#pragma once

#include "analysis/CLoudnessPeakAnalyserBase.h"

namespace zanalysis
{

// Peaks in dB of one 1/30 s block of the oversampled signal.
struct SLoudnessTruePeak
{
    double left = kNoValue;
    double right = kNoValue;
};

// True peak per channel after ITU-R BS.1770-4, Annex 2: the signal oversampled with the
// standard's 48-tap interpolation filter (single precision), its peaks per 1/30 s block, with
// held and period maxima. The factor follows the rate: 8 below 48 kHz (4 x 2 with the same
// filter), 4 up to 96 kHz, 2 up to 192 kHz, 1 from there.
class CLoudnessTruePeakAnalyser : public CLoudnessPeakAnalyserBase<float, SLoudnessTruePeak>
{
public:
    static constexpr int tapsPerPhase = 12;

    CLoudnessTruePeakAnalyser();

    // Sets the factor for the rate and starts over.
    void setSampleRate (int rate);
    int getSampleRate() const noexcept { return sampleRate; }
    int getOversamplingFactor() const noexcept { return factor; }
    static int oversamplingFactorFor (int rate) noexcept;

    // Ring, block in progress, filter history and every maximum; running keeps its value.
    void reset();
    void startPeriod();
    void stopPeriod();

    // A chunk of the unweighted signal (2 rows).
    void processChunk (const CArrayGeneric<double>& chunk);

private:
    void emptyBuffers();
    // The filter loses level near half the rate, where the true peak would read below the sample
    // peak. Each of the m input frames replaces the first output of its own frame when it is
    // larger, so every block reads at least the sample peak of the frames it holds: the output
    // only feeds the peak blocks.
    void keepInputPeaks (int m);
    // Upsamples the frames after the history of `source` by the number of phases given, into
    // `destination` starting at column `offset`.
    void interpolate (const CArrayGeneric<float>& source, CArrayGeneric<float>& destination, int offset,
                      const float* const* phases, int numPhases);
    // Keeps the last tapsPerPhase frames of `buffer` as the history in front of n new frames.
    static void keepHistory (CArrayGeneric<float>& buffer, int n);

    int sampleRate = 0;
    int factor = 8;
    CArrayGeneric<float> input { 0.0f, 2, tapsPerPhase + 1024 };
    CArrayGeneric<float> output { 0.0f, 2, 4108 };
    CArrayGeneric<float> intermediate { 0.0f, 2, 8192 };
    CArrayGeneric<float> phaseSums { 0.0f, 1, 4 * 1024 };
};

} // namespace zanalysis
