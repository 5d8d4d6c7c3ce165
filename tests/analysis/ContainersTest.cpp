/*
 * Checks the analysis containers: CArrayGeneric's grow-only two-dimensional storage, copies,
 * stereo loading and channel reduction; CSpectralBinsComplex copies and gains; CValueList copy
 * growth; the token and array ring queues, which refuse and count posts once full; and
 * CDelayBuffer's ring, its wrap and its delayed reads.
 */
#include <gtest/gtest.h>

#include "analysis/CArrayGeneric.h"
#include "analysis/CArrayQueueGeneric.h"
#include "analysis/CDelayBuffer.h"
#include "analysis/CSpectralBinsComplex.h"
#include "analysis/CTokenQueueGeneric.h"
#include "analysis/CValueList.h"

using namespace zanalysis;

TEST (CArrayGeneric, GrowsOnlyAndARebuildDiscardsContents)
{
    // Storage for 2 × 1024 is reserved, but no size is set yet, so both dimensions read 0.
    CArrayGeneric<double> a (0.0, 2, 1024);
    EXPECT_EQ (a.getNumRows(), 0);
    EXPECT_EQ (a.getNumColumns(), 0);

    a.setSize (2, 256);
    const double* before = a[0];
    a[0][10] = 5.0;
    // A size that fits inside the storage keeps both the row pointer and the value written at 256
    // columns.
    a.setSize (2, 1024);
    EXPECT_EQ (a[0], before) << "a size within the storage must not reallocate";
    EXPECT_EQ (a[0][10], 5.0);

    // 1500 columns exceed the 1024 reserved, so the storage is rebuilt at twice the request, 3000
    // columns, and the 5.0 written before is gone.
    a.setSize (2, 1500);
    EXPECT_EQ (a.getStorageColumns(), 3000);
    EXPECT_EQ (a.getNumColumns(), 1500);
    EXPECT_EQ (a[0][10], 0.0);

    // Three rows exceed the two stored, so this rebuilds as well, again to twice the columns asked
    // for (2 × 10 = 20), even though 3000 were there.
    a.setSize (3, 10);
    EXPECT_EQ (a.getStorageRows(), 3);
    EXPECT_EQ (a.getStorageColumns(), 20);
}

TEST (CArrayGeneric, CopyFillAndCopyConstruction)
{
    CArrayGeneric<double> a (-1.0, 2, 8);
    a.setSize (2, 4);
    // Fills every cell with the default given to the constructor, -1.0.
    a.resetToDefault();
    a[1][3] = 7.0;

    CArrayGeneric<double> b;
    b.copyFrom (a);
    EXPECT_EQ (b.getNumRows(), 2);
    EXPECT_EQ (b.getNumColumns(), 4);
    EXPECT_EQ (b[0][0], -1.0);
    EXPECT_EQ (b[1][3], 7.0);

    CArrayGeneric<double> c (a); // its own storage, not the source's
    c[1][3] = 1.0;
    EXPECT_EQ (a[1][3], 7.0);

    c.fill (2.5);
    EXPECT_EQ (c[0][2], 2.5);
    // Leaves zero columns, whatever storage remains.
    c.setEmpty();
    EXPECT_EQ (c.getNumColumns(), 0);
}

TEST (CArrayGeneric, StereoLoaderAndChannelReduction)
{
    const float l[] = { 1.0f, 2.0f, 3.0f }, r[] = { -1.0f, -2.0f, -3.0f };
    CArrayGeneric<double> a;
    // The left samples go to row 0 and the right to row 1.
    a.setFromStereo (l, r, 3);
    EXPECT_EQ (a.getNumRows(), 2);
    EXPECT_EQ (a[1][2], -3.0);

    CArrayGeneric<SComplex> s (SComplex {}, 2, 4);
    for (int mode : { 0, 1, 2 })
    {
        // Each reduction leaves one row, so two rows are set again before every mode.
        s.setSize (2, 2);
        s[0][1] = { 1.0, 2.0 };
        s[1][1] = { 3.0, -2.0 };
        // Mode 0 adds the rows, (1, 2) + (3, -2) = (2, 0); mode 1 keeps the first row and mode 2
        // the second.
        s.reduceToChannel (mode);
        EXPECT_EQ (s.getNumRows(), 1);
        const SComplex expected[] = { { 2.0, 0.0 }, { 1.0, 2.0 }, { 3.0, -2.0 } };
        EXPECT_EQ (s[0][1].re, expected[mode].re);
        EXPECT_EQ (s[0][1].im, expected[mode].im);
    }
}

