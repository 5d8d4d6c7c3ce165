#include "SpectrumTestSupport.h"
#include "TestSignals.h"

#include "analysis/CSpectralCorrelationAnalyser.h"
#include "analysis/CSpectralPanAnalyser.h"
#include "analysis/CSpectrumAnalyser.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zanalysis;
using namespace spectrumtest;

namespace
{
using testsignals::rate;
constexpr int frameLength = 8192;

// The extreme of a curve's row within [fLow, fHigh].
template <typename Point, typename Get>
double extremeOver (const CArrayGeneric<Point>& curve, int row, double fLow, double fHigh, bool maximum, Get get)
{
    double best = maximum ? -1.0e300 : 1.0e300;
    for (int i = 0; i < curve.getNumColumns(); ++i)
        if (curve[row][i].frequency >= fLow && curve[row][i].frequency <= fHigh)
            best = maximum ? std::max (best, get (curve[row][i])) : std::min (best, get (curve[row][i]));
    return best;
}

double peakLevel (const SSpectrumResults& r, int row, double fLow, double fHigh)
{
    return extremeOver (r.curve, row, fLow, fHigh, true, [] (const SValueRangeWithFreq& p) { return p.maximum; });
}
} // namespace

// Channel mode 0 averages the complex bins (antiphase parts cancel), 1 and 2 pick a channel;
// each gives one row.
TEST (SpectrumAnalyser, ChannelModesAndPeakLevel)
{
    const double hz = 1000.0, amplitude = 0.5;
    const auto left = sine (frameLength, rate, hz, amplitude);
    CSpectralBinsComplex spectrum;
    spectrumOf (spectrum, left, scaled (left, -0.5), rate);

    struct Case
    {
        int mode;
        double gain;
    };
    for (const auto& c : { Case { 0, 0.25 }, Case { 1, 1.0 }, Case { 2, 0.5 } })
    {
        Synchronous<CSpectrumAnalyser> a;
        a.setChannelMode (c.mode);
        a.run (0.02, spectrum);

        SSpectrumResults peak, average;
        a.copyPeakResults (peak);
        a.copyAverageResults (average);
        ASSERT_EQ (peak.curve.getNumRows(), 1) << "mode " << c.mode;
        EXPECT_EQ (peak.curve.getNumColumns(), 200);
        EXPECT_EQ (peak.bars.getNumColumns(), 0);
        EXPECT_NEAR (peakLevel (peak, 0, 900.0, 1100.0), db (0.95 * amplitude * c.gain), 0.5) << "mode " << c.mode;
        EXPECT_NEAR (peakLevel (average, 0, 900.0, 1100.0), db (0.95 * amplitude * c.gain), 0.5) << "mode " << c.mode;
    }

    // Fully opposite channels leave nothing in the mean.
    Synchronous<CSpectrumAnalyser> a;
    spectrumOf (spectrum, left, scaled (left, -1.0), rate);
    a.run (0.02, spectrum);
    SSpectrumResults peak;
    a.copyPeakResults (peak);
    EXPECT_LE (peakLevel (peak, 0, 20.0, 20000.0), -200.0);
}

// Through its worker: a graph request without a new spectrum still shows a changed setting (the
// curve's points).
TEST (SpectrumAnalyser, RequestWithoutNewSpectrumShowsChangedSettings)
{
    CSpectrumAnalyser a;
    a.startWorker();
    a.setSampleRate (rate);
    a.setEnabled (true);
    CSpectralBinsComplex spectrum;
    spectrumOf (spectrum, sine (frameLength, rate, 1000.0, 0.5), sine (frameLength, rate, 1000.0, 0.5), rate);

    const auto columnsAfterRequest = [&] (int expected) {
        a.setElapsedFrames (480);
        SSpectrumResults peak;
        for (int i = 0; i < 5000; ++i)
        {
            a.copyPeakResults (peak);
            if (peak.curve.getNumColumns() == expected)
                return true;
            juce::Thread::sleep (1);
        }
        return false;
    };

    a.acceptSpectrum (spectrum);
    a.setDisplayRange (200, 20.0, 20000.0);
    ASSERT_TRUE (columnsAfterRequest (200));
    a.setDisplayRange (300, 20.0, 20000.0);
    EXPECT_TRUE (columnsAfterRequest (300));
}

