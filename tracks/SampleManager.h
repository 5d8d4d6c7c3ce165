#pragma once

#include "core/EventBroadcaster.h"
#include "tracks/DiskTaskManager.h"
#include "tracks/SampleInfo.h"
#include "tracks/SampleTable.h"

#include <memory>

namespace korvix
{

// Stand-in until the sample manager lands.
class SampleManager : public EventBroadcaster
{
public:
    explicit SampleManager (DiskTaskManager& manager) : diskTasks (manager) {}

    // The track's record when it is loaded, else empty. Audio thread safe.
    std::shared_ptr<SampleInfo> getSampleInfo (int track) const noexcept { (void) track; return {}; }
    void notifyAllSamples() {}

    /** The track table as the audio thread and the disk workers see it: hold the reader for one
        block. Lock-free, from any thread; records stay alive after their snapshot is replaced
        and are released on the message thread. */
    SampleTable::Reader readTable() const noexcept { return SampleTable::Reader (table); }

private:
    DiskTaskManager& diskTasks;
    SampleTable table;
};

} // namespace korvix
