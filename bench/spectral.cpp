// Cost of each spectral analyser per graph request (one computation on its worker), on the
// spectrum of a generated stereo signal: bins 4097 (8192-point frames, 44.1/48 kHz) and 16385
// (32768, 192 kHz); plot types curve and third octaves; curve points as the analyzer sets them
// for a graph 600 wide (spectrum 150, panorama 25, correlation 75). The time column is the cost
// of one request; the target is 150 us at 4097 bins. The pan and correlation meter is time-domain: its cost per second of audio through
// its worker, and the round trip of one results request over a 10-minute history.
#include <benchmark/benchmark.h>

#include "analysis/CPanCorrelationMeterAnalyser.h"
#include "analysis/CSpectralCorrelationAnalyser.h"
#include "analysis/CSpectralPanAnalyser.h"
#include "analysis/CSpectrumAnalyser.h"
#include "tests/analysis/SpectrumTestSupport.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

using namespace zanalysis;

namespace
{
// Two partly correlated channels: tones over noise, as a mix would give.
void makeSpectrum (CSpectralBinsComplex& out, int bins, int rate)
{
    const int n = 2 * (bins - 1);
    spectrumtest::Noise noise (2463534242u);
    const auto common = noise.next (n, 0.1);
    auto left = spectrumtest::sine (n, rate, 220.0, 0.3), right = spectrumtest::sine (n, rate, 3300.0, 0.2);
    const auto ownLeft = noise.next (n, 0.02), ownRight = noise.next (n, 0.02);
    for (size_t i = 0; i < (size_t) n; ++i)
    {
        left[i] += common[i] + ownLeft[i];
        right[i] += common[i] + ownRight[i];
    }
    spectrumtest::spectrumOf (out, left, right, rate, kWindowBlackman);
}

template <typename Analyser>
void perRequest (benchmark::State& state, int points)
{
    const int bins = (int) state.range (0), plotType = (int) state.range (1);
    const int rate = bins > 8193 ? 192000 : 48000;
    CSpectralBinsComplex spectrum;
    makeSpectrum (spectrum, bins, rate);

    spectrumtest::Synchronous<Analyser> a;
    a.setDisplayRange (points, 10.0, rate / 2.0);
    a.setPlotType (plotType);
    a.setPeakHold (1.0, 10.0);
    a.run (1.0 / 60.0, spectrum); // sizes everything

    for (auto _ : state)
        a.run (1.0 / 60.0, spectrum);
}

void BM_Spectrum (benchmark::State& state) { perRequest<CSpectrumAnalyser> (state, 150); }
void BM_SpectralPanorama (benchmark::State& state) { perRequest<CSpectralPanAnalyser> (state, 25); }
void BM_SpectralCorrelation (benchmark::State& state) { perRequest<CSpectralCorrelationAnalyser> (state, 75); }

void spectralArgs (benchmark::internal::Benchmark* b)
{
    for (int bins : { 4097, 16385 })
        for (int plotType : { 0, 2 })
            b->Args ({ bins, plotType });
    b->ArgNames ({ "bins", "plot" })->UseRealTime();
}

BENCHMARK (BM_Spectrum)->Apply (spectralArgs);
BENCHMARK (BM_SpectralPanorama)->Apply (spectralArgs);
BENCHMARK (BM_SpectralCorrelation)->Apply (spectralArgs);

// The meter fed as the engine feeds it (256-frame chunks at 48 kHz), through its worker.
struct MeterRig
{
    MeterRig()
    {
        meter.startWorker();
        meter.setSampleRate (48000);
        meter.setEnabled (true);
        meter.start();
        std::uint32_t x = 88172645u;
        for (int i = 0; i < 256; ++i)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            chunk[0][i] = (double) x / 4294967296.0 - 0.5;
            chunk[1][i] = 0.7 * chunk[0][i];
        }
    }

    void feedSeconds (double seconds)
    {
        for (int i = 0; i < (int) (seconds * 48000 / 256); ++i)
        {
            while (meter.getQueuedBlockCount() >= meter.getBlockCapacity() - 1)
                std::this_thread::yield();
            meter.pushBlock (chunk);
        }
        while (meter.getQueuedBlockCount() > 0)
            std::this_thread::yield();
    }

    void request()
    {
        meter.requestResults (0.0);
        while (! meter.isResultReady())
            std::this_thread::yield();
    }

    CPanCorrelationMeterAnalyser meter;
    CArrayGeneric<double> chunk { 0.0, 2, 256 };
};

void BM_PanCorrelationMeterPerSecondOfAudio (benchmark::State& state)
{
    MeterRig rig;
    rig.chunk.setSize (2, 256);
    for (auto _ : state)
        rig.feedSeconds (1.0);
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (BM_PanCorrelationMeterPerSecondOfAudio)->UseRealTime()->Unit (benchmark::kMillisecond);

void BM_PanCorrelationMeterRequest (benchmark::State& state)
{
    MeterRig rig;
    rig.chunk.setSize (2, 256);
    SHistoryViewSettings view;
    view.points = 800;
    rig.meter.setHistoryView (view);
    rig.feedSeconds (600.0);
    rig.request();

    for (auto _ : state)
        rig.request();
}
BENCHMARK (BM_PanCorrelationMeterRequest)->UseRealTime()->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
