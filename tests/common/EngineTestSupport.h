#pragma once

// Waiting and signal helpers for the stream-engine tests.

#include "analysis/AnalysisFeed.h"
#include "analysis/CAnalysisStreamEngine.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace enginetest
{

template <typename Predicate>
bool waitFor (Predicate p, std::chrono::milliseconds limit = std::chrono::milliseconds (10000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (! p())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

// A sine of the given peak level in dBFS, continuing its phase from call to call.
struct Tone
{
    Tone (double rate, double hz, double dbfs) : step (2.0 * M_PI * hz / rate), amplitude (std::pow (10.0, dbfs / 20.0)) {}

    void fill (float* samples, int frames)
    {
        for (int i = 0; i < frames; ++i)
            samples[i] = (float) (amplitude * std::sin (phase + step * i));
        phase = std::fmod (phase + step * frames, 2.0 * M_PI);
    }

    double phase = 0.0, step, amplitude;
};

// Waits until the engine's loudness worker has room for another block of the given length. A host
// leaves a block's real-time length between blocks; a fixed pause is far shorter than that under a
// sanitizer or on a busy machine, and the worker would then drop chunks the test counts on.
inline bool waitForRoom (zanalysis::CAnalysisStreamEngine& engine, int frames)
{
    auto& loudness = engine.getLoudnessAnalyser();
    const int chunks = (frames + zanalysis::kMaxFeedChunkFrames - 1) / zanalysis::kMaxFeedChunkFrames;
    return waitFor ([&] { return loudness.getQueuedBlockCount() + chunks <= loudness.getBlockCapacity(); },
                    std::chrono::milliseconds (30000));
}

// Runs one graph-update cycle to completion and returns the snapshot.
inline const zanalysis::SAnalysisGraphSnapshot* runGraphCycle (zanalysis::IAnalysisStreamGraphInterface& engine)
{
    engine.requestGraphUpdate();
    if (! waitFor ([&] { return engine.isGraphUpdateReady(); }))
        return nullptr;
    return engine.getGraphData();
}

} // namespace enginetest
