#pragma once

#include "core/Audio.h"
#include "tracks/LoopRegion.h"
#include "tracks/SincResampler.h"
#include "tracks/StreamBlockGate.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace korvix
{

class DiskTaskManager;
class SampleInfo;

// Streams a file from disk at the host's rate through a ring of three blocks that disk worker A
// fills ahead of playback. The file's first block (the sample record's preload) and the block
// at each cue are kept in memory, so starts and cue jumps sound at once; a jump anywhere else
// plays one block of silence while the block after the target loads, and stays in time.
//
// Everything runs on the audio thread except getPosition. Disk tasks write into the ring and
// the cue blocks, so a voice never moves: the workers must be stopped before it is destroyed.
class SlotVoice
{
public:
    static constexpr int ringBlockCount = 3;
    static constexpr int cueBlockCount = 8;

    SlotVoice (double hostRate, const SincTableSet& tables, DiskTaskManager& diskTasks);

    SlotVoice (const SlotVoice&) = delete;
    SlotVoice& operator= (const SlotVoice&) = delete;

    void setSample (const std::shared_ptr<SampleInfo>& sample) noexcept;
    void setHostRate (double rate) noexcept;
    void setLoop (const LoopRegion& region) noexcept;
    void setRewindAtEnd (bool shouldRewind) noexcept { rewindAtEnd = shouldRewind; }
    void seek (std::int64_t frame) noexcept;
    void preloadCue (int index, std::int64_t frame) noexcept;
    void render (Audio& out, int frameCount) noexcept;

    // Any thread but the audio thread: makes the ring resident, so that a start's first block
    // (written on the audio thread) takes no page faults. Contents unchanged.
    bool makeRingResident() noexcept { return ring.makeResident(); }

    // Any thread: the play position in file frames, truncated.
    std::int64_t getPosition() const noexcept { return publishedPosition.load (std::memory_order_relaxed); }

    int getBlockLength() const noexcept { return blockLength; }

    // Audio thread: the frames of the file played as silence since the last call because their
    // block was not read yet (the disk fell behind), and zero again.
    std::int64_t takeStarvedFrames() noexcept { return std::exchange (starvedFrames, 0); }

private:
    bool hasPlayableSample() const noexcept;
    void startFromTop() noexcept;
    void anchor (const Audio* source, int sourceBlock) noexcept;
    void requestNextBlock() noexcept;
    void queueBlock (Audio& target, StreamBlockGate& gate, int block, std::int64_t fileStart) noexcept;
    void advance (double step, std::int64_t fileLength) noexcept;
    void interpolateFrame (float* const* out, int frame, int channels) noexcept;
    void publishPosition() noexcept { publishedPosition.store ((std::int64_t) position, std::memory_order_relaxed); }

    double hostRate;
    std::shared_ptr<SampleInfo> sample;

    // Blocks sit at fixed places (block x capacity) whatever the file's rate, so a write still
    // running for an earlier file never reaches into a block of the next.
    const int blockCapacity;
    Audio ring;
    StreamBlockGate ringGate { ringBlockCount };

    int blockLength = 0;
    int currentBlock = 0;
    double offset = 0.0;
    DiskTaskManager& diskTasks;
    std::int64_t nextFileStart = 0;
    double position = 0.0;
    SincResampler resampler;
    bool rewindAtEnd = false;
    LoopRegion loop;

    std::int64_t cueFrames[cueBlockCount] {};
    Audio cueBlocks;
    StreamBlockGate cueGate { cueBlockCount };

    // Frames around a block edge, with silence where the neighbouring block is not ready.
    std::vector<float> window[2];

    std::atomic<std::int64_t> publishedPosition { 0 };
    std::int64_t starvedFrames = 0;
};

} // namespace korvix
