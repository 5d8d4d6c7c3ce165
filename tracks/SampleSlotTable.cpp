/*
 * Owns one SampleSlot per track and drives them once per block from the track parameters.
 * syncToHost passes the host's play state and position to every slot, and process then sets each
 * slot's mode, offset, transport and loop before rendering it into the shared output. Only the
 * selected track gets a nonzero transport state, so only it renders. The jump test in syncToHost
 * expects process to have added the previous block's length to expectedHostPosition, so the two
 * are called in that order, once per block.
 */
#include "tracks/SampleSlotTable.h"

#include "core/Audio.h"
#include "core/ParameterManager.h"
#include "tracks/SampleInfo.h"
#include "tracks/SlotVoice.h"

#include <algorithm>
#include <cstdlib>

namespace korvix
{

using P = CallbackParameters;

SampleSlotTable::SampleSlotTable (double sampleRate, ParameterManager& parameters, DiskTaskManager& diskTasks)
    : parameterManager (parameters), diskTaskManager (diskTasks)
{
    slots.reserve ((size_t) numSlots);
    for (int t = 0; t < numSlots; ++t)
        slots.push_back (std::make_unique<SampleSlot> (sampleRate, *kernelTables, diskTaskManager));
}

SampleSlotTable::~SampleSlotTable() = default;

void SampleSlotTable::bindParameters()
{
    params.bind (parameterManager);
}

SampleSlot* SampleSlotTable::getSlot (int track) noexcept
{
    // Returns null for a track outside P::isTrack, so callers taking a track index do nothing for
    // a bad index.
    return P::isTrack (track) ? slots[(size_t) track].get() : nullptr;
}

void SampleSlotTable::setSample (int track, const std::shared_ptr<SampleInfo>& sample) noexcept
{
    if (auto* slot = getSlot (track))
        slot->setSample (sample);
}

// Slots get the new play state before the jump test, so a SYNC slot asks for alignment on a
// play-state change even without a jump.
void SampleSlotTable::syncToHost (bool playing, std::int64_t hostPosition) noexcept
{
    // Hosts may report any frame; the jump test below and the blocks added to it need room.
    hostPosition = P::saturate (hostPosition);

    for (auto& slot : slots)
        slot->setHostState (playing, hostPosition);

    // A jump of the host's timeline (relocation, loop, a dropped block) re-aligns every SYNC slot.
    if (std::llabs (expectedHostPosition - hostPosition) > 1)
        for (auto& slot : slots)
            slot->requestPosition (0, hostPosition);

    expectedHostPosition = hostPosition;
}

void SampleSlotTable::setHostLoop (bool enabled, std::int64_t start, std::int64_t end) noexcept
{
    // A loop of zero or negative length is disabled: start 100 and end 100 give enabled 0.
    hostLoop.enabled = enabled && end - start > 0 ? 1 : 0;
    hostLoop.start = start;
    hostLoop.end = end;
}

void SampleSlotTable::setSyncOffset (std::int64_t frames) noexcept
{
    // The flag stays set until process clears it, so changing 0 to 5 and back to 0 within one
    // block still counts as a change.
    syncOffsetChanged = syncOffsetChanged || frames != syncOffset;
    syncOffset = frames;
}

void SampleSlotTable::setPosition (int track, std::int64_t frame) noexcept
{
    if (auto* slot = getSlot (track))
        slot->setPosition (frame);
}

std::int64_t SampleSlotTable::getPosition (int track) const
{
    // Resampler tables missing for a rate pair are reported here, off the audio thread.
    kernelTables->reportMisses();
    return P::isTrack (track) ? slots[(size_t) track]->getPosition() : 0;
}

std::int64_t SampleSlotTable::getSourcePosition (int track) const noexcept
{
    return P::isTrack (track) ? slots[(size_t) track]->getSourcePosition() : 0;
}

int SampleSlotTable::firstActiveSlot() const noexcept
{
    for (int t = 0; t < numSlots; ++t)
        if (slots[(size_t) t]->getTransportState() == 1)
            return t;
    // No slot with transport state 1 gives -1.
    return -1;
}

void SampleSlotTable::setHostSampleRate (double rate)
{
    for (auto& slot : slots)
        slot->setHostSampleRate (rate);

    kernelTables->reportMisses();
}

bool SampleSlotTable::makeStorageResident (int track) noexcept
{
    auto* slot = getSlot (track);
    return slot != nullptr && slot->makeStorageResident();
}

void SampleSlotTable::useStreamingSources() noexcept
{
    for (auto& slot : slots)
        slot->setSourceKind (SampleSlot::streamingSource);
}

int SampleSlotTable::readMode (double value) noexcept
{
    // A damaged document may hold any number: anything but the four modes plays as LATCH.
    const int mode = P::toInt (value);
    return mode >= latchMode && mode <= manualMode ? mode : latchMode;
}

SampleSlotTable::CueReading SampleSlotTable::readCue (int track) const noexcept
{
    CueReading cue;
    const int index = P::toInt (params.track (track, P::selectedCue));
    if (index < 0 || index >= P::numCues)
        return cue;

    cue.active = params.track (track, P::cue1Active + index) != 0.0;
    cue.frame = P::toInt64 (params.track (track, P::cue1Frame + index));
    cue.loop.enabled = P::toInt (params.track (track, P::cue1Loop + index));
    // A cue's loop runs from the cue's own frame to its loop frame.
    cue.loop.start = cue.frame;
    cue.loop.end = P::toInt64 (params.track (track, P::cue1LoopFrame + index));
    return cue;
}

void SampleSlotTable::process (Audio& out, bool restart, int frameCount) noexcept
{
    const int selected = P::toInt (params.global (CallbackParameters::selectedTrack));
    // The first block adopts the current selection, so it starts no resync or fade.
    if (lastSelected == -1)
        lastSelected = selected;

    if (lastSelected != selected || selectionResyncRequest.load (std::memory_order_relaxed))
    {
        if (P::isTrack (selected) && readMode (params.track (selected, P::trackSync)) == syncMode)
            slots[(size_t) selected]->resyncToHost();

        lastSelected = selected;
        selectionResyncRequest.exchange (false);
        // Restarts the fade-in so the newly selected track comes in from silence.
        fadeFramesDone = 0;
    }

    // A moved sync point (SET, the sync boxes, cue 5, the delay compensation) re-aligns the
    // playing reference. A position request would be dropped when edits come quickly, so the
    // slot keeps this re-sync until the spacing lets it go, then aligns with the latest offset.
    if (syncOffsetChanged)
    {
        if (P::isTrack (selected) && readMode (params.track (selected, P::trackSync)) == syncMode)
            slots[(size_t) selected]->raiseResync();

        syncOffsetChanged = false;
    }

    // The restart request is consumed once per block, whatever the tracks' modes.
    const bool restartRequested = restartRequest.exchange (false);
    // Starvation is summed afresh over all slots each block.
    starvedFrames = 0;

    for (int g = 0; g < numSlots; ++g)
    {
        auto& slot = *slots[(size_t) g];

        const int mode = readMode (params.track (g, P::trackSync));
        slot.setPlayMode (mode);
        slot.setSyncOffset (mode == syncMode ? syncOffset : P::toInt64 (params.track (g, P::trackTimelineOffset)));

        // Non-selected tracks get state 0, so their render returns at once and leaves out to the
        // selected track.
        if (g != selected)
            slot.setTransportState (0);
        else
            slot.setTransportState (mode == manualMode ? P::toInt (params.track (g, P::trackTransport)) : 1);

        // The streaming voice keeps the first block at every cue in memory, for instant jumps.
        if (slot.getSourceKind() == SampleSlot::streamingSource)
            for (int i = 0; i < P::numCues; ++i)
                slot.preloadCue (i, P::toInt64 (params.track (g, P::cue1Frame + i)));

        const auto cue = readCue (g);

        // Only LATCH tracks with an active selected cue jump to it on a restart request.
        if (restartRequested && mode == latchMode && cue.active)
            slot.setPosition (cue.frame);

        // Outside SYNC, a restart goes to the active cue's frame or else to frame 0.
        if (restart && mode != syncMode)
            slot.setPosition (cue.active ? cue.frame : 0);

        if (mode == syncMode)
        {
            // The host's loop in the file's frames, as every SYNC position is.
            LoopRegion loop;
            loop.enabled = hostLoop.enabled;
            // Example: host loop 48000 to 96000 at a 48 kHz host rate, with a 44.1 kHz file and an
            // offset of 0, becomes 44100 to 88200.
            loop.start = P::toInt64 ((double) slot.convertHostPosition (hostLoop.start) + (double) syncOffset);
            loop.end = P::toInt64 ((double) slot.convertHostPosition (hostLoop.end) + (double) syncOffset);
            slot.setLoopRegion (loop);
        }
        else
        {
            slot.setLoopRegion (cue.loop);
        }

        slot.render (out, frameCount);
        starvedFrames += slot.getStreamingVoice().takeStarvedFrames();

        // The fade runs after the selected slot has written, so it scales that slot's output.
        if (g == selected)
            applyFadeIn (out, frameCount);
    }

    // Expected start of the next block, for the jump test in syncToHost.
    expectedHostPosition += frameCount;
    outputGuard (out, frameCount);
}

void SampleSlotTable::applyFadeIn (Audio& out, int frameCount) noexcept
{
    // The ramp is clamped to the buffer's channel stride.
    const int length = (int) std::min<std::int64_t> (fadeInFrames, out.getChannelStride());
    if (fadeFramesDone >= length)
        return;

    // The ramp carries across blocks: with a length of 256 and 128-frame blocks, the first block
    // gets gains 0/256 to 127/256 and the second 128/256 to 255/256. After that the call returns
    // at once until fadeFramesDone is reset.
    const int count = std::min (frameCount, length - fadeFramesDone);
    const int channels = out.getNumChannels();

    for (int ch = 0; ch < channels; ++ch)
    {
        float* samples = out.getSamplePointer (ch, 0);
        for (int k = 0; k < count; ++k)
            samples[k] *= (float) (fadeFramesDone + k) / (float) length;
    }

    fadeFramesDone += count;
}

} // namespace korvix
