/*
 * Stores one or two channels of float samples back to back, each channelStride frames long, with
 * room for both channels whatever the layout, and transforms them in place from frame 0 up to a
 * caller-given count. Block-divided buffers keep one ready flag per block, written with release
 * and read with acquire so one thread can hand finished blocks to another. LatencyDelay keeps its
 * own Audio as a ring and swaps each incoming frame with the one stored there, so output lags
 * input by the ring length. Delay changes and resets requested from other threads are applied at
 * the start of process.
 */
#include "core/Audio.h"

#include "core/Platform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvix
{

Audio::Audio (int layout_, int64_t length) : Audio (layout_, 1, length) {}

// Negative counts and lengths become 0. Example: 4 blocks of 512 frames give channelStride 2048
// and 4096 floats for the two channels; blockSize starts equal to blockLength.
Audio::Audio (int layout_, int numBlocks_, int64_t blockLength_)
    : layout (layout_),
      channelStride (std::max<int64_t> (0, numBlocks_) * std::max<int64_t> (0, blockLength_)),
      numBlocks (std::max (0, numBlocks_)),
      blockLength (std::max<int64_t> (0, blockLength_)),
      blockSize (blockLength),
      samples ((size_t) (2 * channelStride), 0.0f),
      readyFlags (new std::atomic<uint8_t>[(size_t) std::max (1, numBlocks)])
{
    (void) allocatedLayout;
    // At least one flag is allocated, so the array is never empty even with 0 blocks; every flag
    // starts cleared.
    for (int i = 0; i < std::max (1, numBlocks); ++i)
        readyFlags[(size_t) i].store (0, std::memory_order_relaxed);
}

bool Audio::makeResident() noexcept
{
    // Covers the storage of both channels, not just the channels the layout uses.
    return platform::makeResident (samples.data(), samples.size() * sizeof (float));
}

float* const* Audio::getChannelPointers (int block) noexcept
{
    // Block offsets use blockSize, which setBlockSize may make differ from blockLength. The
    // returned array is a member that the next call rewrites.
    for (int c = 0; c < 2; ++c)
        channelPointers[c] = samples.data() + c * channelStride + block * blockSize;
    return channelPointers;
}

float* const* Audio::getChannelPointers (int64_t offset) noexcept
{
    // An offset of 0 reuses the array of the block form, so each form's result is overwritten by
    // the other's next call.
    auto* target = offset == 0 ? channelPointers : offsetChannelPointers;
    for (int c = 0; c < 2; ++c)
        target[c] = samples.data() + c * channelStride + offset;
    return target;
}

bool Audio::isBlockReady (int block) const noexcept
{
    // Out-of-range blocks read as not ready, including every block when numBlocks is 0.
    if (block < 0 || block >= numBlocks)
        return false;
    return readyFlags[(size_t) block].load (std::memory_order_acquire) != 0;
}

void Audio::setBlockReady (int block, bool ready) noexcept
{
    if (block < 0 || block >= numBlocks)
        return;
    readyFlags[(size_t) block].store (ready ? 1 : 0, std::memory_order_release);
}

void Audio::clear (int64_t offset, int64_t count) noexcept
{
    // Both values are clamped into one channel: with stride 100, offset 90 and count 50, only
    // frames 90..99 are cleared. Both channels are cleared whatever the layout.
    offset = std::clamp<int64_t> (offset, 0, channelStride);
    count = std::clamp<int64_t> (count, 0, channelStride - offset);
    for (int c = 0; c < 2; ++c)
        std::fill_n (samples.data() + c * channelStride + offset, count, 0.0f);
}

void Audio::clearBlock (int block) noexcept
{
    clear (block * blockSize, blockSize);
}

void Audio::clearAll() noexcept
{
    // A mono buffer clears only the span of channel 0.
    std::fill_n (samples.data(), channelStride * getNumChannels(), 0.0f);
}

void Audio::copyFrom (const Audio& source, int block) noexcept
{
    // Copies one source block to frame 0 onward of this buffer, for as many channels as the source
    // uses; a blockSize larger than this buffer's stride is cut to the stride.
    const auto frames = std::min (blockSize, channelStride);
    for (int c = 0; c < source.getNumChannels(); ++c)
        std::memcpy (getSamplePointer (c, 0), source.getBlockPointer (c, block), (size_t) frames * sizeof (float));
}

void Audio::convertFromInt32 (int64_t offset, int64_t count) noexcept
{
    // A span reaching past one channel converts nothing.
    if (offset < 0 || count < 0 || offset + count > channelStride)
        return;

    // Maps the full int32 range onto [-1, 1): 1073741824 becomes 0.5 and -2147483648 becomes -1.
    constexpr float scale = 1.0f / 2147483648.0f;
    for (int c = 0; c < getNumChannels(); ++c)
    {
        auto* p = getSamplePointer (c, offset);
        for (int64_t i = 0; i < count; ++i)
        {
            int32_t v;
            // The float slot holds raw int32 bits; memcpy reads them without breaking aliasing
            // rules, and each slot is read before it is overwritten.
            std::memcpy (&v, p + i, sizeof v);
            p[i] = (float) v * scale;
        }
    }
}

void Audio::copyIn (const float* const* channels, int numInputChannels, int64_t count) noexcept
{
    const int own = getNumChannels();
    // Writes from frame 0, so count must fit in channelStride. Channel counts other than the three
    // cases handled leave the buffer unchanged.
    if (numInputChannels == own)
    {
        for (int c = 0; c < own; ++c)
            std::memcpy (getSamplePointer (c, 0), channels[c], (size_t) count * sizeof (float));
    }
    else if (own == 1 && numInputChannels == 2)
    {
        // Stereo to mono averages the channels: 0.4 and 0.2 give 0.3.
        auto* d = getSamplePointer (0, 0);
        for (int64_t i = 0; i < count; ++i)
            d[i] = (channels[0][i] + channels[1][i]) * 0.5f;
    }
    else if (own == 2 && numInputChannels == 1)
    {
        std::memcpy (getSamplePointer (0, 0), channels[0], (size_t) count * sizeof (float));
        std::memcpy (getSamplePointer (1, 0), channels[0], (size_t) count * sizeof (float));
    }
}

void Audio::copyOut (float* const* channels, int numOutputChannels, const Audio& source, int64_t count) noexcept
{
    const int own = source.getNumChannels();
    // memmove lets a destination overlap the source's storage. Channel counts that match no case
    // write nothing.
    if (numOutputChannels == own)
    {
        for (int c = 0; c < own; ++c)
            std::memmove (channels[c], source.getSamplePointer (c, 0), (size_t) count * sizeof (float));
    }
    else if (own == 1 && numOutputChannels == 2)
    {
        std::memmove (channels[0], source.getSamplePointer (0, 0), (size_t) count * sizeof (float));
        std::memmove (channels[1], source.getSamplePointer (0, 0), (size_t) count * sizeof (float));
    }
    else if (own == 2 && numOutputChannels == 1)
    {
        const auto* l = source.getSamplePointer (0, 0);
        const auto* r = source.getSamplePointer (1, 0);
        for (int64_t i = 0; i < count; ++i)
            channels[0][i] = (l[i] + r[i]) * 0.5f;
    }
}

void Audio::makeMono (int64_t count) noexcept
{
    // Mono buffers are left unchanged, as in the other channel helpers below.
    if (! isStereo()) return;
    auto* l = getSamplePointer (0, 0);
    auto* r = getSamplePointer (1, 0);
    for (int64_t i = 0; i < count; ++i)
        l[i] = r[i] = (l[i] + r[i]) * 0.5f;
}

void Audio::makeSides (int64_t count) noexcept
{
    if (! isStereo()) return;
    auto* l = getSamplePointer (0, 0);
    auto* r = getSamplePointer (1, 0);
    // Both channels get half the difference: left 0.5 and right 0.1 give 0.2 in each.
    for (int64_t i = 0; i < count; ++i)
        l[i] = r[i] = (l[i] - r[i]) * 0.5f;
}

void Audio::setRightFromLeft (int64_t count) noexcept
{
    if (isStereo()) std::memcpy (getSamplePointer (1, 0), getSamplePointer (0, 0), (size_t) count * sizeof (float));
}

void Audio::setLeftFromRight (int64_t count) noexcept
{
    if (isStereo()) std::memcpy (getSamplePointer (0, 0), getSamplePointer (1, 0), (size_t) count * sizeof (float));
}

void Audio::clearLeft (int64_t count) noexcept
{
    if (isStereo()) std::fill_n (getSamplePointer (0, 0), count, 0.0f);
}

void Audio::clearRight (int64_t count) noexcept
{
    if (isStereo()) std::fill_n (getSamplePointer (1, 0), count, 0.0f);
}

void Audio::zeroBelowDecibels (float decibels, int64_t count) noexcept
{
    // Decibels to linear amplitude: -120 dB gives a threshold of 10^-6.
    const auto threshold = (float) std::pow (10.0, (double) decibels * 0.05);
    for (int c = 0; c < getNumChannels(); ++c)
    {
        float* p = getSamplePointer (c, 0);
        for (int64_t i = 0; i < count; ++i)
            if (std::abs (p[i]) < threshold)
                p[i] = 0.0f;
    }
}

void Audio::toDualMono (int64_t count) noexcept
{
    // Channel 1 storage exists even while the layout is mono, so the copy needs no allocation.
    std::memmove (getSamplePointer (1, 0), getSamplePointer (0, 0), (size_t) count * sizeof (float));
    layout = 1;
}

void outputGuard (Audio& buffer, int64_t count) noexcept
{
    // About 7.94 in linear amplitude.
    const auto limit = (float) std::pow (10.0, 0.9);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* p = buffer.getSamplePointer (c, 0);
        for (int64_t i = 0; i < count; ++i)
        {
            // Non-finite values are tested first because comparisons with NaN are false, and a NaN
            // would otherwise pass both limit checks.
            if (! std::isfinite (p[i]))
                p[i] = 0.0f;
            else if (p[i] > limit)
                p[i] = limit;
            else if (p[i] < -limit)
                p[i] = -limit;
        }
    }
}

