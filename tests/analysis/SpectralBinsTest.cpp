#include "SpectrumTestSupport.h"

#include "analysis/CHistogramBipolar.h"
#include "analysis/CHistogramDB.h"
#include "analysis/CSpectralBandSets.h"
#include "analysis/CSpectralBinsBipolar.h"
#include "analysis/CSpectralBinsMagnitude.h"
#include "analysis/CSpectralBinsMagnitudeDB.h"
#include "analysis/CSpectralWeightingBins.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zanalysis;
using namespace spectrumtest;

namespace
{
// The largest maximum of a range curve's row within [fLow, fHigh].
double curvePeak (const CArrayGeneric<SValueRangeWithFreq>& curve, int row, double fLow, double fHigh)
{
    double peak = -1.0e300;
    for (int i = 0; i < curve.getNumColumns(); ++i)
        if (curve[row][i].frequency >= fLow && curve[row][i].frequency <= fHigh)
            peak = std::max (peak, curve[row][i].maximum);
    return peak;
}
} // namespace

// A peak between two bins keeps its height on a display coarser than the bins, where the bins
// themselves read lower by the window's scalloping loss; a bin-centred tone (whose window
// response has exact nulls a few bins away) reads its height too.
TEST (SpectralBins, PeakBetweenBinsKeepsItsHeightInTheCurve)
{
    const int n = 8192, rate = 48000;
    const double amplitude = 0.5, expected = db (0.95 * amplitude);

    for (int window : { kWindowHann, kWindowBlackman })
        for (double offset : { 0.5, 0.3, 0.0 })
        {
            const double hz = (400.0 + offset) * rate / n;
            const auto s = sine (n, rate, hz, amplitude);
            CSpectralBinsComplex spectrum;
            spectrumOf (spectrum, s, s, rate, window);
            CSpectralBinsMagnitudeDB levels;
            levels.setFromSpectrum (spectrum);

            const double binPeak = std::max (levels[0][400], levels[0][401]);
            if (offset == 0.5)
                EXPECT_LT (binPeak, expected - 1.0) << "window " << window << ": the bins alone lose the scalloping";

            CArrayGeneric<SValueRangeWithFreq> curve;
            levels.buildRangeCurve (curve, 20.0, 20000.0, 60); // about 35 bins per point near 2.3 kHz
            EXPECT_EQ (curve.getNumRows(), 2);
            EXPECT_EQ (curve.getNumColumns(), 60);
            EXPECT_NEAR (curvePeak (curve, 0, hz / 1.2, hz * 1.2), expected, 0.5) << "window " << window << ", offset " << offset;
        }
}

// The last bin has no right neighbour: the curve's right end at 44.1 kHz (display to 22050 Hz)
// follows the spectrum instead of jumping to 0 dB, and points above the bins read the fill value.
TEST (SpectralBins, CurveRightEdgeStaysWithinTheBins)
{
    const int n = 4096, rate = 44100;
    Noise noise (7);
    const auto x = noise.next (n, 0.001);
    CSpectralBinsComplex spectrum;
    spectrumOf (spectrum, x, x, rate);
    CSpectralBinsMagnitudeDB levels;
    levels.setFromSpectrum (spectrum);
    const double loudestBin = *std::max_element (levels[0], levels[0] + levels.getNumColumns());

    CArrayGeneric<SValueRangeWithFreq> curve;
    levels.buildRangeCurve (curve, 20.0, 22050.0, 200);
    for (int i = 0; i < 200; ++i)
        ASSERT_LT (curve[0][i].maximum, loudestBin + 6.0) << "point " << i << " at " << curve[0][i].frequency << " Hz";

    levels.buildRangeCurve (curve, 20.0, 40000.0, 100);
    const auto& last = curve[0][99];
    EXPECT_GT (last.frequency, 22050.0);
    EXPECT_EQ (last.minimum, kNoValue);
    EXPECT_EQ (last.maximum, kNoValue);

    CSpectralBinsBipolar values;
    values.setSize (1, spectrum.getNumColumns(), rate, 1.0);
    values.fill (0.5);
    CArrayGeneric<SValueWithFreq> upper;
    values.buildMaximumCurve (upper, 20.0, 40000.0, 100);
    EXPECT_DOUBLE_EQ (upper[0][0].value, 0.5);
    EXPECT_DOUBLE_EQ (upper[0][99].value, 0.0);
}

