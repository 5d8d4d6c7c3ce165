#pragma once

#include "tracks/DiskTask.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <semaphore>

namespace korvix
{

/** A disk worker: a thread that runs the tasks of its bounded ring one at a time, in queue
    order. A queued task wakes it; with nothing queued it sleeps (looking again once a second).

    Several threads may queue at once without a lock (the message thread and the audio thread
    on worker A). Every slot carries a sequence number: a writer claims the slot whose number
    equals its reserve count, fills it and then publishes the number + 1; the worker runs a slot
    only once it sees that number and hands it back with number + capacity. So the worker
    never runs a half-written task, and a writer never fills a slot the worker has not
    finished. A task that does not fit (4096 pending) is dropped. */
class DiskTaskFIFO : public juce::Thread
{
public:
    static constexpr int capacity = 4096;

    DiskTaskFIFO();
    ~DiskTaskFIFO() override;

    // The interval the worker was specified to poll at; tasks now wake it, so it is not used.
    void setPollInterval (int milliseconds) noexcept;
    int getPollInterval() const noexcept { return pollInterval.load (std::memory_order_relaxed); }

    /** Copies the task into the ring and wakes the worker; never locks or allocates. Dropped
        when the ring is full or the worker is stopping. */
    void addTask (const DiskTask& task) noexcept;

    void run() override;

    /** Stops the thread, waiting without a time limit for a running task to end. Queued tasks
        never run; no task is accepted any more. */
    void stop();

    std::uint32_t getReadCount() const noexcept { return readCount.load (std::memory_order_acquire); }
    std::uint32_t getWriteCount() const noexcept { return writeCount.load (std::memory_order_acquire); }

    /** Starts all counters at `count`, as if that many tasks had run; only before the thread
        starts. Lets the wrap-around of the counters be exercised. */
    void startCountersAt (std::uint32_t count) noexcept;

private:
    struct Slot
    {
        std::atomic<std::uint32_t> sequence { 0 };
        DiskTask task;
    };

    static constexpr std::uint32_t mask = capacity - 1;
    static_assert ((capacity & (capacity - 1)) == 0, "counters wrap at 2^32, a multiple of the capacity");

    std::unique_ptr<Slot[]> ring;
    std::atomic<std::uint32_t> readCount { 0 };
    std::atomic<std::uint32_t> writeCount { 0 };
    std::atomic<std::uint32_t> reserveCount { 0 };
    std::atomic<int> pollInterval { 25 };
    // Released by every queued task and by stop(): an atomic count and a futex wake, no lock.
    std::counting_semaphore<> wakeUp { 0 };
};

} // namespace korvix
