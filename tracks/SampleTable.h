#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvix
{

class SampleInfo;
class WaveformInfo;

/** What the sixteen tracks held at one moment. Never changed once published, so the audio
    thread and the disk workers can read it while the message thread builds the next one. */
class SampleTableSnapshot
{
public:
    static constexpr int numTracks = 16;

    struct Entry
    {
        std::shared_ptr<SampleInfo> sample;     // empty when the track holds nothing
        std::shared_ptr<WaveformInfo> waveform; // may be empty even when sample is not
        int loadId = -1;                        // the load the records belong to; -1 when empty
    };

    /** An out-of-range track reads as an empty entry. */
    const Entry& operator[] (int track) const noexcept;

    /** The track's record, or an empty pointer. */
    const std::shared_ptr<SampleInfo>& getSample (int track) const noexcept;
    /** The track's record once its first audio has been read (`SampleInfo::isLoaded`), else an
        empty pointer: what a playback slot is given each block. */
    const std::shared_ptr<SampleInfo>& getLoadedSample (int track) const noexcept;
    int getLoadId (int track) const noexcept;
    /** The first track, in ascending order, whose records belong to load `id`; -1 when none. */
    int findTrack (int id) const noexcept;

    /** Rises by one with every publication; equal versions mean equal tables. */
    uint64_t getVersion() const noexcept { return version; }

    std::array<Entry, numTracks> entries;
    uint64_t version = 0;
};

/** Publishes table snapshots from the message thread to readers on any thread. A reader never
    waits, locks or allocates: it marks the snapshot it reads in one of a few hazard slots, and
    the message thread frees a replaced snapshot (and so drops its references to the records)
    only once no slot names it. */
class SampleTable
{
public:
    SampleTable();
    ~SampleTable();

    SampleTable (const SampleTable&) = delete;
    SampleTable& operator= (const SampleTable&) = delete;

    /** Holds one snapshot readable for as long as it lives. Keep it for a block, not longer:
        a snapshot that a reader still holds cannot be freed. Any thread; lock-free. */
    class Reader
    {
    public:
        explicit Reader (const SampleTable& table) noexcept;
        ~Reader();

        Reader (const Reader&) = delete;
        Reader& operator= (const Reader&) = delete;

        const SampleTableSnapshot& operator*() const noexcept { return *snapshot; }
        const SampleTableSnapshot* operator->() const noexcept { return snapshot; }

    private:
        std::atomic<const SampleTableSnapshot*>* slot = nullptr;
        const SampleTableSnapshot* snapshot = nullptr;
    };

    /** Message thread: makes `entries` the current table and frees the replaced snapshots
        that no reader holds any more. */
    void publish (const std::array<SampleTableSnapshot::Entry, SampleTableSnapshot::numTracks>& entries);

    /** Message thread: frees the replaced snapshots that no reader holds any more. Returns how
        many are still waiting. */
    size_t collect();

private:
    static constexpr int numHazardSlots = 16;

    std::atomic<const SampleTableSnapshot*> current { nullptr };
    mutable std::array<std::atomic<const SampleTableSnapshot*>, numHazardSlots> hazards {};
    std::vector<const SampleTableSnapshot*> retired; // message thread only
};

} // namespace korvix
