#pragma once

#include "core/ZeroedStorage.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvix
{

// Contiguous one- or two-channel float buffer, optionally divided into equal blocks with a
// ready flag each. Storage for two channels is always allocated, so the layout can change
// without reallocating (the stream buffers switch between mono and stereo hosts).
class Audio
{
public:
    Audio (int layout, int64_t length);
    Audio (int layout, int numBlocks, int64_t blockLength);

    Audio (const Audio&) = delete;
    Audio& operator= (const Audio&) = delete;

    int getNumChannels() const noexcept { return layout == 1 ? 2 : 1; }
    void setLayout (int newLayout) noexcept { layout = newLayout; }
    int getLayout() const noexcept { return layout; }
    bool isStereo() const noexcept { return layout == 1; }

    int64_t getChannelStride() const noexcept { return channelStride; }
    int getNumBlocks() const noexcept { return numBlocks; }
    int64_t getBlockLength() const noexcept { return blockLength; }
    void setBlockSize (int64_t size) noexcept { blockSize = size; }
    int64_t getBlockSize() const noexcept { return blockSize; }

    // Two overloads, as the block index and the frame offset mean different things: call the
    // offset form with an int64_t argument.
    float* const* getChannelPointers (int block) noexcept;
    float* const* getChannelPointers (int64_t offset) noexcept;

    // Message thread: makes the storage resident (see platform::makeResident), contents unchanged.
    bool makeResident() noexcept;

    float* getSamplePointer (int channel, int64_t frame) noexcept { return samples.data() + channel * channelStride + frame; }
    const float* getSamplePointer (int channel, int64_t frame) const noexcept { return samples.data() + channel * channelStride + frame; }
    float* getBlockPointer (int channel, int block) noexcept { return getSamplePointer (channel, block * blockSize); }
    const float* getBlockPointer (int channel, int block) const noexcept { return getSamplePointer (channel, block * blockSize); }

    // The flag is published after the block's samples (release) and read with acquire, so a
    // reader that sees it set also sees the whole block.
    bool isBlockReady (int block) const noexcept;
    void setBlockReady (int block, bool ready) noexcept;

    void clear (int64_t offset, int64_t count) noexcept;
    void clearBlock (int block) noexcept;
    void clearAll() noexcept;

    void copyFrom (const Audio& source, int block) noexcept;
    bool hasLength (int64_t frames) const noexcept { return channelStride >= frames; }
    void convertFromInt32 (int64_t offset, int64_t count) noexcept;

    void copyIn (const float* const* channels, int numInputChannels, int64_t count) noexcept;
    static void copyOut (float* const* channels, int numOutputChannels, const Audio& source, int64_t count) noexcept;

    void makeMono (int64_t count) noexcept;
    void makeSides (int64_t count) noexcept;
    void setRightFromLeft (int64_t count) noexcept;
    void setLeftFromRight (int64_t count) noexcept;
    void clearLeft (int64_t count) noexcept;
    void clearRight (int64_t count) noexcept;

    // Level guards and the mono-input copy of the mix stages (frames 0..count-1 of every channel
    // in use). Samples strictly below the level in magnitude become 0.
    void zeroBelowDecibels (float decibels, int64_t count) noexcept;
    // Channel 0 to channel 1; the layout becomes stereo.
    void toDualMono (int64_t count) noexcept;

private:
    static constexpr int allocatedLayout = 1;
    int layout;
    int64_t channelStride;
    int numBlocks;
    int64_t blockLength;
    int64_t blockSize;
    ZeroedStorage<float> samples; // rings sized for the highest rate stay non-resident until used
    float* channelPointers[2] {};
    float* offsetChannelPointers[2] {};
    std::unique_ptr<std::atomic<uint8_t>[]> readyFlags;
};

// Infinite and NaN samples become 0; peaks are limited to +/-10^0.9 (about +18 dB). Denormals pass.
void outputGuard (Audio& buffer, int64_t count) noexcept;

// Delays the callback's final output by the latency reported to the host. The ring wraps at
// max(delay, 1) frames, so a delay of 0 behaves as 1 and a lowered delay never runs past its
// storage. A delay set from another thread is handed over and takes effect at the start of the
// next process call.
class LatencyDelay
{
public:
    static constexpr int defaultMaximumDelay = 19200;

    explicit LatencyDelay (int maximumDelay = defaultMaximumDelay);

    // Message thread, before processing starts: grows the storage when a sample rate needs more.
    void ensureCapacity (int frames);
    int getMaximumDelay() const noexcept { return maximumDelay; }

    void setDelay (int frames) noexcept;
    int getDelay() const noexcept { return requestedDelay.load (std::memory_order_acquire); }
    void reset() noexcept;
    void process (Audio& buffer, int count) noexcept;

private:
    void applyPendingDelay() noexcept;

    int maximumDelay;
    int delay;
    std::atomic<int> requestedDelay;
    std::atomic<bool> resetRequested { false };
    std::unique_ptr<Audio> storage;
    int writeIndex = 0;
};

} // namespace korvix
