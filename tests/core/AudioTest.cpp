/*
 * Unit tests for Audio, a one- or two-channel buffer with per-block ready flags, for LatencyDelay
 * and for ZeroedStorage. They pin down the channel mixing arithmetic, the handling of out-of-range
 * blocks and frames, exact delay lengths across block boundaries, and whether a large zeroed
 * allocation stays non-resident. A first constructor argument of 0 gives one channel.
 */
#include <gtest/gtest.h>

#include "core/Audio.h"
#include "core/ZeroedStorage.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using korvix::Audio;
using korvix::LatencyDelay;

// On a one-channel buffer, the stereo operations must leave channel 0 unchanged.
TEST (Audio, MonoLayoutIgnoresStereoOperations)
{
    Audio a (0, 4);
    *a.getSamplePointer (0, 0) = 1.0f;
    *a.getSamplePointer (1, 0) = 3.0f;
    a.makeMono (4);
    a.makeSides (4);
    a.clearLeft (4);
    a.setLeftFromRight (4);
    EXPECT_EQ (*a.getSamplePointer (0, 0), 1.0f);
    EXPECT_EQ (a.getNumChannels(), 1);
}

// set() restores left 1.0 and right 0.5 before each transform. makeMono writes (1 + 0.5) / 2 =
// 0.75 to both channels, and makeSides writes (1 - 0.5) / 2 = 0.25 to both.
TEST (Audio, StereoTransforms)
{
    Audio a (1, 2);
    auto set = [&] { *a.getSamplePointer (0, 0) = 1.0f; *a.getSamplePointer (1, 0) = 0.5f; };
    set();
    a.makeMono (1);
    EXPECT_FLOAT_EQ (*a.getSamplePointer (0, 0), 0.75f);
    EXPECT_FLOAT_EQ (*a.getSamplePointer (1, 0), 0.75f);
    set();
    a.makeSides (1);
    EXPECT_FLOAT_EQ (*a.getSamplePointer (0, 0), 0.25f);
    EXPECT_FLOAT_EQ (*a.getSamplePointer (1, 0), 0.25f);
    set();
    a.setRightFromLeft (1);
    EXPECT_FLOAT_EQ (*a.getSamplePointer (1, 0), 1.0f);
    set();
    a.clearRight (1);
    EXPECT_FLOAT_EQ (*a.getSamplePointer (1, 0), 0.0f);
}

// copyIn averages two inputs into one channel ((1 + 0) / 2 = 0.5) and copies a single input to
// both channels. copyOut averages stereo into one output and copies mono to both outputs.
TEST (Audio, CopyInAndOutMixChannelCounts)
{
    float l[] = { 1.0f, 0.0f }, r[] = { 0.0f, 1.0f };
    const float* in[] = { l, r };

    Audio mono (0, 2);
    mono.copyIn (in, 2, 2);
    EXPECT_FLOAT_EQ (*mono.getSamplePointer (0, 0), 0.5f);
    EXPECT_FLOAT_EQ (*mono.getSamplePointer (0, 1), 0.5f);

    Audio stereo (1, 2);
    stereo.copyIn (in, 1, 2);
    EXPECT_FLOAT_EQ (*stereo.getSamplePointer (1, 0), 1.0f);

    stereo.copyIn (in, 2, 2);
    float out[2] = { 9.0f, 9.0f };
    float* outs[] = { out };
    Audio::copyOut (outs, 1, stereo, 2);
    EXPECT_FLOAT_EQ (out[0], 0.5f);
    EXPECT_FLOAT_EQ (out[1], 0.5f);

    float o1[2] {}, o2[2] {};
    float* outs2[] = { o1, o2 };
    Audio::copyOut (outs2, 2, mono, 2);
    EXPECT_FLOAT_EQ (o2[0], 0.5f);

    float o3[2] = { 7.0f, 7.0f };
    float* outs3[] = { o3, o3, o3 };
    Audio::copyOut (outs3, 3, stereo, 2); // unsupported combination writes nothing
    EXPECT_FLOAT_EQ (o3[0], 7.0f);
}

