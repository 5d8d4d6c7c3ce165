/*
 * DiskTask holds one disk job: a setter fills it through assign, run executes it on a worker,
 * reports it to the completion and resets it. Loading and preloading read straight into the
 * record's buffer, stream blocks read into a ring at the block's offset and may be checked against
 * a gate's generation first. Overview and loudness jobs read the file in bounded chunks, so memory
 * does not grow with the file's length. A failure in any job is caught in run, and the completion
 * is told in every case.
 */
#include "tracks/DiskTask.h"

#include "analysis/COfflineLoudnessIntegrator.h"
#include "tracks/SampleInfo.h"
#include "tracks/StreamBlockGate.h"
#include "tracks/WaveformInfo.h"

#include <algorithm>
#include <cmath>

namespace korvix
{

namespace
{
// Whole-file jobs read the file in pieces of this length, so that no job ever holds the
// whole file (an hour at 96 kHz would be gigabytes); the results do not depend on it.
constexpr double chunkSeconds = 5.0;
// The integrator never receives more than this at once.
constexpr double loudnessChunkSeconds = 30.0;

int64_t framesFor (double seconds, double sampleRate, int64_t length)
{
    // A missing or negative rate falls back to 2^18 frames.
    const auto frames = sampleRate > 0.0 ? (int64_t) (seconds * sampleRate) : (int64_t) 1 << 18;
    // The smaller of length and frames, never below 0: 5 s at 48 kHz is 240000 frames, so a
    // 100000-frame file gives 100000 and an empty one gives 0.
    return std::clamp<int64_t> (length, 0, std::max<int64_t> (1, frames));
}

class LoudnessFeed
{
public:
    explicit LoudnessFeed (double sampleRate) : integrator ((int) sampleRate)
    {
        // Rate set, then state cleared, before the first block arrives.
        integrator.setSampleRate ((int) sampleRate);
        integrator.reset();
    }

    void feed (const Audio& source, int64_t offset, int64_t count, double sampleRate)
    {
        // At 48 kHz a piece is up to 1440000 frames; the 5-second chunks fed from
        // measureLoudnessInChunks fit in one.
        const auto chunk = framesFor (loudnessChunkSeconds, sampleRate, count);

        for (int64_t done = 0; done < count; done += chunk)
        {
            const auto n = std::min (chunk, count - done);
            const float* left = source.getSamplePointer (0, offset + done);
            // Mono plays on both channels of B, so it is measured as dual mono.
            const float* right = source.getNumChannels() == 2 ? source.getSamplePointer (1, offset + done) : left;
            integrator.processBlock (left, right, (int) n);
        }
    }

