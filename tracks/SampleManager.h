#pragma once

#include "core/EventBroadcaster.h"
#include "tracks/DiskTaskManager.h"
#include "tracks/SampleInfo.h"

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

private:
    DiskTaskManager& diskTasks;
};

} // namespace korvix
