#pragma once

#include "core/Audio.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace korvix
{

class SampleInfo;
class StreamBlockGate;
class WaveformInfo;

enum class DiskTaskType : std::int32_t
{
    loadWhole = 0,      // worker A: whole file into the record's buffer, then its overview
    preload = 1,        // worker A: the first frames into the record's buffer
    streamBlock = 2,    // worker A: one block of a streaming voice's ring
    buildOverview = 3,  // worker B: the overview, reading the file in chunks
    measureLoudness = 4 // worker B: integrated loudness, reading the file in chunks
};

/** Receives finished disk tasks (the sample manager). Called on a disk worker: must not block. */
class DiskTaskCallable
{
public:
    virtual ~DiskTaskCallable() = default;
    virtual void diskTaskFinished (std::shared_ptr<SampleInfo> sample, DiskTaskType type, int id) = 0;
};

/** One disk job for a track. Copying shares the records; it never allocates, so the audio
    thread can queue stream blocks. */
class DiskTask
{
public:
    DiskTask() = default;

    void setLoadWhole (std::shared_ptr<SampleInfo> sample, std::shared_ptr<WaveformInfo> waveform);
    void setPreload (std::shared_ptr<SampleInfo> sample, int64_t count);
    void setStreamBlock (std::shared_ptr<SampleInfo> sample, Audio* ring, int block, int64_t fileStart);
    /** A stream block of `frames` frames at block x the target's block size, read and made
        ready only while the gate still holds the block requested under `generation`. */
    void setGatedStreamBlock (std::shared_ptr<SampleInfo> sample, Audio* target, int block, int64_t fileStart,
                              int64_t frames, StreamBlockGate& gate, std::uint32_t generation);
    void setBuildOverview (std::shared_ptr<SampleInfo> sample, std::shared_ptr<WaveformInfo> waveform);
    void setMeasureLoudness (std::shared_ptr<SampleInfo> sample);

    void setId (int newId) noexcept { id = newId; }
    int getId() const noexcept { return id; }
    DiskTaskType getType() const noexcept { return type; }
    /** Set by the manager when the task is queued; not owned. */
    void setCompletion (DiskTaskCallable* receiver) noexcept { completion = receiver; }

    const std::shared_ptr<SampleInfo>& getSample() const noexcept { return sample; }
    int64_t getFileStart() const noexcept { return fileStart; }
    int64_t getLength() const noexcept { return length; }
    Audio* getTarget() const noexcept { return target; }
    int getBlockIndex() const noexcept { return blockIndex; }
    int64_t getDestStart() const noexcept { return destStart; }

    /** Does the work, then reports to the completion and resets. Never throws: a failure
        (a vanished file, a decoder error, memory) leaves the result unbuilt or unmeasured and
        still reports. */
    void run() noexcept;
    void reset() noexcept;

private:
    void assign (std::shared_ptr<SampleInfo> newSample, std::shared_ptr<WaveformInfo> newWaveform,
                 DiskTaskType newType, Audio* newTarget, int64_t newLength) noexcept;
    void execute();
    void buildOverviewInChunks();
    void measureLoudnessInChunks();

    std::shared_ptr<SampleInfo> sample;
    std::shared_ptr<WaveformInfo> waveform;
    DiskTaskType type = DiskTaskType::loadWhole;
    DiskTaskCallable* completion = nullptr;
    int id = -1;
    int64_t fileStart = 0;
    int64_t length = 0;
    Audio* target = nullptr;
    int blockIndex = 0;
    int64_t destStart = 0;
    StreamBlockGate* gate = nullptr;
    std::uint32_t generation = 0;
};

/** Integrated loudness in LUFS of the first `frames` frames of a whole buffer, or
    `SampleInfo::notMeasured` when nothing passes the absolute gate (or there is nothing to
    measure). A mono buffer is measured as dual mono, as it plays on both channels. */
float measureIntegratedLoudness (const Audio& buffer, double sampleRate, int64_t frames);

} // namespace korvix
