#pragma once

#include "tracks/LoopRegion.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace korvix
{

class Audio;
class DiskTaskManager;
class MemoryVoice;
class SampleInfo;
class SincTableSet;
class SlotVoice;

// How a track follows the host: the value of its "Track Sync" parameter.
enum PlaybackMode
{
    latchMode = 0, // plays while the host plays, from where it stopped; wraps to 0 at the end
    cueMode = 1,   // as latch; a restart sends it to its selected cue
    syncMode = 2,  // follows the host position through the sync offset; silence past the end
    manualMode = 3 // plays while "Track Transport" is 1, whatever the host does
};

// One track's player: the track's loaded record, where it should play, and its two voices
// (a whole file in memory, or streamed from disk). The slot table drives it once per block.
//
// Everything runs on the audio thread except setPosition, getPosition, getSourcePosition,
// getPlayMode and getTransportState, which the message thread may call while audio runs.
class SampleSlot
{
public:
    static constexpr int memorySource = 0;
    static constexpr int streamingSource = 1;

    // Position requests closer together than this are dropped, not deferred.
    static constexpr double requestIntervalMs = 150.0;

    SampleSlot (double hostRate, const SincTableSet& tables, DiskTaskManager& diskTasks);
    ~SampleSlot();

    SampleSlot (const SampleSlot&) = delete;
    SampleSlot& operator= (const SampleSlot&) = delete;

    void setSourceKind (int kind) noexcept { sourceKind = kind; }
    int getSourceKind() const noexcept { return sourceKind; }

    // A new record goes to the voice of the source kind; an empty one leaves the voices' last
    // sample in place, but the slot no longer renders.
    void setSample (const std::shared_ptr<SampleInfo>& newSample) noexcept;
    const std::shared_ptr<SampleInfo>& getSample() const noexcept { return sample; }

    // Any thread but the audio thread, before a record reaches the slot: see SlotVoice.
    bool makeStorageResident() noexcept;

    void setHostSampleRate (double rate) noexcept;
    double getHostSampleRate() const noexcept { return hostRate; }

    // The host's play state and position for this block; in SYNC a change of play state asks
    // for the converted host position.
    void setHostState (bool playing, std::int64_t hostPosition) noexcept;
    bool isHostPlaying() const noexcept { return hostPlaying; }
    std::int64_t getHostPosition() const noexcept { return hostPosition; }

    // A host frame position in the file's frames: (host frames / host rate x file rate),
    // truncated toward zero; unchanged while the slot has no sample.
    std::int64_t convertHostPosition (std::int64_t hostFrames) const noexcept;

    // In SYNC, asks for the file frame of the current host position.
    void resyncToHost() noexcept;

    // In SYNC, re-aligns with the host once the spacing of position requests allows it: unlike
    // a request, it is never dropped. Met by any request applied before it; raised also by an
    // alignment with the host that the spacing drops. Audio thread.
    void raiseResync() noexcept { resyncRaised = true; }
    bool isResyncRaised() const noexcept { return resyncRaised; }

    void setPlayMode (int mode) noexcept;
    int getPlayMode() const noexcept { return playMode.load (std::memory_order_relaxed); }

    // 0 not playing, 1 playing.
    void setTransportState (int state) noexcept { transportState.store (state, std::memory_order_relaxed); }
    int getTransportState() const noexcept { return transportState.load (std::memory_order_relaxed); }

    // The sync offset in SYNC (file frames), the timeline offset in the other modes.
    void setSyncOffset (std::int64_t frames) noexcept { offset.store (frames, std::memory_order_relaxed); }
    std::int64_t getOffset() const noexcept { return offset.load (std::memory_order_relaxed); }

    // Asks to play from a file frame: as is in LATCH, CUE and MANUAL, less the offset in SYNC
    // (render adds it back); other modes ignore it. Any thread.
    void setPosition (std::int64_t frame) noexcept;

    // unit 1: file frames, as setPosition; unit 0: host frames, only in SYNC, converted.
    void requestPosition (int unit, std::int64_t position) noexcept;

    // The pending request when there is one, else the position of the voice in use. Any thread.
    std::int64_t getPosition() const noexcept;
    std::int64_t getSourcePosition() const noexcept;
    bool hasPendingPosition() const noexcept { return pendingPosition.load (std::memory_order_acquire) != noRequest; }

    // Takes the pending request, if any: the answer says whether it is to be applied (more
    // than requestIntervalMs after the previous request examined). Reads the millisecond counter
    // only when a request is pending; the second form takes the time from the caller.
    std::pair<bool, std::int64_t> takePendingPosition() noexcept;
    std::pair<bool, std::int64_t> takePendingPosition (double nowMs) noexcept;

    // Where render moves the voice in this block, if anywhere (file frames, the offset added in
    // SYNC): the pending request when the spacing lets it through, else a raised re-sync once
    // it may go. Reads the millisecond counter only when either is there.
    std::optional<std::int64_t> takeSeekTarget() noexcept;
    std::optional<std::int64_t> takeSeekTarget (double nowMs) noexcept;

    void setLoopRegion (const LoopRegion& region) noexcept;
    void preloadCue (int index, std::int64_t frame) noexcept;

    // Adds nothing unless the slot plays; otherwise writes frameCount frames into out.
    void render (Audio& out, int frameCount) noexcept;

    MemoryVoice& getMemoryVoice() noexcept { return *memoryVoice; }
    SlotVoice& getStreamingVoice() noexcept { return *streamingVoice; }

private:
    // -1 is a real SYNC request (a host position just before the timeline's zero).
    static constexpr std::int64_t noRequest = std::numeric_limits<std::int64_t>::min();

    void applyPosition (std::int64_t target) noexcept;

    // A SYNC request to play where the host is; audio thread.
    void requestHostAlignment (std::int64_t filePosition) noexcept;
    // Where the host is now, in the file's frames with the offset: what an alignment plays.
    std::int64_t hostTarget() const noexcept;
    // Leaving SYNC: a request to play where the host is, still pending, no longer applies.
    void dropHostAlignment() noexcept;

    // Whether a request examined now is applied, by its spacing from the previous one.
    bool examineRequest (double nowMs) noexcept;

    double hostRate;
    int sourceKind = memorySource;
    std::shared_ptr<SampleInfo> sample;
    bool hostPlaying = false;
    std::atomic<int> transportState { 0 };
    std::atomic<int> playMode { latchMode };
    std::atomic<std::int64_t> offset { 0 };
    std::int64_t hostPosition = 0;
    std::atomic<std::int64_t> pendingPosition { noRequest };
    double lastRequestTime = 0.0;
    bool resyncRaised = false;
    // A new file: its voice starts at the file's top, which in SYNC is no place of the host's, so
    // the first block it renders in SYNC aligns it whatever the spacing (a first block in another
    // mode plays the top). Audio thread only.
    bool alignNewFile = false;

    // The alignment with the host still pending, to tell it from a seek of the user's (which the
    // message thread writes). Audio thread only.
    std::int64_t hostAlignment = noRequest;

    // Disk tasks write into the streaming voice, so it never moves.
    std::unique_ptr<MemoryVoice> memoryVoice;
    std::unique_ptr<SlotVoice> streamingVoice;
};

} // namespace korvix
