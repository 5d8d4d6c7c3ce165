/*
 * Per-channel biquads, set from the sample rate, filter each chunk through the shelf into a work
 * buffer and from there through the high pass into the output. Each stage keeps its channels' last
 * two inputs and outputs between chunks, so consecutive chunks join without a seam.
 */
#include "analysis/CKWeightingFilter.h"

#include <algorithm>
#include <cmath>

namespace zanalysis
{

CKWeightingFilter::CKWeightingFilter()
{
    // Rate 0 makes the filter a pass-through until a real rate is set.
    setSampleRate (0);
}

void CKWeightingFilter::resetState()
{
    shelf.state = {};
    highPass.state = {};
}

void CKWeightingFilter::setSampleRate (int rate)
{
    resetState();
    if (rate <= 0)
    {
        // No rate yet: pass the signal through unchanged.
        shelf.c = {};
        // Default coefficients are b0 = 1 with every other coefficient 0, so y = x.
        highPass.c = {};
        return;
    }

    const double fs = rate;

    { // Pre-filter: high shelf of about +4 dB above 1.7 kHz (head effects).
        const double f0 = 1681.974450955533;
        const double q = 0.7071752369554196;
        const double vh = 1.584864701130855;
        const double vbOverQ = std::pow (vh, 0.4996667741545416) / q;
        // Bilinear transform with tan prewarping, so f0 maps exactly onto the digital frequency.
        // Dividing by d normalises a0 to 1, which is why a0 is not stored.
        const double k = std::tan (M_PI * f0 / fs);
        const double d = 1.0 + k / q + k * k;
        shelf.c = { (vh + vbOverQ * k + k * k) / d,
                    2.0 * (k * k - vh) / d,
                    (vh - vbOverQ * k + k * k) / d,
                    2.0 * (k * k - 1.0) / d,
                    (1.0 - k / q + k * k) / d };
    }

    { // RLB weighting: second-order high pass at 38 Hz; the numerator stays (1, -2, 1).
        const double f0 = 38.13547087602444;
        const double q = 0.5003270373238773;
        const double k = std::tan (M_PI * f0 / fs);
        const double d = 1.0 + k / q + k * k;
        // The same prewarping and normalisation as the shelf. Only the denominator depends on the
        // rate.
        highPass.c = { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / d, (1.0 - k / q + k * k) / d };
    }
}

void CKWeightingFilter::process (const CArrayGeneric<double>& input)
{
    processStage (shelf, input, work);
    processStage (highPass, work, output);
}

void CKWeightingFilter::processStage (Stage& stage, const CArrayGeneric<double>& source, CArrayGeneric<double>& destination)
{
    const int rows = source.getNumRows(), n = source.getNumColumns();
    // The destination is sized to the source, so the output always has as many rows and frames as
    // the input chunk.
    destination.setSize (rows, n);
    const auto& c = stage.c;

    for (int r = 0; r < rows; ++r)
    {
        const double* x = source[r];
        double* y = destination[r];
        // Channels beyond the two stored states are copied through unchanged.
        if (r >= (int) stage.state.size())
        {
            std::copy (x, x + n, y);
            continue;
        }

        // Works on a local copy of the channel's state and writes it back after the chunk.
        auto s = stage.state[(size_t) r];
        for (int i = 0; i < n; ++i)
        {
            const double in = x[i];
            // Direct form I: y[n] = b0·x[n] + b1·x[n-1] + b2·x[n-2] - a1·y[n-1] - a2·y[n-2], with
            // a0 already normalised to 1.
            const double out = c.b0 * in + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2;
            s.x2 = s.x1;
            s.x1 = in;
            s.y2 = s.y1;
            s.y1 = out;
            y[i] = out;
        }
        stage.state[(size_t) r] = s;
    }
}

} // namespace zanalysis