// The A, B and C weightings lower a 100 Hz tone by their table values; flat leaves it alone.
TEST (SpectrumAnalyser, WeightingAppliesToTheCurves)
{
    const double hz = 100.0, amplitude = 0.5;
    const auto s = sine (frameLength * 2, rate, hz, amplitude);
    CSpectralBinsComplex spectrum;
    spectrumOf (spectrum, s, s, rate);

    struct Case
    {
        int weighting;
        double expected;
    };
    for (const auto& c : { Case { 0, 0.0 }, Case { 5, -19.1 }, Case { 6, -5.6 }, Case { 7, -0.3 } })
    {
        Synchronous<CSpectrumAnalyser> a;
        a.setWeighting (c.weighting);
        a.run (0.02, spectrum);
        SSpectrumResults peak;
        a.copyPeakResults (peak);
        EXPECT_NEAR (peakLevel (peak, 0, 90.0, 110.0) - db (0.95 * amplitude), c.expected, 0.3) << "weighting " << c.weighting;
    }
}

// Peak hold, the exponential and the infinite average over a level step, and the restarts.
TEST (SpectrumAnalyser, PeakHoldAveragesAndRestarts)
{
    const auto loud = sine (frameLength, rate, 1000.0, 0.5), quiet = scaled (loud, 0.1);
    CSpectralBinsComplex loudSpectrum, quietSpectrum;
    spectrumOf (loudSpectrum, loud, loud, rate);
    spectrumOf (quietSpectrum, quiet, quiet, rate);
    const double loudDb = db (0.95 * 0.5), quietDb = loudDb - 20.0;

    Synchronous<CSpectrumAnalyser> a;
    a.setChannelMode (1);
    a.setAveragingTime (1.0);
    a.run (0.02, loudSpectrum);
    for (int i = 0; i < 50; ++i)
        a.run (0.02, quietSpectrum);

    SSpectrumResults peak, average;
    a.copyPeakResults (peak);
    a.copyAverageResults (average);
    EXPECT_NEAR (peakLevel (peak, 0, 900.0, 1100.0), loudDb, 0.5) << "hold 0 and release 0 keep the maximum";
    EXPECT_NEAR (peakLevel (average, 0, 900.0, 1100.0), quietDb, 0.5) << "one second at a time constant of 1 s";

    // The infinite average shows -120 dB for its first 0.05 s after the switch; from then on each
    // step weighs dt / elapsed, so the -120 dB start fades as 0.04 s / elapsed.
    a.setInfiniteAveraging (true);
    a.run (0.02, loudSpectrum);
    a.copyAverageResults (average);
    EXPECT_NEAR (peakLevel (average, 0, 900.0, 1100.0), -120.0, 1.0e-6);
    for (int i = 1; i < 500; ++i)
        a.run (0.02, loudSpectrum);
    a.copyAverageResults (average);
    a.copyPeakResults (peak); // the loud tone's curve
    const double loudCurve = peakLevel (peak, 0, 900.0, 1100.0);
    EXPECT_NEAR (peakLevel (average, 0, 900.0, 1100.0), loudCurve + (-120.0 - loudCurve) * 0.04 / 9.98, 0.05);

    // A peak-hold reset starts the peak from the current spectrum.
    a.requestPeakHoldReset();
    a.run (0.02, quietSpectrum);
    a.copyPeakResults (peak);
    EXPECT_NEAR (peakLevel (peak, 0, 900.0, 1100.0), quietDb, 0.5);

    // A release of 100 dB/s after 0.11 s of hold: five of the ten steps release.
    a.setPeakHold (0.11, 100.0);
    a.run (0.02, loudSpectrum);
    for (int i = 0; i < 10; ++i)
        a.run (0.02, quietSpectrum);
    a.copyPeakResults (peak);
    EXPECT_NEAR (peakLevel (peak, 0, 900.0, 1100.0), std::max (quietDb, loudDb - 100.0 * 0.1), 0.6);
}

