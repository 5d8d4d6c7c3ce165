// The analysis engine's cost, at 48 kHz stereo on both streams with every analyser on:
//  - BM_ProcessStreams/<frames>: the audio-thread feed of both engines per host block, free
//    running (the workers drop what they cannot take); share_of_realtime_pct is the block's
//    real-time duration spent feeding.
//  - paced_feed: the same for 512-frame blocks paced at 4x real time so the workers keep up:
//    mean, 99th percentile and maximum per block, with dropped chunks counted.
//  - worker_cpu: the CPU time every analysis worker together uses per second of audio, with a
//    graph request every 1/60 s of audio as the editor makes them, as a share of one core.
// Arguments after the Google Benchmark ones: --seconds=<audio seconds for worker_cpu> (20).
#include <benchmark/benchmark.h>

#include "analysis/Analyzer.h"
#include "core/Audio.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// A tone plus xorshift noise, different on the two streams and channels.
struct Streams
{
    Streams()
    {
        std::uint32_t x = 2463534242u;
        for (int s = 0; s < 2; ++s)
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < length; ++i)
                {
                    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                    const double noise = (double) x / 4294967296.0 - 0.5;
                    buffers[s]->getSamplePointer (c, 0)[i] = (float) (0.3 * std::sin (2.0 * M_PI * (440.0 + 110.0 * s + c) * i / rate) + 0.1 * noise);
                }
    }

    static constexpr int length = 16384;
    std::unique_ptr<korvix::Audio> buffers[2] { std::make_unique<korvix::Audio> (1, length),
                                                std::make_unique<korvix::Audio> (1, length) };
    korvix::Audio* pointers[2] { buffers[0].get(), buffers[1].get() };
};

std::unique_ptr<korvix::Analyzer> makeAnalyzer()
{
    auto a = std::make_unique<korvix::Analyzer> (rate);
    a->createStreamEngines(); // every analyser on, FFT size index 4 (8192 at 48 kHz), 15 per second
    return a;
}

long droppedChunks (korvix::Analyzer& a)
{
    long n = 0;
    for (auto* e : a.getStreamEngines())
        n += e->getLoudnessAnalyser().getDroppedBlockCount() + e->getCorrelationMeter().getDroppedBlockCount();
    return n;
}

double threadCpuSeconds (int who)
{
    rusage u {};
    getrusage (who, &u);
    return (double) u.ru_utime.tv_sec + (double) u.ru_stime.tv_sec + 1e-6 * (double) (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

void graphCycle (korvix::Analyzer& a)
{
    for (auto* e : a.getStreamEngines())
        e->requestGraphUpdate();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds (200);
    for (auto* e : a.getStreamEngines())
    {
        while (! e->isGraphUpdateReady() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        e->getGraphData();
    }
}

void BM_ProcessStreams (benchmark::State& state)
{
    const int frames = (int) state.range (0);
    juce::ScopedJuceInitialiser_GUI init;
    auto analyzer = makeAnalyzer();
    Streams streams;
    for (auto _ : state)
        analyzer->processStreams (streams.pointers, frames);

    state.counters["share_of_realtime_pct"] = benchmark::Counter (
        (double) state.iterations() * frames / rate / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_ProcessStreams)->Arg (64)->Arg (512)->Arg (4096)->Arg (16384)->UseRealTime();

void pacedFeed()
{
    constexpr int block = 512, blocks = 4000;
    auto analyzer = makeAnalyzer();
    Streams streams;
    std::vector<double> micros;
    micros.reserve (blocks);

    const auto period = std::chrono::duration<double> (block / rate / 4.0);
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < blocks; ++i)
    {
        const auto t0 = std::chrono::steady_clock::now();
        analyzer->processStreams (streams.pointers, block);
        micros.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - t0).count());
        if (i % 6 == 0)
            for (auto* e : analyzer->getStreamEngines())
            {
                if (e->isGraphUpdateReady())
                    e->getGraphData();
                e->requestGraphUpdate();
            }
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
        std::this_thread::sleep_until (next);
    }

    double sum = 0.0;
    for (double m : micros)
        sum += m;
    std::sort (micros.begin(), micros.end());
    const double blockMicros = block / rate * 1e6;
    std::printf ("paced_feed 512 frames, 2 engines: mean %.1f us (%.3f %% of the block), p99 %.1f us (%.3f %%), max %.1f us, "
                 "dropped chunks %ld\n",
                 sum / blocks, 100.0 * sum / blocks / blockMicros, micros[(size_t) (blocks * 0.99)],
                 100.0 * micros[(size_t) (blocks * 0.99)] / blockMicros, micros.back(), droppedChunks (*analyzer));
}

void workerCpu (double seconds)
{
    constexpr int block = 512;
    const int framesPerRequest = (int) (rate / 60.0);
    auto analyzer = makeAnalyzer();
    Streams streams;

    const double processBefore = threadCpuSeconds (RUSAGE_SELF), mainBefore = threadCpuSeconds (RUSAGE_THREAD);
    const auto wallStart = std::chrono::steady_clock::now();

    // Faster than real time, but never so fast that a worker falls behind: each block waits for
    // at least an eighth of its real-time duration.
    const auto minimumPeriod = std::chrono::duration<double> (block / rate / 8.0);
    auto next = std::chrono::steady_clock::now();
    long long fed = 0, sinceRequest = 0;
    while (fed < (long long) (seconds * rate))
    {
        analyzer->processStreams (streams.pointers, block);
        fed += block;
        sinceRequest += block;
        if (sinceRequest >= framesPerRequest)
        {
            sinceRequest -= framesPerRequest;
            graphCycle (*analyzer);
        }
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (minimumPeriod);
        std::this_thread::sleep_until (next);
    }
    // Let the workers finish what is queued.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));

    const double workers = (threadCpuSeconds (RUSAGE_SELF) - processBefore) - (threadCpuSeconds (RUSAGE_THREAD) - mainBefore);
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
    std::printf ("worker_cpu: %.1f s of 48 kHz stereo on both streams in %.1f s: workers used %.3f s of CPU, "
                 "%.2f %% of one core per second of audio; dropped chunks %ld\n",
                 seconds, wall, workers, 100.0 * workers / seconds, droppedChunks (*analyzer));
}
} // namespace

int main (int argc, char** argv)
{
    double seconds = 20.0;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
    {
        if (std::strncmp (argv[i], "--seconds=", 10) == 0)
            seconds = std::atof (argv[i] + 10);
        else
            args.push_back (argv[i]);
    }
    int n = (int) args.size();

    juce::ScopedJuceInitialiser_GUI init;
    benchmark::Initialize (&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    pacedFeed();
    workerCpu (seconds);
    return 0;
}