// Band levels are power per octave: a bin-centred sine of amplitude A reads
// 2.74 x 0.95 A / sqrt(octaves of its band), and white noise of variance s^2 reads the same
// calibration applied to its power within the band, s^2 x bandwidth / (rate / 2).
TEST (SpectralBins, BandLevelsOfSineAndWhiteNoise)
{
    const int n = 16384, rate = 48000;
    const CSpectralBandSets sets;

    {
        const double amplitude = 0.25, hz = 341.0 * rate / n; // 999.02 Hz, well inside the 1 kHz bands
        const auto s = sine (n, rate, hz, amplitude);
        CSpectralBinsComplex spectrum;
        spectrumOf (spectrum, s, scaled (s, 0.5), rate, kWindowBlackman);
        CSpectralBinsMagnitude magnitudes;
        magnitudes.setFromSpectrum (spectrum);

        for (const auto* bands : { &sets.getOctaveBands(), &sets.getThirdOctaveBands(), &sets.getCriticalBands() })
        {
            CHistogramDB bars;
            magnitudes.computeBandLevels (*bands, bars);
            ASSERT_EQ (bars.getNumColumns(), bands->size());
            for (int b = 0; b < bands->size(); ++b)
            {
                const auto& band = (*bands)[b];
                if (hz < band.lower || hz > band.upper)
                    continue;
                const double octaves = std::log2 (band.upper / band.lower);
                EXPECT_NEAR (bars[0][b].value, db (2.74 * 0.95 * amplitude / std::sqrt (octaves)), 0.1) << band.centre;
                EXPECT_NEAR (bars[1][b].value, db (2.74 * 0.95 * amplitude * 0.5 / std::sqrt (octaves)), 0.1) << band.centre;
            }
        }
    }

    {
        // Power averaged over frames, so each band's estimate settles.
        const double amplitude = 0.3, variance = amplitude * amplitude / 3.0;
        const auto& bands = sets.getOctaveBands();
        std::vector<double> power ((size_t) bands.size(), 0.0);
        Noise noise (99);
        const int frames = 16;
        for (int f = 0; f < frames; ++f)
        {
            const auto x = noise.next (n, amplitude);
            CSpectralBinsComplex spectrum;
            spectrumOf (spectrum, x, x, rate);
            CSpectralBinsMagnitude magnitudes;
            magnitudes.setFromSpectrum (spectrum);
            CHistogramDB bars;
            magnitudes.computeBandLevels (bands, bars);
            for (int b = 0; b < bands.size(); ++b)
                power[(size_t) b] += std::pow (10.0, bars[0][b].value / 10.0) / frames;
        }

        for (int b = 4; b < bands.size(); ++b) // from 250 Hz, where a band holds enough bins
        {
            const auto& band = bands[b];
            const double inBand = variance * (std::min (band.upper, rate / 2.0) - band.lower) / (rate / 2.0);
            const double expected = db (2.74 * 0.95 * std::sqrt (2.0 * inBand / std::log2 (band.upper / band.lower)));
            EXPECT_NEAR (10.0 * std::log10 (power[(size_t) b]), expected, 0.3) << band.centre;
        }
    }
}

// Bands beyond half the sample rate (the 20 kHz third octave at 32 kHz) read defined values.
TEST (SpectralBins, BandsAboveHalfTheRateReadEmptyValues)
{
    const CSpectralBandSets sets;
    const auto& bands = sets.getThirdOctaveBands();
    const int last = bands.size() - 1;
    ASSERT_GT (bands[last].lower, 16000.0);

    CSpectralBinsMagnitude magnitudes;
    magnitudes.setSize (2, 2049, 32000, 1.5);
    magnitudes.fill (0.01);
    CHistogramDB levels;
    magnitudes.computeBandLevels (bands, levels);
    EXPECT_EQ (levels[0][last].value, kNoValue);
    EXPECT_GT (levels[0][last - 1].value, -60.0) << "the 16 kHz band reaches the last bin";

    CSpectralBinsBipolar values;
    values.setSize (1, 2049, 32000, 1.5);
    values.fill (0.25);
    CHistogramBipolar minimum, maximum, mean;
    values.bandMinimum (bands, minimum);
    values.bandMaximum (bands, maximum);
    values.bandMean (bands, mean);
    EXPECT_EQ (minimum[0][last].value, 999999999.0);
    EXPECT_EQ (maximum[0][last].value, -99999999.0);
    EXPECT_EQ (mean[0][last].value, 0.0);
    EXPECT_DOUBLE_EQ (minimum[0][10].value, 0.25);
    EXPECT_DOUBLE_EQ (maximum[0][10].value, 0.25);
    EXPECT_DOUBLE_EQ (mean[0][10].value, 0.25);
    EXPECT_DOUBLE_EQ (mean[0][last - 1].value, 0.25);
}