TEST (CSpectralBinsComplex, CopyCarriesRateAndFactor)
{
    CSpectralBinsComplex a, b;
    // Five bins are N/2 + 1 with N = 8, so each bin spans 48000 / 8 = 6000 Hz.
    a.setBins (5, 48000, 1.5);
    a[1][4] = { 0.5, 0.25 };
    b.copyFrom (a);
    EXPECT_EQ (b.getSampleRate(), 48000);
    EXPECT_EQ (b.getNoiseBandwidthFactor(), 1.5);
    EXPECT_EQ (b.getNumColumns(), 5);
    EXPECT_EQ (b[1][4].im, 0.25);
    EXPECT_DOUBLE_EQ (b.getBinWidth(), 6000.0);

    CArrayGeneric<double> gains (1.0, 1, 5);
    gains.setSize (1, 5);
    gains.resetToDefault();
    gains[0][4] = 2.0;
    // The single gains row scales every channel by column: bin 4 is doubled, (0.5, 0.25) becoming
    // (1.0, 0.5).
    b.applyGains (gains);
    EXPECT_EQ (b[1][4].re, 1.0);
    EXPECT_EQ (b[1][4].im, 0.5);
}

TEST (CValueList, CopyGrowsByDoubling)
{
    CValueList<double> src (8), dst (4);
    for (int i = 0; i < 7; ++i)
        src.add (i);
    // Storage of 4 is too small for 7 values and is doubled once, to 8.
    dst.copyFrom (src);
    EXPECT_EQ (dst.size(), 7);
    EXPECT_EQ (dst.getStorageSize(), 8);
    EXPECT_EQ (dst[6], 6.0);

    CValueList<double> empty (0);
    // A list built with no storage still takes all seven values.
    empty.copyFrom (src);
    EXPECT_EQ (empty.size(), 7);
}

TEST (CTokenQueueGeneric, FullRingDropsAndKeepsOrder)
{
    CTokenQueueGeneric<int> q (128);
    // The ring holds 128 entries; posts 128 and 129 are refused and counted as dropped, not
    // written over the oldest.
    for (int i = 0; i < 130; ++i)
        EXPECT_EQ (q.post (i, i * 0.5), i < 128);
    EXPECT_EQ (q.getCount(), 128);
    EXPECT_EQ (q.getDroppedCount(), 2);

    CTokenQueueGeneric<int>::Entry e;
    for (int i = 0; i < 128; ++i)
    {
        ASSERT_TRUE (q.take (e));
        EXPECT_EQ (e.token, i);
        EXPECT_EQ (e.value, i * 0.5);
    }
    EXPECT_FALSE (q.take (e));
    EXPECT_TRUE (q.post (1, 0.0)); // wraps round after draining
}

TEST (CArrayQueueGeneric, FullRingDropsAndKeepsOrder)
{
    // Four slots of 2 × 256 blocks; each push copies the chunk and its time.
    CArrayQueueGeneric<double> q (4, 2, 256);
    CArrayGeneric<double> chunk (0.0, 2, 256);
    for (int i = 0; i < 6; ++i)
    {
        chunk.setSize (2, 10 + i);
        chunk.fill (i);
        EXPECT_EQ (q.push (chunk, i), i < 4);
    }
    EXPECT_EQ (q.getDroppedCount(), 2);
    for (int i = 0; i < 4; ++i)
    {
        auto* e = q.front();
        ASSERT_NE (e, nullptr);
        EXPECT_EQ (e->time, i);
        EXPECT_EQ (e->block.getNumColumns(), 10 + i);
        EXPECT_EQ (e->block[1][0], i);
        q.pop();
    }
    EXPECT_EQ (q.front(), nullptr);
    EXPECT_EQ (q.getCount(), 0);
    // Only the four accepted pushes are counted, not the two dropped.
    EXPECT_EQ (q.getWriteCount(), 4u);
}

