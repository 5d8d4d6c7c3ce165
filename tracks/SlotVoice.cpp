/*
 * Plays a file at the host rate by moving offset through the current ring block and resampling
 * each frame, stepping to the next block when offset passes blockLength and queuing a disk read
 * for the block after that. setSample and seek re-anchor playback: anchor claims one ring block,
 * fills it from the preload, a ready cue block or silence, and closes the other two, while
 * nextFileStart names the file frame at which the following block must start. position counts file
 * frames for loops, the file's end and getPosition; while it is negative the voice plays silence.
 */
#include "tracks/SlotVoice.h"

#include "tracks/DiskTaskManager.h"
#include "tracks/SampleInfo.h"

#include <algorithm>

namespace korvix
{

// Every later blockLength is clamped to blockCapacity. Each window channel holds tables.getTaps()
// + 1 floats; interpolateFrame writes resampler.getTaps() of them, and the rest stay 0.
SlotVoice::SlotVoice (double rate, const SincTableSet& tables, DiskTaskManager& tasks)
    : hostRate (rate),
      blockCapacity (std::max (1, tasks.getBufferSamples (192000.0))),
      ring (1, ringBlockCount, blockCapacity),
      blockLength (blockCapacity),
      diskTasks (tasks),
      resampler (tables),
      cueBlocks (1, cueBlockCount, blockCapacity)
{
    resampler.setOutputRate (rate);

    for (auto& channel : window)
        channel.assign ((std::size_t) tables.getTaps() + 1, 0.0f);
}

bool SlotVoice::hasPlayableSample() const noexcept
{
    return sample != nullptr && sample->isAvailable() && sample->getSampleRate() > 0.0 && blockLength > 0 && hostRate > 0.0;
}

void SlotVoice::setSample (const std::shared_ptr<SampleInfo>& newSample) noexcept
{
    // The same record again keeps playback and every loaded block as they are.
    if (newSample == sample)
        return;

    sample = newSample;

    // Nothing loaded for the previous file may play for this one, ring or cue.
    for (int b = 0; b < ringBlockCount; ++b)
        ringGate.invalidate (b);

    for (int i = 0; i < cueBlockCount; ++i)
    {
        cueGate.invalidate (i);
        // -1 forgets the slot's frame, so preloadCue queues afresh even for a frame it held
        // before.
        cueFrames[i] = -1;
    }

    if (sample == nullptr)
        return;

    resampler.setInputRate (sample->getSampleRate());
    // A blockLength of 0 leaves the voice unplayable, so nothing is started and render stays
    // silent.
    blockLength = std::clamp (diskTasks.getBufferSamples (sample->getSampleRate()), 0, blockCapacity);

    if (blockLength > 0)
        startFromTop();
}

void SlotVoice::setHostRate (double rate) noexcept
{
    hostRate = rate;
    resampler.setOutputRate (rate);
}

void SlotVoice::setLoop (const LoopRegion& region) noexcept
{
    loop = region;

    if (loop.start < 0)
        loop.start = 0;

    // An end at or before the start moves forward by three blocks: start 1000, end 500 and
    // blockLength 4096 give end 500 + 3 × 4096 = 12788.
    if (loop.end <= loop.start)
        loop.end += (std::int64_t) ringBlockCount * blockLength;
}

void SlotVoice::startFromTop() noexcept
{
    anchor (sample->getBuffer(), 0);
    offset = 0.0;
    position = 0.0;
    nextFileStart = blockLength;
    requestNextBlock();
    publishPosition();
}

void SlotVoice::anchor (const Audio* source, int sourceBlock) noexcept
{
    // The worker writes at most one block at a time, so one of the three can always be claimed.
    int chosen = -1;

    // Claiming the first block the worker is not writing also shuts out any read still queued for
    // it.
    for (int b = 0; b < ringBlockCount && chosen < 0; ++b)
        if (ringGate.claim (b))
            chosen = b;

    for (int b = 0; b < ringBlockCount; ++b)
        if (b != chosen)
            ringGate.invalidate (b);

    // With no block claimed, block 0 is current but not ready, and render plays it as silence.
    if (chosen < 0)
    {
        currentBlock = 0;
        return;
    }

    // A null source, or one too short for the whole block, gives silence; the block is marked
    // ready either way.
    const bool copy = source != nullptr && source->hasLength ((std::int64_t) sourceBlock * source->getBlockSize() + blockLength);

    for (int ch = 0; ch < 2; ++ch)
    {
        float* dest = ring.getBlockPointer (ch, chosen);

        if (copy)
            std::copy_n (source->getBlockPointer (ch, sourceBlock), blockLength, dest);
        else
            std::fill_n (dest, blockLength, 0.0f);
    }

    ringGate.markReady (chosen);
    currentBlock = chosen;
}

void SlotVoice::queueBlock (Audio& target, StreamBlockGate& gate, int block, std::int64_t fileStart) noexcept
{
    // A later request, claim or invalidate of this block gives it a new generation, and the worker
    // then drops this task.
    const auto generation = gate.request (block);
    DiskTask task;
    task.setGatedStreamBlock (sample, &target, block, fileStart, blockLength, gate, generation);
    task.setId (sample->getId());
    diskTasks.addTask (task);
}

void SlotVoice::requestNextBlock() noexcept
{
    const int next = (currentBlock + 1) % ringBlockCount;

    if (nextFileStart < 0)
        nextFileStart = 0;

    queueBlock (ring, ringGate, next, nextFileStart);
}

void SlotVoice::preloadCue (int index, std::int64_t frame) noexcept
{
    // The frame is recorded when the read is queued, not when it finishes, so seek also checks
    // that the cue block is ready.
    if (index < 0 || index >= cueBlockCount || ! hasPlayableSample() || frame == cueFrames[index])
        return;

    cueFrames[index] = frame;
    queueBlock (cueBlocks, cueGate, index, frame);
}

void SlotVoice::seek (std::int64_t frame) noexcept
{
    if (! hasPlayableSample())
    {
        position = (double) frame;
        publishPosition();
        return;
    }

    if (frame < 0)
    {
        // The preload waits at offset 0, and advance leaves offset alone while position < 0, so
        // the first frame sounds when position reaches 0; from -100 at step 1 that is 100 frames
        // of silence.
        startFromTop();
        position = (double) frame;
        publishPosition();
        return;
    }

    if (frame < blockLength)
    {
        anchor (sample->getBuffer(), 0);
        nextFileStart = blockLength;
        offset = (double) frame;
        position = (double) frame;
        requestNextBlock();
        publishPosition();
        return;
    }

    // A cue block still loading does not count: it would play a half-read block.
    int cue = -1;

    // When several ready cue blocks cover the frame, the highest index wins.
    for (int i = 0; i < cueBlockCount; ++i)
        if (cueGate.isReady (i) && cueFrames[i] <= frame && frame < cueFrames[i] + blockLength)
            cue = i;

    if (cue >= 0)
    {
        anchor (&cueBlocks, cue);
        // Cue at 20000, blockLength 4096, seek to 21000: offset 1000, and the next read starts at
        // 24096.
        nextFileStart = cueFrames[cue] + blockLength;
        offset = (double) (frame - cueFrames[cue]);
    }
    else
    {
        // Nothing in memory: one block of silence while the block after the target loads.
        anchor (nullptr, 0);
        nextFileStart = frame + blockLength;
        offset = 0.0;
    }

    position = (double) frame;
    requestNextBlock();
    publishPosition();
}

void SlotVoice::advance (double step, std::int64_t fileLength) noexcept
{
    // Tested on the position before this step, so a position that starts outside the region is
    // never wrapped.
    const bool inLoop = loop.enabled != 0 && (double) loop.start <= position && position < (double) loop.end;

    if (position >= 0.0)
        offset += step;

    position += step;

    // With three blocks, the one after the new current is the one before the old current, so the
    // read replaces the oldest block and the block just left stays for interpolateFrame to read
    // across the edge.
    if (offset >= blockLength)
    {
        currentBlock = (currentBlock + 1) % ringBlockCount;
        offset -= blockLength;
        nextFileStart += blockLength;
        requestNextBlock();
        position = (double) (nextFileStart - blockLength);
    }

    // A loop wrap takes precedence over rewinding, and the loop also wraps at the file's end when
    // loop.end lies beyond it.
    if (inLoop && position >= (double) std::min (fileLength, loop.end))
        seek (loop.start);
    else if (rewindAtEnd && fileLength > 0 && position >= (double) fileLength)
        seek (0);
}

void SlotVoice::interpolateFrame (float* const* out, int frame, int channels) noexcept
{
    const int taps = resampler.getTaps();
    const int half = resampler.getHalf();
    const auto whole = (std::int64_t) offset;
    const std::int64_t first = whole - half;
    const std::int64_t last = first + taps - 1;
    const float* block[2] = { ring.getBlockPointer (0, currentBlock), ring.getBlockPointer (1, currentBlock) };

    if (first >= 0 && last < blockLength)
    {
        resampler.interpolate (out, frame, block, channels, offset, blockLength);
        return;
    }

    // The kernel reaches into a neighbouring block. A ready neighbour always continues this
    // block in the file (a jump invalidates every block but the one it fills); one that is not
    // ready, still loading or left from before a jump, is heard as silence.
    const int previous = (currentBlock + ringBlockCount - 1) % ringBlockCount;
    const int next = (currentBlock + 1) % ringBlockCount;
    const bool previousOk = first < 0 && ringGate.isReady (previous);
    const bool nextOk = last >= blockLength && ringGate.isReady (next);

    for (int ch = 0; ch < channels; ++ch)
    {
        const float* before = ring.getBlockPointer (ch, previous);
        const float* after = ring.getBlockPointer (ch, next);
        float* dest = window[ch].data();

        for (int k = 0; k < taps; ++k)
        {
            const std::int64_t index = first + k;

            // The range tests cover a kernel wider than a block: taps beyond the neighbour read as
            // silence.
            if (index < 0)
                dest[k] = previousOk && index + blockLength >= 0 ? before[index + blockLength] : 0.0f;
            else if (index >= blockLength)
                dest[k] = nextOk && index - blockLength < blockLength ? after[index - blockLength] : 0.0f;
            else
                dest[k] = block[ch][index];
        }
    }

    const float* windowChannels[2] = { window[0].data(), window[1].data() };
    // Window entry k holds block frame first + k, so the read position is offset - first: with
    // half 32 and offset 10.25, first is -22 and the position 32.25.
    resampler.interpolate (out, frame, windowChannels, channels, half + (offset - (double) whole), taps + 1);
}

void SlotVoice::render (Audio& out, int frameCount) noexcept
{
    if (! hasPlayableSample())
    {
        out.clearAll();
        return;
    }

    const std::int64_t fileLength = sample->getLength();
    const double step = sample->getSampleRate() / hostRate;

    // Already past the end (a jump or cue beyond it): rewind when the mode asks for it.
    if (rewindAtEnd && fileLength > 0 && position >= (double) fileLength)
        seek (0);

    // Past the end, or before the file for the whole call: only position moves, offset stays, and
    // no block is consumed.
    if (position >= (double) fileLength || (position < 0.0 && position + frameCount * step < 0.0))
    {
        position += frameCount * step;
        out.clearAll();
        publishPosition();
        return;
    }

    const int channels = out.isStereo() ? 2 : 1;
    float* dest[2] = { out.getSamplePointer (0, 0), out.getSamplePointer (1, 0) };

    for (int i = 0; i < frameCount; ++i)
    {
        if (position >= 0.0 && ringGate.isReady (currentBlock))
        {
            if (step == 1.0)
            {
                const auto index = (std::int64_t) offset;
                for (int ch = 0; ch < channels; ++ch)
                    dest[ch][i] = ring.getBlockPointer (ch, currentBlock)[index];
            }
            else
            {
                interpolateFrame (dest, i, channels);
            }
        }
        else
        {
            for (int ch = 0; ch < channels; ++ch)
                dest[ch][i] = 0.0f;

            // Pre-roll and frames past the end are not counted, nor is a silence block from a
            // seek, which is ready.
            if (position >= 0.0 && position < (double) fileLength)
                ++starvedFrames;
        }

        advance (step, fileLength);
    }

    publishPosition();
}

} // namespace korvix
