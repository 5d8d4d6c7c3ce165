// Listening filters and meter data per 512-frame stereo block at 48 kHz, printed as a share of
// the block's real-time duration: the steady 48 dB band-pass on the mix, on both streams, and
// while an edge glides (coefficients recomputed every frame).
#include <benchmark/benchmark.h>

#include "tracks/ListeningFilterBank.h"
#include "tracks/MeterData.h"

#include <cmath>

namespace
{
constexpr int block = 512;
constexpr double rate = 48000.0;

// Writes one sine, amplitude 0.5 and 0.13 radians per frame (a period of about 48 frames, near 990
// Hz at 48 kHz), into channels 0 and 1 of every frame of the block, so both sides carry the same
// signal.
void fillSine (korvix::Audio& buffer)
{
    for (int i = 0; i < block; ++i)
        *buffer.getSamplePointer (0, i) = *buffer.getSamplePointer (1, i) = (float) (0.5 * std::sin (0.13 * i));
}

// kIsRate divides the counter by the elapsed time and kInvert takes the reciprocal, so it reads
// elapsed time over audio time, times 100: 1000 iterations are 10.67 s of audio, and if they take
// 0.1 s the counter shows 0.94 percent.
void shareOfRealtime (benchmark::State& state)
{
    state.counters["share_of_realtime_pct"] = benchmark::Counter (
        (double) state.iterations() * block / rate / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Shared setup, so every benchmark starts from the same band-pass between 100 Hz and 5 kHz, at 48
// kHz with 512-frame blocks and two channels.
void prepareInside48 (korvix::ListeningFilterBank& bank)
{
    bank.prepare (rate, block, 2);
    bank.setOn (true);
    bank.setMode (korvix::ListeningFilterBank::inside);
    bank.setSlope (3);
    bank.setLowFrequency (100.0f);
    bank.setHighFrequency (5000.0f);
}
} // namespace

static void BM_FilterMixInside48 (benchmark::State& state)
{
    korvix::ListeningFilterBank bank;
    prepareInside48 (bank);
    korvix::Audio a (1, block);
    fillSine (a);
    for (auto _ : state)
    {
        // The block is filtered in place, so each iteration filters the previous output with the
        // filter state carried over.
        bank.processA (a, block);
        benchmark::DoNotOptimize (a.getSamplePointer (0, 0));
    }
    shareOfRealtime (state);
}
BENCHMARK (BM_FilterMixInside48)->UseRealTime();

static void BM_FilterBothStreamsInside48 (benchmark::State& state)
{
    korvix::ListeningFilterBank bank;
    prepareInside48 (bank);
    korvix::Audio a (1, block), b (1, block);
    fillSine (a);
    fillSine (b);
    for (auto _ : state)
    {
        // Both streams go through the same bank in one call, and the first sample of b stands as
        // the observed output.
        bank.processB (a, b, block);
        benchmark::DoNotOptimize (b.getSamplePointer (0, 0));
    }
    shareOfRealtime (state);
}
BENCHMARK (BM_FilterBothStreamsInside48)->UseRealTime();

static void BM_FilterMixWhileEdgesGlide (benchmark::State& state)
{
    korvix::ListeningFilterBank bank;
    prepareInside48 (bank);
    korvix::Audio a (1, block);
    fillSine (a);
    bool up = false;
    for (auto _ : state)
    {
        // A 10 ms glide is 480 frames: each block glides almost throughout.
        up = ! up;
        bank.setLowFrequency (up ? 200.0f : 100.0f);
        bank.setHighFrequency (up ? 6000.0f : 5000.0f);
        bank.processA (a, block);
        benchmark::DoNotOptimize (a.getSamplePointer (0, 0));
    }
    shareOfRealtime (state);
}
BENCHMARK (BM_FilterMixWhileEdgesGlide)->UseRealTime();

static void BM_MeterDataStereo (benchmark::State& state)
{
    korvix::MeterData meter (rate);
    korvix::Audio a (1, block);
    fillSine (a);
    for (auto _ : state)
        meter.process (a, block);
    shareOfRealtime (state);
}
BENCHMARK (BM_MeterDataStereo)->UseRealTime();

BENCHMARK_MAIN();
