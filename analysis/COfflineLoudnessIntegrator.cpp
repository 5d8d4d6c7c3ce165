/*
 * Measures integrated loudness: each block is copied into fixed slices, K-weighted, its squared
 * energy summed, and the weighted signal pushed to the windower, which calls processLoudnessBlock
 * back with finished windows. Only windows four 100 ms units long that the windower marks as
 * gating windows reach the gate. getIntegratedLoudness reads the gate, or the mean weighted power
 * when no such window was seen.
 */
#include "analysis/COfflineLoudnessIntegrator.h"

#include "analysis/LevelMath.h"
#include "analysis/ScopedFlushDenormals.h"

#include <algorithm>

namespace zanalysis
{

COfflineLoudnessIntegrator::COfflineLoudnessIntegrator (int rate)
{
    windower.addClient (this, 4);
    setSampleRate (rate);
}

void COfflineLoudnessIntegrator::setSampleRate (int rate)
{
    sampleRate = rate;
    filter.setSampleRate (rate);
    windower.setSampleRate (rate);
    // Resets after a rate change so that filter state and counters from the old rate never mix
    // with the new one.
    reset();
}

void COfflineLoudnessIntegrator::reset()
{
    wholeWindows = 0;
    weightedEnergy = 0.0;
    frames = 0;
    filter.resetState();
    windower.reset();
    gate.reset();
    // The gate is started again after its reset, because processLoudnessBlock adds windows only
    // while it is accumulating.
    gate.start();
}

template <typename Sample>
void COfflineLoudnessIntegrator::stageAndProcess (const Sample* left, const Sample* right, int n)
{
    const ScopedFlushDenormals noDenormals;
    for (int done = 0; done < n; done += sliceFrames)
    {
        // A 20000-frame call runs as slices of 8192, 8192 and 3616 frames.
        const int m = std::min (sliceFrames, n - done);
        input.setSize (2, m);
        for (int ch = 0; ch < 2; ++ch)
        {
            const Sample* src = ch == 0 ? left : right;
            if (src != nullptr)
                std::copy (src + done, src + done + m, input[ch]);
            else
                std::fill (input[ch], input[ch] + m, 0.0);
        }
        filter.process (input);
        const auto& weighted = filter.getOutput();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < m; ++i)
                weightedEnergy += weighted[ch][i] * weighted[ch][i];
        // Counts frames, not samples, so the fallback divides the two-channel energy sum by the
        // frame count: the sum of both channels' mean squares.
        frames += m;
        windower.push (weighted);
    }
}

void COfflineLoudnessIntegrator::processBlock (const CArrayGeneric<double>& block)
{
    stageAndProcess (block.getNumRows() > 0 ? block[0] : nullptr,
                     block.getNumRows() > 1 ? block[1] : nullptr,
                     block.getNumColumns());
}

void COfflineLoudnessIntegrator::processBlock (const float* left, const float* right, int n)
{
    stageAndProcess (left, right, n);
}

SValueValid COfflineLoudnessIntegrator::getIntegratedLoudness()
{
    // No silence is appended: a window reaching into padding would read low, and a trailing
    // part shorter than the 100 ms hop is left out as the standard's gating blocks leave it out.
    if (gate.isValid())
        return roundToTenth (gate.getLoudness());

    // The fallback runs only when no whole window was offered, and it still returns nothing below
    // the -70 LUFS absolute gate.
    if (wholeWindows == 0 && frames > 0)
    {
        const double lufs = lufsFromPower (weightedEnergy / (double) frames);
        if (lufs >= -70.0)
            return roundToTenth (lufs);
    }
    return {};
}

void COfflineLoudnessIntegrator::processLoudnessBlock (const SLoudnessBlock& window, int lengthIn100ms)
{
    if (lengthIn100ms != 4)
        return;

    // Windows outside -80..+32 LUFS are still counted in wholeWindows, so they disable the
    // fallback, but they are not gated.
    if (gate.isAccumulating() && windower.isGatingWindow (3 * lengthIn100ms))
    {
        ++wholeWindows;
        if (window.loudness >= -80.0 && window.loudness <= 32.0)
            gate.addBlock (window);
    }
}

} // namespace zanalysis