//==============================================================================
LatencyDelay::LatencyDelay (int maximumDelay_)
    : maximumDelay (maximumDelay_),
      delay (maximumDelay_),
      requestedDelay (maximumDelay_),
      storage (std::make_unique<Audio> (1, (int64_t) maximumDelay_))
{
}

void LatencyDelay::ensureCapacity (int frames)
{
    // Never shrinks. Growing replaces the ring with a new zeroed one and restarts the write
    // position; the current delay is kept.
    if (frames <= maximumDelay)
        return;
    storage = std::make_unique<Audio> (1, (int64_t) frames);
    maximumDelay = frames;
    writeIndex = 0;
}

void LatencyDelay::setDelay (int frames) noexcept
{
    // Clamped to the capacity at the time of the call; applyPendingDelay limits it again to the
    // capacity current then.
    requestedDelay.store (std::clamp (frames, 0, maximumDelay), std::memory_order_release);
}

void LatencyDelay::reset() noexcept
{
    resetRequested.store (true, std::memory_order_release);
}

void LatencyDelay::applyPendingDelay() noexcept
{
    const int wanted = std::min (requestedDelay.load (std::memory_order_acquire), maximumDelay);
    const bool doReset = resetRequested.exchange (false, std::memory_order_acq_rel);
    // A changed delay or a reset empties the whole ring and restarts at slot 0, so the output is
    // silence for one ring length instead of old audio at the wrong lag.
    if (wanted != delay || doReset)
    {
        delay = wanted;
        storage->clear (0, storage->getChannelStride());
        writeIndex = 0;
    }
}

void LatencyDelay::process (Audio& buffer, int count) noexcept
{
    applyPendingDelay();
    // The ring takes the buffer's layout, so both channels are swapped for stereo input.
    storage->setLayout (buffer.getLayout());

    const int ringLength = std::max (delay, 1);
    const int channels = buffer.getNumChannels();
    for (int i = 0; i < count; ++i)
    {
        for (int c = 0; c < channels; ++c)
            std::swap (*buffer.getSamplePointer (c, i), *storage->getSamplePointer (c, writeIndex));

        if (++writeIndex >= ringLength)
            writeIndex = 0;
    }
}

} // namespace korvix
