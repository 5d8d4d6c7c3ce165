#pragma once

#include "core/Platform.h"
#include "tracks/DiskTask.h"
#include "tracks/DiskTaskFIFO.h"

#include <memory>

namespace korvix
{

/** Owns the two disk workers: A reads what playback needs (whole files, preload buffers,
    stream blocks), B the slow whole-file jobs for the display and loudness matching. Finished
    tasks come back through one registered `DiskTaskCallable`, called on the worker under this
    manager's lock. */
class DiskTaskManager : private DiskTaskCallable
{
public:
    DiskTaskManager();
    ~DiskTaskManager() override;

    /** A polls every 10 ms at high priority, B every 50 ms at normal priority. */
    void start();
    /** Stops B, then A, each after its running task; the model calls it before the voices'
        rings that stream-block tasks write into are destroyed. */
    void stopWorkers();

    float getBufferSeconds() const noexcept { return bufferSeconds; }
    int getBufferSamples (double sampleRate) const noexcept { return (int) (bufferSeconds * sampleRate); }

    void setCallable (DiskTaskCallable* receiver);

    /** Sets the task's completion to this manager and queues it: types 0 to 2 on A, the others
        on B. Never locks or allocates. */
    void addTask (DiskTask& task) noexcept;

    void taskFinished (std::shared_ptr<SampleInfo> sample, DiskTaskType type, int id);

    DiskTaskFIFO& getWorkerA() noexcept { return workerA; }
    DiskTaskFIFO& getWorkerB() noexcept { return workerB; }

private:
    void diskTaskFinished (std::shared_ptr<SampleInfo> sample, DiskTaskType type, int id) override;

    float bufferSeconds = 0.15f;
    platform::CriticalSection lock;
    DiskTaskFIFO workerA;
    DiskTaskFIFO workerB;
    DiskTaskCallable* callable = nullptr;
};

} // namespace korvix