// Four blocks of 8 frames give a channel stride of 32. Block indices outside 0..3 read as not
// ready, and setting them does nothing.
TEST (Audio, BlocksAndReadyFlags)
{
    Audio a (1, 4, 8);
    EXPECT_EQ (a.getChannelStride(), 32);
    EXPECT_FALSE (a.isBlockReady (-1));
    EXPECT_FALSE (a.isBlockReady (4));
    a.setBlockReady (4, true);
    a.setBlockReady (-1, true);
    a.setBlockReady (2, true);
    EXPECT_TRUE (a.isBlockReady (2));
    // Block 2 starts at frame 2 * 8 = 16. getChannelPointers takes a block index when given an int
    // but a frame when given an int64.
    EXPECT_EQ (a.getBlockPointer (1, 2), a.getSamplePointer (1, 16));
    EXPECT_EQ (a.getChannelPointers (2)[1], a.getSamplePointer (1, 16));
    EXPECT_EQ (a.getChannelPointers ((int64_t) 3)[0], a.getSamplePointer (0, 3));

    *a.getSamplePointer (0, 16) = 1.0f;
    Audio dst (1, 8);
    // copyFrom copies block 2 of the source into the start of the destination.
    dst.copyFrom (a, 2);
    EXPECT_FLOAT_EQ (*dst.getSamplePointer (0, 0), 1.0f);
    a.clearBlock (2);
    EXPECT_FLOAT_EQ (*a.getSamplePointer (0, 16), 0.0f);
}

TEST (Audio, ConvertFromInt32)
{
    Audio a (0, 3);
    const int32_t values[] = { 1 << 30, INT32_MIN, 0 };
    std::memcpy (a.getSamplePointer (0, 0), values, sizeof values);
    // The int32 bit patterns are converted in place: 2^30 becomes 0.5 and INT32_MIN becomes -1.0.
    a.convertFromInt32 (0, 3);
    EXPECT_FLOAT_EQ (*a.getSamplePointer (0, 0), 0.5f);
    EXPECT_FLOAT_EQ (*a.getSamplePointer (0, 1), -1.0f);
    a.convertFromInt32 (2, 5); // past the end: nothing happens, nothing is read outside
}

// Each sample is written to both channels and the right channel's output is collected; the final
// block may be shorter (30000 frames are 58 blocks of 512 plus 304).
static std::vector<float> runDelay (LatencyDelay& d, const std::vector<float>& in, int block)
{
    std::vector<float> out;
    Audio buf (1, block);
    for (size_t pos = 0; pos < in.size(); pos += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, in.size() - pos);
        for (int i = 0; i < n; ++i)
            *buf.getSamplePointer (0, i) = *buf.getSamplePointer (1, i) = in[pos + (size_t) i];
        d.process (buf, n);
        for (int i = 0; i < n; ++i)
            out.push_back (*buf.getSamplePointer (1, i));
    }
    return out;
}

TEST (LatencyDelay, DelaysByExactlyTheSetFrames)
{
    struct Case
    {
        int delay;
        int expected;
    };
    // A requested delay of 0 is expected to behave as a 1-frame delay.
    for (auto c : { Case { 4410, 4410 }, Case { 1, 1 }, Case { 0, 1 }, Case { 19200, 19200 } })
    {
        LatencyDelay d;
        d.setDelay (c.delay);
        std::vector<float> in (30000);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = (float) (i + 1);
        const auto out = runDelay (d, in, 512);
        // The first `expected` outputs are zeros, and after that output i equals input i -
        // expected.
        for (int i = 0; i < c.expected; ++i)
            ASSERT_EQ (out[(size_t) i], 0.0f) << c.delay;
        for (size_t i = (size_t) c.expected; i < out.size(); ++i)
            ASSERT_EQ (out[i], in[i - (size_t) c.expected]) << c.delay;
    }
}