// Band plot types carry bars and no curve or grid lines; the curve carries the requested points
// and the grid lines inside the display range.
TEST (SpectrumAnalyser, PlotTypesGridLinesAndSpans)
{
    const auto s = sine (frameLength, rate, 1000.0, 0.5);
    CSpectralBinsComplex spectrum;
    spectrumOf (spectrum, s, scaled (s, 0.5), rate);

    Synchronous<CSpectrumAnalyser> a;
    CValueList<double> first, second;
    for (double f : { 10.0, 100.0, 1000.0, 10000.0 })
        first.add (f);
    second.add (500.0);
    second.add (30000.0);
    a.setGridFrequencies (first, second);
    a.setDisplayRange (150, 20.0, 20000.0);
    a.run (0.02, spectrum);

    SSpectrumResults peak;
    a.copyPeakResults (peak);
    EXPECT_TRUE (peak.isCurveMode());
    EXPECT_EQ (peak.curve.getNumColumns(), 150);
    ASSERT_EQ (peak.gridLines.size(), 4);
    EXPECT_EQ (peak.gridLines[0].kind, 1);
    EXPECT_EQ (peak.gridLines[0].frequency, 100.0);
    EXPECT_NEAR (peak.gridLines[0].position, std::log2 (5.0) / std::log2 (1000.0), 1.0e-12);
    EXPECT_EQ (peak.gridLines[3].kind, 2);
    EXPECT_EQ (peak.gridLines[3].frequency, 500.0);
    EXPECT_DOUBLE_EQ (a.getFrequencySpan().lowest, 20.0);

    a.setChannelMode (3); // not a mode: both channels stay
    a.setPlotType (3);
    a.run (0.02, spectrum);
    a.copyPeakResults (peak);
    EXPECT_TRUE (peak.isBandMode());
    EXPECT_EQ (peak.curve.getNumColumns(), 0);
    EXPECT_EQ (peak.gridLines.size(), 0);
    ASSERT_EQ (peak.bars.getNumRows(), 2);
    ASSERT_EQ (peak.bars.getNumColumns(), 24);
    EXPECT_DOUBLE_EQ (peak.bars[0][0].lowerPosition, 0.0);
    EXPECT_DOUBLE_EQ (peak.bars[1][23].upperPosition, 1.0);
    EXPECT_NEAR (peak.bars[0][8].value - peak.bars[1][8].value, db (2.0), 0.05) << "the 1 kHz band of both channels";
    EXPECT_DOUBLE_EQ (a.getFrequencySpan().lowest, 20.0);
    EXPECT_DOUBLE_EQ (a.getFrequencySpan().highest, 15500.0);

    SSpectrumResults cleared;
    a.copyAndClearResults (cleared);
    EXPECT_EQ (cleared.bars.getNumColumns(), 24);
    EXPECT_EQ (cleared.bars[0][8].value, kNoValue);

    // Zones: a change restarts the zone bars only when a zone actually changes.
    a.setPlotType (4);
    a.setZoneFrequencies (100.0, 500.0, 1000.0, 10000.0);
    a.run (0.02, spectrum);
    a.copyPeakResults (peak);
    ASSERT_EQ (peak.bars.getNumColumns(), 5);
    EXPECT_EQ (peak.bars[0][2].lowerEdge, 500.0);
    EXPECT_EQ (a.getFrequencySpan().highest, 20000.0);

    CSpectralBinsComplex silence;
    silence.setBins (frameLength / 2 + 1, rate, spectrum.getNoiseBandwidthFactor());
    a.setZoneFrequencies (100.0, 500.0, 1000.0, 10000.0);
    a.run (0.02, silence);
    a.copyPeakResults (peak);
    EXPECT_GT (peak.bars[0][2].value, -20.0) << "same zones: the peak bars are kept";
    a.setZoneFrequencies (100.0, 600.0, 1000.0, 10000.0);
    a.run (0.02, silence);
    a.copyPeakResults (peak);
    EXPECT_EQ (peak.bars[0][2].value, kNoValue) << "a changed zone restarts the bars";
}

