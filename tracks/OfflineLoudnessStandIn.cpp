/*
 * Measures the integrated loudness of a whole stereo signal. Each frame of both channels passes
 * through two biquads, and the squared outputs are summed into blocks of a thirtieth of a second.
 * Every third block, the mean of the last twelve blocks becomes one window power.
 * getIntegratedLoudness pads silence, then averages the windows that pass an absolute and a
 * relative gate. setSampleRate redesigns the filters and resets all state, so it must come before
 * any frames.
 */
#include "tracks/OfflineLoudnessStandIn.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace korvix
{

OfflineLoudnessStandIn::OfflineLoudnessStandIn (int sampleRate)
{
    setSampleRate (sampleRate);
}

void OfflineLoudnessStandIn::setSampleRate (int sampleRate)
{
    // Rates of 0 or below fall back to 44100; a block is then 1470 frames, and at 48000 it is
    // 1600.
    rate = sampleRate > 0 ? sampleRate : 44100;
    blockFrames = std::max (1, rate / 30);

    // K-weighting: the standard's high shelf and high pass, designed for this rate.
    const double pi = 3.14159265358979323846;
    double k = std::tan (pi * 1681.974450955533 / rate);
    double q = 0.7071752369554196;
    const double vh = std::pow (10.0, 3.999843853973347 / 20.0);
    const double vb = std::pow (vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    shelfB[0] = (vh + vb * k / q + k * k) / a0;
    shelfB[1] = 2.0 * (k * k - vh) / a0;
    shelfB[2] = (vh - vb * k / q + k * k) / a0;
    shelfA[1] = 2.0 * (k * k - 1.0) / a0;
    shelfA[2] = (1.0 - k / q + k * k) / a0;

    k = std::tan (pi * 38.13547087602444 / rate);
    q = 0.5003270373238773;
    a0 = 1.0 + k / q + k * k;
    highPassB[0] = 1.0;
    highPassB[1] = -2.0;
    highPassB[2] = 1.0;
    highPassA[1] = 2.0 * (k * k - 1.0) / a0;
    highPassA[2] = (1.0 - k / q + k * k) / a0;

    // The filter memory and the windows belong to the old coefficients, so all of them are
    // cleared.
    reset();
}

void OfflineLoudnessStandIn::reset()
{
    for (auto& channel : state)
        for (auto& v : channel)
            v = 0.0;
    blockSum = 0.0;
    framesInBlock = 0;
    for (auto& p : ring)
        p = 0.0;
    ringIndex = 0;
    blockCounter = 0;
    windowPowers.clear();
}

void OfflineLoudnessStandIn::addFrame (double left, double right)
{
    double in[2] = { left, right };
    double sum = 0.0;

    for (int c = 0; c < 2; ++c)
    {
        auto* z = state[c];
        // Direct form II transposed, shelf then high pass.
        const double y1 = shelfB[0] * in[c] + z[0];
        z[0] = shelfB[1] * in[c] - shelfA[1] * y1 + z[1];
        z[1] = shelfB[2] * in[c] - shelfA[2] * y1;
        const double y2 = highPassB[0] * y1 + z[2];
        z[2] = highPassB[1] * y1 - highPassA[1] * y2 + z[3];
        z[3] = highPassB[2] * y1 - highPassA[2] * y2;
        sum += y2 * y2;
    }

    blockSum += sum;
    if (++framesInBlock < blockFrames)
        return;

    // A 1/30 s block ends: 400 ms windows (12 blocks) every 100 ms (3 blocks).
    ring[ringIndex] = blockSum / blockFrames;
    ringIndex = (ringIndex + 1) % 12;
    blockSum = 0.0;
    framesInBlock = 0;

    if (blockCounter++ % 3 == 0)
    {
        const double power = std::accumulate (std::begin (ring), std::end (ring), 0.0) / 12.0;
        const double lufs = 10.0 * std::log10 (power) - 0.691;
        // A silent window gives log10(0), minus infinity, which fails this range, so it never
        // reaches the gate.
        if (lufs >= -80.0 && lufs <= 32.0)
            windowPowers.push_back (power);
    }
}

void OfflineLoudnessStandIn::processBlock (const float* left, const float* right, int numFrames)
{
    for (int i = 0; i < numFrames; ++i)
        addFrame (left[i], right[i]);
}

OfflineLoudnessStandIn::Result OfflineLoudnessStandIn::getIntegratedLoudness()
{
    // At 48000 this appends 4801 zero frames.
    for (int i = 0; i < 1 + (int) (rate * 0.1); ++i)
        addFrame (0.0, 0.0);

    auto gatedMean = [this] (double threshold, double& mean)
    {
        double sum = 0.0;
        int count = 0;
        for (const auto p : windowPowers)
            if (10.0 * std::log10 (p) - 0.691 > threshold)
            {
                sum += p;
                ++count;
            }
        mean = count > 0 ? sum / count : 0.0;
        return count > 0;
    };

    double absolute = 0.0, relative = 0.0;
    // The first pass keeps windows above -70 LUFS; the second keeps those above the first mean's
    // loudness less 10 LU. If no window passes either pass, the result is invalid.
    if (! gatedMean (-70.0, absolute) || ! gatedMean (10.0 * std::log10 (absolute) - 0.691 - 10.0, relative))
        return { -9999999999.0, false };

    // Rounded to a tenth: -23.04 gives floor(-229.9) / 10 = -23.0. The check below turns a -0.0
    // into 0.
    double value = std::floor ((10.0 * std::log10 (relative) - 0.691) * 10.0 + 0.5) / 10.0;
    if (std::abs (value) < 0.01)
        value = 0.0;
    return { value, true };
}

} // namespace korvix