TEST (LatencyDelay, SameDelayKeepsRingAndLoweredDelayStaysInStorage)
{
    LatencyDelay d;
    d.setDelay (100);
    std::vector<float> in (150, 1.0f);
    runDelay (d, in, 64);
    // After 150 frames of 1.0 the ring is full of ones, so setting the same delay again must keep
    // them and the next output is 1.0.
    d.setDelay (100); // unchanged: content kept
    auto out = runDelay (d, std::vector<float> (10, 0.0f), 10);
    EXPECT_EQ (out[0], 1.0f);

    d.setDelay (3); // lowered mid-stream: cleared, and the ring never runs past its new end
    out = runDelay (d, std::vector<float> { 5, 6, 7, 8 }, 4);
    // After the delay is lowered, the old content is gone: three zeros, then the first new input.
    EXPECT_EQ (out, (std::vector<float> { 0, 0, 0, 5 }));
}

TEST (LatencyDelay, GrowsForHighSampleRates)
{
    LatencyDelay d;
    // Capacity is raised before the delay is set so that 38400 frames fit. The impulse at frame 0
    // must come out exactly at frame 38400, after crossing several 4096-frame blocks.
    d.ensureCapacity (38400);
    d.setDelay (38400);
    EXPECT_EQ (d.getDelay(), 38400);
    std::vector<float> in (40000, 0.0f);
    in[0] = 1.0f;
    const auto out = runDelay (d, in, 4096);
    EXPECT_EQ (out[38400], 1.0f);
}

TEST (Audio, ToDualMonoCopiesLeftAndBecomesStereo)
{
    Audio a (0, 3);
    for (int i = 0; i < 3; ++i)
        *a.getSamplePointer (0, i) = (float) i + 1.0f;
    a.toDualMono (3);
    EXPECT_TRUE (a.isStereo());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (*a.getSamplePointer (1, i), (float) i + 1.0f);
}

// Zeroed storage must stay non-resident until written, also after the process has freed large
// blocks: the allocator then raises its mapping threshold and serves large requests from its heap,
// where calloc clears (and so touches) memory it hands out again.
TEST (ZeroedStorage, LargeStorageStaysUntouchedAfterTheAllocatorReusedItsHeap)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizer builds take zeroed storage from the sanitizer's calloc";
#endif
    constexpr std::size_t megabytes = 4, bytes = megabytes << 20;

    // A freed mapped block raises the threshold; a heap block of the same size, written and freed,
    // is what a later calloc of that size is given.
    void* mapped = std::malloc (16 << 20);
    std::memset (mapped, 1, 16 << 20);
    std::free (mapped);
    void* reused = std::malloc (bytes);
    std::memset (reused, 1, bytes);
    std::free (reused);

    const korvix::ZeroedStorage<float> storage (bytes / sizeof (float), 0.0f);
    const auto page = (std::size_t) sysconf (_SC_PAGESIZE);
    // The start address is rounded down to a page boundary and the page count is rounded up,
    // because mincore reports one residency byte per page.
    const auto first = reinterpret_cast<std::uintptr_t> (storage.data()) / page * page;
    const auto last = reinterpret_cast<std::uintptr_t> (storage.data() + storage.size());
    std::vector<unsigned char> pages ((last - first + page - 1) / page);
    ASSERT_EQ (mincore (reinterpret_cast<void*> (first), last - first, pages.data()), 0);

    std::size_t resident = 0;
    for (const auto p : pages)
        resident += p & 1;

    // With 4 MiB on 4 KiB pages that is 1024 pages, of which at most 32 may be resident.
    EXPECT_LE (resident, pages.size() / 32) << resident << " of " << pages.size() << " pages resident";
    // The read happens only after the residency count, so it cannot affect the count.
    EXPECT_EQ (storage.data()[storage.size() / 2], 0.0f);
}