TEST (CDelayBuffer, WrapsAndReadsDelayedFrames)
{
    CDelayBuffer d;
    d.setSampleRate (44100);
    // 13230 frames are 0.3 s at 44100 Hz, the longest delay read below.
    const int length = 13230 + CDelayBuffer::headroomFrames;
    ASSERT_EQ (d.getRingLength(), length);

    CArrayGeneric<double> chunk (0.0, 2, 256);
    double next = 1.0;
    auto pushFrames = [&] (int n) {
        chunk.setSize (2, n);
        for (int j = 0; j < n; ++j, next += 1.0)
        {
            chunk[0][j] = next;
            chunk[1][j] = -next;
        }
        d.push (chunk);
    };

    // Move the write position 30 frames short of the end, then push 256 across the wrap.
    for (int left = length - 30; left > 0; left -= std::min (left, 256))
        pushFrames (std::min (left, 256));
    ASSERT_EQ (d.getWritePosition(), length - 30);
    pushFrames (256);
    // 30 frames reach the end and the other 226 wrap to the start.
    EXPECT_EQ (d.getWritePosition(), 226);

    const double newest = next - 1.0;
    // The newest frame ends up in the last column, the older ones before it.
    const auto& now = d.read (256, 0.0, 1.0);
    EXPECT_EQ (now[0][255], newest);
    EXPECT_EQ (now[0][0], newest - 255);
    EXPECT_EQ (now[1][0], -(newest - 255));

    // 0.01 s at 44100 Hz is 441 frames, each scaled by the gain of 0.5.
    const auto& delayed = d.read (100, 0.01, 0.5); // 441 frames back
    EXPECT_EQ (delayed[0][99], 0.5 * (newest - 441));

    // The longest delay, right after the wrap, stays inside the ring and reads the right frames.
    const auto& longest = d.read (256, 0.3, 1.0);
    EXPECT_EQ (longest[0][255], newest - 13230);

    const auto& newestFrames = d.readNewest (4, 4);
    EXPECT_EQ (newestFrames[0][3], newest);
    EXPECT_EQ (newestFrames[0][0], newest - 3);
    // Reaching further back than the ring holds reads zeros.
    EXPECT_EQ (d.readNewest (4, length + 1)[0][0], 0.0);
}

// A write position near the end of a long ring, then a shorter ring (a lower rate or a shorter
// delay): the next pushes stay inside it and read back in order.
TEST (CDelayBuffer, AShorterRingStartsItsWritingAfresh)
{
    CArrayGeneric<double> chunk;
    chunk.setSize (2, 4096);
    // A rate of 0 here selects setLength instead, so both ways of shortening the ring are checked.
    for (const int shortRate : { 8000, 0 })
    {
        CDelayBuffer d;
        d.setSampleRate (96000);
        for (int i = 0; i < 6; ++i)
            d.push (chunk);
        ASSERT_EQ (d.getWritePosition(), 6 * 4096);

        if (shortRate > 0)
            d.setSampleRate (shortRate);
        else
            d.setLength (0.05);
        // The write position, 24576, lies past the end of the shorter ring, so it starts again at
        // 0.
        ASSERT_EQ (d.getWritePosition(), 0);
        for (int j = 0; j < chunk.getNumColumns(); ++j)
            chunk[0][j] = chunk[1][j] = j + 1.0;
        d.push (chunk);
        d.push (chunk);
        EXPECT_LT (d.getWritePosition(), d.getRingLength());
        // The last frame pushed holds 4096 and the one before it 4095.
        EXPECT_EQ (d.readNewest (2, 2)[0][1], 4096.0);
        EXPECT_EQ (d.readNewest (2, 2)[1][0], 4095.0);
    }
}