// A, B and C weighting against the IEC 61672-1 / 60651 tables at their nominal frequencies.
TEST (SpectralBins, WeightingCurvesAtTableFrequencies)
{
    struct Row
    {
        double hz, a, b, c;
    };
    const Row table[] = {
        { 31.5, -39.4, -17.1, -3.0 },
        { 63, -26.2, -9.3, -0.8 },
        { 125, -16.1, -4.2, -0.2 },
        { 250, -8.6, -1.3, 0.0 },
        { 500, -3.2, -0.3, 0.0 },
        { 1000, 0.0, 0.0, 0.0 },
        { 2000, 1.2, -0.1, -0.2 },
        { 4000, 1.0, -0.7, -0.8 },
        { 8000, -1.1, -2.9, -3.0 },
    };

    CSpectralWeightingBins weighting;
    CSpectralBinsComplex spectrum;
    spectrum.setBins (96001, 48000, 1.0); // bins 0.25 Hz apart
    weighting.syncTo (spectrum);

    for (int index = 5; index <= 7; ++index)
    {
        weighting.setWeightingIndex (index);
        EXPECT_EQ (weighting.getMode(), index - 3);
        EXPECT_EQ (weighting[0][0], 1.0e-5);
        for (const auto& row : table)
        {
            const double expected = index == 5 ? row.a : index == 6 ? row.b
                                                                    : row.c;
            EXPECT_NEAR (db (weighting[0][(int) std::lround (row.hz * 4.0)]), expected, 0.2) << "index " << index << " at " << row.hz;
        }
    }

    // A tilt of T dB per octave passes 0 dB at its pivot (487 Hz at 44.1 kHz) and T dB an octave up.
    spectrum.setBins (44101, 44100, 1.0);
    weighting.syncTo (spectrum);
    weighting.setWeightingIndex (3);
    EXPECT_EQ (weighting.getMode(), CSpectralWeightingBins::modeTilt);
    const double pivot = 22050.0 / 2048.0 * std::pow (2.0, 5.5);
    const auto at = [&] (double hz) { return db (weighting[0][(int) std::lround (hz * 2.0)]); };
    EXPECT_NEAR (at (pivot), 0.0, 0.1);
    EXPECT_NEAR (at (2.0 * pivot), 4.5, 0.1);
    EXPECT_NEAR (at (pivot / 4.0), -9.0, 0.1);

    weighting.setWeightingIndex (0);
    EXPECT_EQ (weighting[0][100], 1.0);
}

TEST (SpectralBins, AccumulatorRulesAfterAReset)
{
    CSpectralBinsMagnitudeDB current, peak, infinite, average;
    current.setSize (1, 4, 48000, 1.0);
    const auto feed = [&] (double level) { current.fill (level); };

    // Reset: the first update copies the source; hold 0 and release 0 keep the highest level.
    feed (-30.0);
    peak.updatePeakHold (current, 0.1, 0.0, 0.0);
    EXPECT_EQ (peak[0][2], -30.0);
    feed (-10.0);
    peak.updatePeakHold (current, 0.1, 0.0, 0.0);
    feed (-50.0);
    for (int i = 0; i < 20; ++i)
        peak.updatePeakHold (current, 0.1, 0.0, 0.0);
    EXPECT_EQ (peak[0][2], -10.0);

    // A release of 20 dB/s after a hold of 0.5 s (steps of 1/8 s: four held, then six released).
    peak.resetToDefault();
    feed (-10.0);
    peak.updatePeakHold (current, 0.125, 0.5, 20.0);
    feed (-80.0);
    for (int i = 0; i < 10; ++i)
        peak.updatePeakHold (current, 0.125, 0.5, 20.0);
    EXPECT_DOUBLE_EQ (peak[0][0], -10.0 - 20.0 * 0.75);

    // The infinite average reads -120 dB for its first 0.05 s, then weighs dt / elapsed.
    feed (-20.0);
    infinite.updateInfinite (current, 0.03);
    EXPECT_EQ (infinite[0][1], -120.0);
    infinite.updateInfinite (current, 0.03);
    EXPECT_EQ (infinite[0][1], -120.0);
    infinite.updateInfinite (current, 0.06); // elapsed 0.06 before: w = 1
    EXPECT_NEAR (infinite[0][1], -20.0, 1.0e-9);

    // The exponential average in dB with a = exp(-2 pi dt / T).
    average.updateAverage (current, 0.1, 1.0);
    feed (-40.0);
    average.updateAverage (current, 0.1, 1.0);
    const double a = std::exp (-2.0 * M_PI * 0.1);
    EXPECT_NEAR (average[0][3], a * -20.0 + (1.0 - a) * -40.0, 1.0e-9);

    // Bipolar envelopes: release 10 moves a held value by 0.5 per second.
    CSpectralBinsBipolar source, upper, lower, bipolarInfinite;
    source.setSize (1, 3, 48000, 1.0);
    source.fill (0.8);
    upper.updateUpperHold (source, 0.1, 0.0, 10.0);
    source.fill (-0.8);
    lower.updateLowerHold (source, 0.1, 0.0, 10.0);
    source.fill (0.0);
    for (int i = 0; i < 10; ++i)
    {
        upper.updateUpperHold (source, 0.1, 0.0, 10.0);
        lower.updateLowerHold (source, 0.1, 0.0, 10.0);
    }
    EXPECT_NEAR (upper[0][0], 0.3, 1.0e-9);
    EXPECT_NEAR (lower[0][0], -0.3, 1.0e-9);

    source.fill (0.6);
    bipolarInfinite.updateInfinite (source, 0.1); // elapsed 0: takes the source whole
    source.fill (0.0);
    bipolarInfinite.updateInfinite (source, 0.1);
    EXPECT_NEAR (bipolarInfinite[0][0], 0.0, 1.0e-12) << "w = dt / elapsed = 1";
    bipolarInfinite.updateInfinite (source, 0.2);
    source.fill (0.8);
    bipolarInfinite.updateInfinite (source, 0.1); // w = 0.1 / 0.4
    EXPECT_NEAR (bipolarInfinite[0][0], 0.2, 1.0e-12);
}