// Panorama and correlation per frequency: a hard-left tone over centred noise pans fully left at
// its frequency and stays centred elsewhere; mono reads correlation +1, opposite polarity -1,
// one channel alone 0, and independent noise on both channels averages near 0.
TEST (BipolarSpectralAnalysers, PanoramaAndCorrelationOfGeneratedSignals)
{
    Noise noise (3);
    const auto bed = noise.next (frameLength, 0.01);
    const double toneHz = 5000.0;
    auto left = sine (frameLength, rate, toneHz, 0.5);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] += bed[i];

    CSpectralBinsComplex spectrum;
    spectrumOf (spectrum, left, bed, rate);
    Synchronous<CSpectralPanAnalyser> pan;
    pan.run (0.02, spectrum);
    SBipolarSpectralCurve panCurve;
    SBipolarSpectralResults panEnvelope;
    pan.copyCurve (panCurve);
    pan.copyResults (panEnvelope);
    ASSERT_EQ (panCurve.curve.getNumRows(), 1);
    ASSERT_EQ (panCurve.curve.getNumColumns(), 200);
    const auto minimum = [] (const SValueRangeWithFreq& p) { return p.minimum; };
    const auto maximum = [] (const SValueRangeWithFreq& p) { return p.maximum; };
    const auto value = [] (const SValueWithFreq& p) { return p.value; };
    EXPECT_LT (extremeOver (panCurve.curve, 0, 4800.0, 5200.0, false, minimum), -0.999);
    EXPECT_LT (extremeOver (panEnvelope.lowerCurve, 0, 4800.0, 5200.0, false, value), -0.999);
    EXPECT_NEAR (extremeOver (panCurve.curve, 0, 50.0, 2000.0, true, maximum), 0.0, 1.0e-3);
    EXPECT_NEAR (extremeOver (panCurve.curve, 0, 50.0, 2000.0, false, minimum), 0.0, 1.0e-3);

    const auto s = sine (frameLength, rate, 1000.0, 0.5);
    struct Case
    {
        double rightGain, correlation, panorama;
    };
    for (const auto& c : { Case { 1.0, 1.0, 0.0 }, Case { -1.0, -1.0, 0.0 }, Case { 0.0, 0.0, -1.0 } })
    {
        spectrumOf (spectrum, s, scaled (s, c.rightGain), rate);
        Synchronous<CSpectralCorrelationAnalyser> correlation;
        Synchronous<CSpectralPanAnalyser> panorama;
        correlation.run (0.02, spectrum);
        panorama.run (0.02, spectrum);
        SBipolarSpectralCurve cc, pc;
        correlation.copyCurve (cc);
        panorama.copyCurve (pc);
        EXPECT_NEAR (extremeOver (cc.curve, 0, 990.0, 1010.0, c.correlation < 0.0, c.correlation < 0.0 ? maximum : minimum),
                     c.correlation, 1.0e-6)
            << "right gain " << c.rightGain;
        EXPECT_NEAR (extremeOver (pc.curve, 0, 990.0, 1010.0, true, maximum), c.panorama, 1.0e-6) << "right gain " << c.rightGain;
    }

    // Independent noise: the phase differences spread evenly, so the averaged values sit near 0.
    Synchronous<CSpectralCorrelationAnalyser> correlation;
    correlation.setAveragingTime (1.0);
    for (int frame = 0; frame < 100; ++frame)
    {
        spectrumOf (spectrum, noise.next (frameLength, 0.3), noise.next (frameLength, 0.3), rate);
        correlation.run (0.02, spectrum);
    }
    SBipolarSpectralCurve cc;
    correlation.copyCurve (cc);
    double sum = 0.0;
    for (int i = 0; i < cc.curve.getNumColumns(); ++i)
        sum += 0.5 * (cc.curve[0][i].minimum + cc.curve[0][i].maximum);
    EXPECT_NEAR (sum / cc.curve.getNumColumns(), 0.0, 0.05);
    EXPECT_LT (extremeOver (cc.curve, 0, 200.0, 20000.0, true, maximum), 0.5);
}

// Bin 0 has no frequency to weigh by: its correlation is 0, never a division by zero.
TEST (BipolarSpectralAnalysers, CorrelationOfTheDcBinIsZero)
{
    struct Probe : CSpectralCorrelationAnalyser
    {
        using CSpectralCorrelationAnalyser::computeBins;
    } probe;

    CSpectralBinsComplex spectrum;
    spectrum.setBins (5, rate, 1.5);
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 5; ++k)
            spectrum[r][k] = { 0.5, 0.0 };
    CSpectralBinsBipolar values;
    probe.computeBins (spectrum, values);
    EXPECT_EQ (values[0][0], 0.0);
    EXPECT_DOUBLE_EQ (values[0][1], 1.0);
}

// Band plots of the bipolar analysers: envelopes from the band extremes, the average from the
// band means; the envelope returns by its release once the hold is over.
TEST (BipolarSpectralAnalysers, BandsEnvelopesAndRelease)
{
    const auto s = sine (frameLength, rate, 1000.0, 0.5);
    CSpectralBinsComplex inPhase, opposite;
    spectrumOf (inPhase, s, s, rate);
    spectrumOf (opposite, s, scaled (s, -1.0), rate);

    Synchronous<CSpectralCorrelationAnalyser> a;
    a.setPlotType (1);
    a.setPeakHold (0.0, 10.0);
    a.run (0.02, inPhase);

    SBipolarSpectralResults envelope;
    SBipolarSpectralCurve average;
    a.copyResults (envelope);
    a.copyCurve (average);
    ASSERT_EQ (envelope.upperBars.getNumColumns(), 11);
    EXPECT_EQ (envelope.upperCurve.getNumColumns(), 0);
    EXPECT_EQ (average.bars.getNumColumns(), 11);
    EXPECT_DOUBLE_EQ (envelope.upperBars[0][6].value, 1.0) << "the 1 kHz octave";
    EXPECT_GT (average.bars[0][6].value, envelope.lowerBars[0][6].value) << "the mean lies between the extremes";
    EXPECT_LT (average.bars[0][6].value, 1.0);
    EXPECT_GE (envelope.lowerBars[0][6].value, 0.0);
    EXPECT_EQ (a.getFrequencySpan().lowest, 11.0);

    // Opposite polarity: the smoothed value falls (0.5 s constant), and the upper envelope
    // follows no faster than its release of 0.5 per second.
    for (int i = 0; i < 10; ++i)
        a.run (0.02, opposite);
    a.copyResults (envelope);
    EXPECT_NEAR (envelope.upperBars[0][6].value, 1.0 - 0.5 * 0.2, 1.0e-9);
    EXPECT_LT (envelope.lowerBars[0][6].value, 0.0);
}
