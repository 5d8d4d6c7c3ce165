#pragma once

#include "analysis/CIntegratedLoudnessGate.h"
#include "analysis/CKWeightingFilter.h"
#include "analysis/CLoudnessBlockWindower.h"

namespace zanalysis
{

// Integrated loudness (BS.1770-4 gating) of a whole recording, fed in chunks of any size
// from one thread at a time: K-weighting, 1/30 s blocks, 400 ms windows every 100 ms, absolute
// gate -70 LUFS, relative gate -10 LU. The result does not depend on how the audio is chunked.
//
//     COfflineLoudnessIntegrator integrator (sampleRate);
//     for each chunk: integrator.processBlock (left, right, frames);
//     auto result = integrator.getIntegratedLoudness(); // {LUFS rounded to 0.1, valid}
class COfflineLoudnessIntegrator : public ILoudnessBlockProcessor
{
public:
    explicit COfflineLoudnessIntegrator (int sampleRate);

    void setSampleRate (int rate);
    int getSampleRate() const noexcept { return sampleRate; }

    // Starts a new measurement.
    void reset();

    // Two rows of doubles (left, right).
    void processBlock (const CArrayGeneric<double>& block);

    // n frames of single-precision samples; a null channel counts as silence.
    void processBlock (const float* left, const float* right, int n);

    // {LUFS rounded to 0.1, true}, or {kNoValue, false} when nothing passed the gates. Only
    // windows that lie wholly inside the audio are gated; audio shorter than the first such
    // window is measured as one window of its own length.
    SValueValid getIntegratedLoudness();

    void processLoudnessBlock (const SLoudnessBlock& window, int lengthIn100ms) override;

private:
    // Input is staged and filtered in slices of this many frames, so memory stays small
    // whatever chunk size the caller uses.
    static constexpr int sliceFrames = 8192;

    template <typename Sample>
    void stageAndProcess (const Sample* left, const Sample* right, int n);

    int wholeWindows = 0; // windows offered to the gate, whatever their level
    int sampleRate = 0;
    double weightedEnergy = 0.0; // sum of the K-weighted squares of both channels
    long long frames = 0;
    CKWeightingFilter filter;
    CLoudnessBlockWindower windower;
    CIntegratedLoudnessGate gate;
    CArrayGeneric<double> input { 0.0, 2, sliceFrames };
};

} // namespace zanalysis
