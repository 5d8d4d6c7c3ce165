// processBlock cost per 512-frame stereo block at 48 kHz, printed as a share of the block's
// real-time duration.
#include <benchmark/benchmark.h>

#include "core/KorvidanAudioProcessor.h"

#include <cmath>

static void BM_ProcessBlock512 (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI init;
    KorvidanAudioProcessor p;
    constexpr int block = 512;
    constexpr double rate = 48000.0;
    p.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buf (2, block);
    juce::MidiBuffer midi;
    double phase = 0.0;
    for (int i = 0; i < block; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 997.0 / rate)
        buf.setSample (0, i, (float) (0.5 * std::sin (phase))), buf.setSample (1, i, buf.getSample (0, i));

    for (auto _ : state)
    {
        p.processBlock (buf, midi);
        benchmark::DoNotOptimize (buf.getReadPointer (0));
    }

    state.counters["share_of_realtime_pct"] = benchmark::Counter (
        (double) state.iterations() * block / rate / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_ProcessBlock512)->UseRealTime();

BENCHMARK_MAIN();
