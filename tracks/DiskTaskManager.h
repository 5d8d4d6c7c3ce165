#pragma once

namespace korvix
{

// Stand-in until the disk workers land.
class DiskTaskManager
{
public:
    DiskTaskManager() = default;
    void startWorkers() {}
    void stopWorkers() {}
};

} // namespace korvix