TEST (SpectralBins, BandBarsRulesAndGraphPositions)
{
    const CSpectralBandSets sets;
    const auto& octaves = sets.getOctaveBands();
    ASSERT_EQ (octaves.size(), 11);
    EXPECT_DOUBLE_EQ (octaves[0].lower, 11.0);
    EXPECT_DOUBLE_EQ (octaves[10].upper, 22627.4);
    EXPECT_DOUBLE_EQ (sets.getThirdOctaveBands()[0].lower, 13.9);
    EXPECT_EQ (sets.getCriticalBands().size(), 24);

    CHistogramDB current, peak, average, infinite;
    current.setSize (1, octaves.size());
    for (int b = 0; b < octaves.size(); ++b)
        current[0][b] = { -20.0, octaves[b].lower, octaves[b].upper, octaves[b].centre };

    infinite.updateInfinite (current, 0.04);
    EXPECT_EQ (infinite[0][5].value, -120.0);
    EXPECT_EQ (infinite[0][5].lowerEdge, octaves[5].lower);
    infinite.updateInfinite (current, 0.04);
    infinite.updateInfinite (current, 0.08); // w = 1
    EXPECT_NEAR (infinite[0][5].value, -20.0, 1.0e-9);

    // Bars average amplitudes, not levels.
    average.updateAverage (current, 0.1, 1.0);
    EXPECT_EQ (average[0][0].value, -20.0);
    for (int b = 0; b < octaves.size(); ++b)
        current[0][b].value = -40.0;
    average.updateAverage (current, 0.1, 1.0);
    const double a = std::exp (-2.0 * M_PI * 0.1);
    EXPECT_NEAR (average[0][0].value, db (a * 0.1 + (1.0 - a) * 0.01), 1.0e-9);

    peak.updatePeakHold (current, 0.1, 0.0, 0.0);
    EXPECT_EQ (peak[0][3].value, -40.0);
    peak.resetToDefault();
    EXPECT_EQ (peak[0][3].value, kNoValue);

    CArrayGeneric<SGraphHistogramBarDB> graph;
    infinite.fillGraphBars (graph);
    ASSERT_EQ (graph.getNumColumns(), 11);
    EXPECT_DOUBLE_EQ (graph[0][0].lowerPosition, 0.0);
    EXPECT_DOUBLE_EQ (graph[0][10].upperPosition, 1.0);
    EXPECT_NEAR (graph[0][5].lowerPosition, std::log2 (octaves[5].lower / 11.0) / std::log2 (22627.4 / 11.0), 1.0e-12);
    EXPECT_EQ (graph[0][5].centre, 500.0);

    CHistogramBipolar bipolar, bipolarSource;
    bipolarSource.setSize (1, 2);
    bipolarSource[0][0].value = 1.0;
    bipolar.updateLowerHold (bipolarSource, 0.1, 0.0, 10.0);
    bipolarSource[0][0].value = 0.0;
    bipolar.updateAverage (bipolarSource, 0.1, 0.5);
    EXPECT_NEAR (bipolar[0][0].value, std::exp (-2.0 * M_PI * 0.2), 1.0e-12);
}
