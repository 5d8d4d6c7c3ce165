/*
 * Measures true peaks by oversampling each stereo chunk before the base class takes its block
 * peaks. processChunk converts the chunk to float behind a history of tapsPerPhase frames and
 * interpolates it with the polyphase filter by the factor set from the sample rate. For 8×, it
 * runs 4× and then 2×. Where an original sample is louder than the interpolated value at its
 * position, the original is kept. The result is pushed to the splitter, which setSampleRate set to
 * the oversampled rate, so setSampleRate must come first.
 */
#include "analysis/CLoudnessTruePeakAnalyser.h"

#include <array>
#include <cmath>

namespace zanalysis
{

namespace
{
constexpr int taps = CLoudnessTruePeakAnalyser::tapsPerPhase;

// The four phases of the 48-tap interpolating filter of ITU-R BS.1770-4, Annex 2, as printed.
constexpr float h0[taps] = { 0.0017089843750f, 0.0109863281250f, -0.0196533203125f, 0.0332031250000f,
                             -0.0594482421875f, 0.1373291015625f, 0.9721679687500f, -0.1022949218750f,
                             0.0476074218750f, -0.0266113281250f, 0.0148925781250f, -0.0083007812500f };
constexpr float h1[taps] = { -0.0291748046875f, 0.0292968750000f, -0.0517578125000f, 0.0891113281250f,
                             -0.1665039062500f, 0.4650878906250f, 0.7797851562500f, -0.2003173828125f,
                             0.1015625000000f, -0.0582275390625f, 0.0330810546875f, -0.0189208984375f };
constexpr float h2[taps] = { -0.0189208984375f, 0.0330810546875f, -0.0582275390625f, 0.1015625000000f,
                             -0.2003173828125f, 0.7797851562500f, 0.4650878906250f, -0.1665039062500f,
                             0.0891113281250f, -0.0517578125000f, 0.0292968750000f, -0.0291748046875f };
constexpr float h3[taps] = { -0.0083007812500f, 0.0148925781250f, -0.0266113281250f, 0.0476074218750f,
                             -0.1022949218750f, 0.9721679687500f, 0.1373291015625f, -0.0594482421875f,
                             0.0332031250000f, -0.0196533203125f, 0.0109863281250f, 0.0017089843750f };

constexpr const float* fourPhases[] = { h0, h1, h2, h3 };
// 2× oversampling uses phases 0 and 2 of the four-phase set.
constexpr const float* evenPhases[] = { h0, h2 };
}

CLoudnessTruePeakAnalyser::CLoudnessTruePeakAnalyser() = default;

// For example, 44100 Hz gets 8× (352800 Hz), 48000 gets 4×, 96000 gets 2× and 192000 or above is
// left as is.
int CLoudnessTruePeakAnalyser::oversamplingFactorFor (int rate) noexcept
{
    if (rate < 48000)
        return 8;
    if (rate < 96000)
        return 4;
    if (rate < 192000)
        return 2;
    return 1;
}

void CLoudnessTruePeakAnalyser::setSampleRate (int rate)
{
    sampleRate = rate;
    factor = oversamplingFactorFor (rate);
    // Running the splitter at the oversampled rate keeps each block at 1/30 s of signal.
    setSplitterRate (rate * factor);
    reset();
}

void CLoudnessTruePeakAnalyser::reset()
{
    resetPeaks();
    // Emptying the buffers drops the filter history, so the next chunk is filtered against zeros.
    emptyBuffers();
}

void CLoudnessTruePeakAnalyser::startPeriod()
{
    restartPeriod (true);
    emptyBuffers();
}

void CLoudnessTruePeakAnalyser::stopPeriod()
{
    restartPeriod (false);
    emptyBuffers();
}

void CLoudnessTruePeakAnalyser::emptyBuffers()
{
    input.setEmpty();
    output.setEmpty();
    intermediate.setEmpty();
}

void CLoudnessTruePeakAnalyser::keepHistory (CArrayGeneric<float>& buffer, int n)
{
    // Saved aside: growing the buffer past its storage would discard its contents.
    std::array<std::array<float, taps>, 2> history {};
    // A buffer shorter than the history, such as one just emptied, keeps the zero-initialised
    // history.
    if (buffer.getNumColumns() >= taps)
        for (int r = 0; r < 2; ++r)
            std::copy (buffer[r] + buffer.getNumColumns() - taps, buffer[r] + buffer.getNumColumns(), history[(size_t) r].begin());

    // The buffer becomes taps columns of history followed by n columns for the new frames.
    buffer.setSize (2, taps + n);
    for (int r = 0; r < 2; ++r)
        std::copy (history[(size_t) r].begin(), history[(size_t) r].end(), buffer[r]);
}

void CLoudnessTruePeakAnalyser::processChunk (const CArrayGeneric<double>& chunk)
{
    const int m = chunk.getNumColumns();
    if (m <= 0 || chunk.getNumRows() < 1)
        return;

    keepHistory (input, m);
    for (int r = 0; r < 2; ++r)
    {
        // Mono input fills both rows from its single channel.
        const double* x = chunk[std::min (r, chunk.getNumRows() - 1)];
        float* y = input[r] + taps;
        for (int i = 0; i < m; ++i)
            y[i] = (float) x[i];
    }

    switch (factor)
    {
        case 1:
            output.setSize (2, m);
            for (int r = 0; r < 2; ++r)
                std::copy (input[r] + taps, input[r] + taps + m, output[r]);
            break;

        case 2:
            output.setSize (2, 2 * m);
            interpolate (input, output, 0, evenPhases, 2);
            break;

        case 4:
            output.setSize (2, 4 * m);
            interpolate (input, output, 0, fourPhases, 4);
            break;

        default:
            // The intermediate buffer keeps its own history, and the 4× result is written after it
            // at offset taps so the 2× pass can reach back into it.
            keepHistory (intermediate, 4 * m);
            interpolate (input, intermediate, taps, fourPhases, 4);
            output.setSize (2, 8 * m);
            interpolate (intermediate, output, 0, evenPhases, 2);
            break;
    }

    if (factor > 1)
        keepInputPeaks (m);

    splitter.push (output);
}

void CLoudnessTruePeakAnalyser::keepInputPeaks (int m)
{
    for (int r = 0; r < 2; ++r)
    {
        const float* x = input[r] + taps;
        float* y = output[r];
        for (int n = 0; n < m; ++n)
            if (std::abs (x[n]) > std::abs (y[factor * n]))
                y[factor * n] = x[n];
    }
}

void CLoudnessTruePeakAnalyser::interpolate (const CArrayGeneric<float>& source, CArrayGeneric<float>& destination,
                                             int offset, const float* const* phases, int numPhases)
{
    // One phase at a time over all frames, tap by tap: the same sums in the same order as frame
    // by frame, but the inner loop runs over consecutive frames and vectorises.
    const int frames = source.getNumColumns() - taps;
    phaseSums.setSize (1, frames);
    float* sum = phaseSums[0];
    for (int r = 0; r < 2; ++r)
    {
        const float* x = source[r] + taps; // x[n - i] reaches 11 frames into the history
        float* y = destination[r] + offset;
        for (int k = 0; k < numPhases; ++k)
        {
            const float* h = phases[k];
            std::fill (sum, sum + frames, 0.0f);
            for (int i = 0; i < taps; ++i)
            {
                const float hi = h[i];
                const float* xi = x - i;
                for (int n = 0; n < frames; ++n)
                    sum[n] += xi[n] * hi;
            }
            for (int n = 0; n < frames; ++n)
                y[numPhases * n + k] = sum[n];
        }
    }
}

} // namespace zanalysis
