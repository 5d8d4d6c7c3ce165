/*
 * Routes disk tasks to two worker threads by type and passes each finished task to the registered
 * receiver under one lock. Because the callback runs under that lock, clearing the receiver waits
 * for any callback in progress. The destructor clears the receiver before it stops the workers, so
 * a task that finishes during shutdown reports to nobody.
 */
#include "tracks/DiskTaskManager.h"

namespace korvix
{

DiskTaskManager::DiskTaskManager() = default;

DiskTaskManager::~DiskTaskManager()
{
    {
        const platform::ScopedLock scope (lock);
        callable = nullptr;
    }

    stopWorkers();
}

void DiskTaskManager::start()
{
    workerA.setPollInterval (10);
    workerA.startThread (juce::Thread::Priority::high);
    workerB.setPollInterval (50);
    workerB.startThread (juce::Thread::Priority::normal);
}

void DiskTaskManager::stopWorkers()
{
    workerB.stop();
    workerA.stop();
}

void DiskTaskManager::setCallable (DiskTaskCallable* receiver)
{
    const platform::ScopedLock scope (lock);
    callable = receiver;
}

void DiskTaskManager::addTask (DiskTask& task) noexcept
{
    // Set before queuing because the worker stores a copy of the task, so the completion must
    // already be in it.
    task.setCompletion (this);

    switch (task.getType())
    {
        case DiskTaskType::loadWhole:
        case DiskTaskType::preload:
        case DiskTaskType::streamBlock:
            workerA.addTask (task);
            break;
        case DiskTaskType::buildOverview:
        case DiskTaskType::measureLoudness:
        default:
            workerB.addTask (task);
            break;
    }
}

void DiskTaskManager::taskFinished (std::shared_ptr<SampleInfo> sample, DiskTaskType type, int id)
{
    const platform::ScopedLock scope (lock);

    if (callable != nullptr)
        callable->diskTaskFinished (std::move (sample), type, id);
}

void DiskTaskManager::diskTaskFinished (std::shared_ptr<SampleInfo> sample, DiskTaskType type, int id)
{
    taskFinished (std::move (sample), type, id);
}

} // namespace korvix