    float result()
    {
        const auto loudness = integrator.getIntegratedLoudness();
        // An invalid result, such as too little audio passing the gate, becomes notMeasured
        // instead of a number.
        return loudness.valid ? (float) loudness.value : SampleInfo::notMeasured;
    }

private:
    zanalysis::COfflineLoudnessIntegrator integrator;
};

bool canMeasure (double sampleRate, int64_t frames)
{
    // Finite and at least 1 Hz, so a zero, negative or NaN rate is never handed to the integrator.
    return frames > 0 && std::isfinite (sampleRate) && sampleRate >= 1.0;
}
} // namespace

float measureIntegratedLoudness (const Audio& buffer, double sampleRate, int64_t frames)
{
    // Clamped to one channel's stride, so the pointers never run past the buffer.
    frames = std::min<int64_t> (frames, buffer.getChannelStride());
    if (! canMeasure (sampleRate, frames))
        return SampleInfo::notMeasured;

    LoudnessFeed loudness (sampleRate);
    loudness.feed (buffer, 0, frames, sampleRate);
    return loudness.result();
}

void DiskTask::assign (std::shared_ptr<SampleInfo> newSample, std::shared_ptr<WaveformInfo> newWaveform,
                       DiskTaskType newType, Audio* newTarget, int64_t newLength) noexcept
{
    // Every per-job field is set here, so a gate, generation or offset from an earlier job never
    // carries over; completion and id are left for the manager.
    sample = std::move (newSample);
    waveform = std::move (newWaveform);
    type = newType;
    target = newTarget;
    length = newLength;
    fileStart = 0;
    blockIndex = 0;
    destStart = 0;
    gate = nullptr;
    generation = 0;
}

void DiskTask::setLoadWhole (std::shared_ptr<SampleInfo> s, std::shared_ptr<WaveformInfo> w)
{
    auto* buffer = s != nullptr ? s->getBuffer() : nullptr;
    // A null record gives a zero-length job, which execute then skips.
    const auto frames = s != nullptr ? s->getLength() : 0;
    assign (std::move (s), std::move (w), DiskTaskType::loadWhole, buffer, frames);
}

void DiskTask::setPreload (std::shared_ptr<SampleInfo> s, int64_t count)
{
    auto* buffer = s != nullptr ? s->getBuffer() : nullptr;
    assign (std::move (s), nullptr, DiskTaskType::preload, buffer, count);
}

void DiskTask::setStreamBlock (std::shared_ptr<SampleInfo> s, Audio* ring, int block, int64_t start)
{
    const auto blockLength = ring != nullptr ? ring->getBlockSize() : 0;
    assign (std::move (s), nullptr, DiskTaskType::streamBlock, ring, blockLength);
    blockIndex = block;
    // The block's offset in the ring: block 3 with 4096-frame blocks starts at 12288.
    destStart = block * blockLength;
    fileStart = start;
}

void DiskTask::setGatedStreamBlock (std::shared_ptr<SampleInfo> s, Audio* ring, int block, int64_t start,
                                    int64_t frames, StreamBlockGate& blockGate, std::uint32_t blockGeneration)
{
    assign (std::move (s), nullptr, DiskTaskType::streamBlock, ring, frames);
    blockIndex = block;
    // Unlike setStreamBlock, the length comes from frames, so a block can be shorter than the
    // ring's block size.
    destStart = ring != nullptr ? block * ring->getBlockSize() : 0;
    fileStart = start;
    gate = &blockGate;
    generation = blockGeneration;
}

void DiskTask::setBuildOverview (std::shared_ptr<SampleInfo> s, std::shared_ptr<WaveformInfo> w)
{
    const auto frames = s != nullptr ? s->getLength() : 0;
    assign (std::move (s), std::move (w), DiskTaskType::buildOverview, nullptr, frames);
}

void DiskTask::setMeasureLoudness (std::shared_ptr<SampleInfo> s)
{
    const auto frames = s != nullptr ? s->getLength() : 0;
    assign (std::move (s), nullptr, DiskTaskType::measureLoudness, nullptr, frames);
}

void DiskTask::reset() noexcept
{
    assign (nullptr, nullptr, DiskTaskType::loadWhole, nullptr, 0);
    completion = nullptr;
    id = -1;
}

void DiskTask::run() noexcept
{
    try
    {
        execute();
    }
    catch (...)
    {
        // The same outcome as a failed read.
        if (sample != nullptr && (type == DiskTaskType::loadWhole || type == DiskTaskType::preload))
            sample->setLoaded();
        if (type == DiskTaskType::streamBlock && target != nullptr)
            target->setBlockReady (blockIndex, false);
    }

    try
    {
        // The completion hears of every task, failed or not; anything it throws is swallowed to
        // keep run noexcept.
        if (completion != nullptr)
            completion->diskTaskFinished (sample, type, id);
    }
    catch (...)
    {
    }

    // Drops the shared records so a finished task does not keep them alive.
    reset();
}

void DiskTask::execute()
{
    if (sample == nullptr)
        return;

    switch (type)
    {
        case DiskTaskType::loadWhole:
            if (target != nullptr)
                sample->read (*target, 0, 0, length);
            sample->setLoaded();
            if (waveform != nullptr && target != nullptr)
                waveform->build (*target);
            break;

        case DiskTaskType::preload:
            if (target != nullptr)
                sample->read (*target, 0, 0, length);
            sample->setLoaded();
            break;

        case DiskTaskType::streamBlock:
            if (target == nullptr)
                break;

            if (gate == nullptr)
            {
                target->setBlockReady (blockIndex, sample->read (*target, destStart, fileStart, length));
                break;
            }

            // A task overtaken by a newer request (seek, loop, new file) reads nothing.
            if (gate->beginWrite (blockIndex, generation))
            {
                bool ok = false;

                try
                {
                    ok = sample->read (*target, destStart, fileStart, length);
                }
                catch (...)
                {
                    gate->endWrite (blockIndex, generation, false);
                    // The gate is closed with a failure before the exception goes on to run, which
                    // also marks the block not ready.
                    throw;
                }

                gate->endWrite (blockIndex, generation, ok);
            }
            break;

        case DiskTaskType::buildOverview:
            if (waveform != nullptr)
                buildOverviewInChunks();
            break;

        case DiskTaskType::measureLoudness:
            measureLoudnessInChunks();
            break;
    }
}

void DiskTask::buildOverviewInChunks()
{
    const auto chunkFrames = framesFor (chunkSeconds, sample->getSampleRate(), length);
    // One chunk buffer reused for every read, sized for at most chunkFrames frames.
    Audio chunk (sample->getChannels() == 2 ? 1 : 0, chunkFrames);

    // Once begun, only finishBuild ends the build, so an early return leaves it in progress.
    waveform->beginBuild();

    // At least one read, even of nothing, so that a vanished file is noticed.
    int64_t position = 0;
    do
    {
        // With length 0, n is 0: one empty read, then the loop ends because 0 < 0 is false.
        const auto n = std::min (chunkFrames, length - position);
        if (! sample->read (chunk, 0, position, n))
            return; // the overview stays in the computing state

        waveform->addFrames (chunk, position, n);
        position += n;
    } while (position < length);

    waveform->finishBuild();
}

void DiskTask::measureLoudnessInChunks()
{
    const double sampleRate = sample->getSampleRate();
    const auto chunkFrames = framesFor (chunkSeconds, sampleRate, length);
    Audio chunk (sample->getChannels() == 2 ? 1 : 0, chunkFrames);

    if (! canMeasure (sampleRate, length))
    {
        // An empty read only checks that the file is still there; a vanished file leaves the old
        // loudness.
        if (sample->read (chunk, 0, 0, 0))
            sample->setLoudness (SampleInfo::notMeasured);
        return;
    }

    LoudnessFeed loudness (sampleRate);

    for (int64_t position = 0; position < length; position += chunkFrames)
    {
        const auto n = std::min (chunkFrames, length - position);
        // Stops before setLoudness, so a read that fails partway leaves the earlier value.
        if (! sample->read (chunk, 0, position, n))
            return; // the loudness keeps its value

        loudness.feed (chunk, 0, n, sampleRate);
    }

    sample->setLoudness (loudness.result());
}

} // namespace korvix
