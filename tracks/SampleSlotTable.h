#pragma once

#include "core/CallbackParameters.h"
#include "tracks/LoopRegion.h"
#include "tracks/SampleSlot.h"
#include "tracks/SincTableSet.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvix
{

class Audio;
class DiskTaskManager;
class ParameterManager;
class SampleInfo;

// The sixteen playback slots, one per track, and the decisions that tie them to the host: which
// track plays, where each slot plays in its mode, cue and loop regions, restarts and position
// requests, and the fade-in after a track change. Only the selected track renders, into
// stream B.
//
// Audio thread: process, setSample, syncToHost, setHostLoop, setSyncOffset. Message thread, while
// audio runs: setPosition, getPosition, getSourcePosition, firstActiveSlot and the two requests.
// setHostSampleRate and useStreamingSources only while audio is stopped (prepare, construction).
// The disk workers write into the slots' streaming voices: stop them before the table dies.
class SampleSlotTable
{
public:
    static constexpr int numSlots = CallbackParameters::numTracks;
    // The fade-in after a track change, in frames, whatever the block size.
    static constexpr int fadeInFrames = 480;

    SampleSlotTable (double sampleRate, ParameterManager& parameters, DiskTaskManager& diskTasks);
    ~SampleSlotTable();

    SampleSlotTable (const SampleSlotTable&) = delete;
    SampleSlotTable& operator= (const SampleSlotTable&) = delete;

    // Caches the scopes' value arrays; once the parameters exist and before audio runs. Until
    // then the table reads the parameter defaults.
    void bindParameters();

    // Audio thread ---------------------------------------------------------------------------
    void process (Audio& out, bool restart, int frameCount) noexcept;
    void setSample (int track, const std::shared_ptr<SampleInfo>& sample) noexcept;
    void syncToHost (bool playing, std::int64_t hostPosition) noexcept;
    // Host frames; enabled only when end - start > 0.
    void setHostLoop (bool enabled, std::int64_t start, std::int64_t end) noexcept;
    // A change re-aligns the selected SYNC track with the host while it plays.
    void setSyncOffset (std::int64_t frames) noexcept;
    const LoopRegion& getHostLoop() const noexcept { return hostLoop; }
    // Frames of the file that the last process played as silence because the disk had not read
    // them yet.
    std::int64_t getStarvedFrames() const noexcept { return starvedFrames; }

    // Any thread: set the flag, return its previous value. A restart sends LATCH slots with an
    // active selected cue to that cue; a selection resync re-aligns a SYNC track and fades it in.
    bool requestRestart() noexcept { return restartRequest.exchange (true); }
    bool requestSelectionResync() noexcept { return selectionResyncRequest.exchange (true); }

    // Message thread -------------------------------------------------------------------------
    void setPosition (int track, std::int64_t frame) noexcept;
    std::int64_t getPosition (int track) const;
    std::int64_t getSourcePosition (int track) const noexcept;
    int firstActiveSlot() const noexcept;

    void setHostSampleRate (double rate);
    void useStreamingSources() noexcept;
    // Before a track's record is published to the audio thread: its playback storage becomes
    // resident here rather than through page faults at its first start. False outside 0..15.
    bool makeStorageResident (int track) noexcept;

    int getNumSlots() const noexcept { return (int) slots.size(); }
    // Null outside 0..15.
    SampleSlot* getSlot (int track) noexcept;
    const SincTableSet& getKernelTables() const noexcept { return *kernelTables; }

private:
    struct CueReading
    {
        bool active = false;
        std::int64_t frame = 0;
        LoopRegion loop;
    };

    // A selected cue outside 0..4 counts as no cue: inactive, frame 0, no loop.
    CueReading readCue (int track) const noexcept;
    static int readMode (double value) noexcept;
    void applyFadeIn (Audio& out, int frameCount) noexcept;

    ParameterManager& parameterManager;
    DiskTaskManager& diskTaskManager;
    CallbackParameters params;
    // Built once per process and shared by every resampler of every instance.
    juce::SharedResourcePointer<SincTableSet> kernelTables;
    std::vector<std::unique_ptr<SampleSlot>> slots;
    std::int64_t expectedHostPosition = 0;
    LoopRegion hostLoop;
    int lastSelected = -1;
    std::atomic<bool> selectionResyncRequest { false };
    std::int64_t syncOffset = 0;
    bool syncOffsetChanged = false;
    std::atomic<bool> restartRequest { false };

    // Frames of the fade-in already applied; fadeInFrames when none runs. Counted across
    // blocks so that short blocks still hear the whole ramp.
    int fadeFramesDone = fadeInFrames;
    std::int64_t starvedFrames = 0;
};

} // namespace korvix
