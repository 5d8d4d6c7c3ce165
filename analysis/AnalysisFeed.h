#pragma once

#include "analysis/CArrayGeneric.h"

#include <algorithm>

// Sizes shared by the audio-thread feed and the threaded analysers it fills.

namespace zanalysis
{

// The feed hands the analysers chunks of at most this many frames.
constexpr int kMaxFeedChunkFrames = 256;

// The largest block the model feeds at once (its stream buffers' length).
constexpr int kMaxHostBlockFrames = 16384;

// A threaded analyser's block ring holds two of the largest blocks, so a worker that keeps up on
// average never loses a chunk to a burst (2 x 64 chunks of 2 x 256 frames, the memory of
// 32 x 1024).
constexpr int kFeedBlockCapacity = 2 * kMaxHostBlockFrames / kMaxFeedChunkFrames;

// Room for the settings and requests posted between two wake-ups of a worker, with a wide margin
// (the chunks themselves take no place in the command ring).
constexpr int kFeedCommandCapacity = kFeedBlockCapacity + 128;

// Cuts a stereo block into chunks of at most kMaxFeedChunkFrames, converts each into `chunk`
// (2 rows, doubles) and hands it to `processChunk`. `chunk` must have storage for two rows of
// kMaxFeedChunkFrames columns; resizing within it never allocates.
template <typename Sample, typename ChunkFunction>
void forEachFeedChunk (const Sample* left, const Sample* right, int frames, CArrayGeneric<double>& chunk,
                       ChunkFunction&& processChunk)
{
    for (int start = 0; start < frames; start += kMaxFeedChunkFrames)
    {
        const int n = std::min (kMaxFeedChunkFrames, frames - start);
        chunk.setSize (2, n);
        std::copy (left + start, left + start + n, chunk[0]);
        std::copy (right + start, right + start + n, chunk[1]);
        processChunk (chunk);
    }
}

} // namespace zanalysis
