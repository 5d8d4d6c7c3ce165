#pragma once

#include "core/EventBroadcaster.h"
#include "tracks/DiskTask.h"
#include "tracks/DiskTaskManager.h"
#include "tracks/SampleInfo.h"
#include "tracks/SampleTable.h"

#include <memory>
#include <vector>

namespace korvix
{

// Stand-in until the sample manager lands: loadSample only streams a file into a track.
class SampleManager : public EventBroadcaster
{
public:
    explicit SampleManager (DiskTaskManager& manager) : diskTasks (manager) {}

    // The track's record when it is loaded, else empty. Audio thread safe.
    std::shared_ptr<SampleInfo> getSampleInfo (int track) const noexcept { return readTable()->getLoadedSample (track); }
    void notifyAllSamples() {}

    // Message thread. Streams the file into the track: the record is published at once and
    // reports loaded once worker A has read its first block. 0 on success, 2 when unreadable.
    int loadSample (int track, const juce::String& path)
    {
        if (track < 0 || track >= SampleTableSnapshot::numTracks)
            return 2;

        std::shared_ptr<SampleInfo> sample;
        try
        {
            sample = std::make_shared<SampleInfo> (++nextId, path, 1, diskTasks.getBufferSeconds());
        }
        catch (...)
        {
            return 2;
        }

        // Records stay alive here, so that no other thread ever drops the last reference.
        keptRecords.push_back (sample);
        entries[(size_t) track] = { sample, nullptr, sample->getId() };
        table.publish (entries);

        if (sample->isAvailable())
        {
            DiskTask preload;
            preload.setPreload (sample, diskTasks.getBufferSamples (sample->getSampleRate()));
            preload.setId (sample->getId());
            diskTasks.addTask (preload);
        }
        return 0;
    }

    /** The track table as the audio thread and the disk workers see it: hold the reader for one
        block. Lock-free, from any thread; records stay alive after their snapshot is replaced
        and are released on the message thread. */
    SampleTable::Reader readTable() const noexcept { return SampleTable::Reader (table); }

private:
    DiskTaskManager& diskTasks;
    SampleTable table;
    std::array<SampleTableSnapshot::Entry, SampleTableSnapshot::numTracks> entries;
    std::vector<std::shared_ptr<SampleInfo>> keptRecords;
    int nextId = 0;
};

} // namespace korvix
