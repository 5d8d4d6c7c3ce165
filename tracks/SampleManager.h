#pragma once

#include "tracks/DiskTaskManager.h"

namespace korvix
{

// Stand-in until the sample manager lands.
class SampleManager
{
public:
    explicit SampleManager (DiskTaskManager& manager) : diskTasks (manager) {}

private:
    DiskTaskManager& diskTasks;
};

} // namespace korvix
