#include "tracks/DiskTaskFIFO.h"

namespace korvix
{

DiskTaskFIFO::DiskTaskFIFO()
    : juce::Thread ("DiskTaskFIFO"),
      ring (std::make_unique<Slot[]> (capacity))
{
    startCountersAt (0);
}

DiskTaskFIFO::~DiskTaskFIFO()
{
    stop();
}

void DiskTaskFIFO::setPollInterval (int milliseconds) noexcept
{
    pollInterval.store (milliseconds, std::memory_order_relaxed);
}

void DiskTaskFIFO::startCountersAt (std::uint32_t count) noexcept
{
    jassert (! isThreadRunning());

    for (std::uint32_t k = 0; k < (std::uint32_t) capacity; ++k)
        ring[(count + k) & mask].sequence.store (count + k, std::memory_order_relaxed);

    readCount.store (count, std::memory_order_relaxed);
    writeCount.store (count, std::memory_order_relaxed);
    reserveCount.store (count, std::memory_order_release);
}

void DiskTaskFIFO::addTask (const DiskTask& task) noexcept
{
    // The read count is taken second: it may have passed the write count read before it (and a
    // slot can run before its writer counts it), so the difference is signed. Taken the other
    // way round, a writer preempted between the two reads would see a busy ring as full. A
    // ring found full only late is refused where the slot is claimed below.
    const auto written = writeCount.load (std::memory_order_acquire);
    if ((std::int32_t) (written - readCount.load (std::memory_order_acquire)) >= capacity)
        return;

    if (threadShouldExit())
        return;

    auto position = reserveCount.load (std::memory_order_relaxed);
    Slot* slot = nullptr;

    for (;;)
    {
        slot = &ring[position & mask];
        const auto sequence = slot->sequence.load (std::memory_order_acquire);
        const auto difference = (std::int32_t) (sequence - position);

        if (difference == 0)
        {
            if (reserveCount.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                break;
        }
        else if (difference < 0)
        {
            return; // the worker has not finished this slot yet: the ring is full
        }
        else
        {
            position = reserveCount.load (std::memory_order_relaxed);
        }
    }

    slot->task = task;
    slot->sequence.store (position + 1, std::memory_order_release);
    writeCount.fetch_add (1, std::memory_order_release);
    wakeUp.release();
}

void DiskTaskFIFO::run()
{
    while (! threadShouldExit())
    {
        for (;;)
        {
            const auto position = readCount.load (std::memory_order_relaxed);
            auto& slot = ring[position & mask];

            if (slot.sequence.load (std::memory_order_acquire) != position + 1)
                break; // empty, or the next task is still being written

            slot.task.run(); // runs, reports and resets (dropping its records)
            slot.sequence.store (position + capacity, std::memory_order_release);
            readCount.store (position + 1, std::memory_order_release);

            if (threadShouldExit())
                return;
        }

        // A queued task or a stop request wakes the worker; the timeout is only a safety net.
        // Wake-ups counted while it worked are taken together: the pass above saw their tasks.
        if (wakeUp.try_acquire_for (std::chrono::seconds (1)))
            while (wakeUp.try_acquire())
            {
            }
    }
}

void DiskTaskFIFO::stop()
{
    signalThreadShouldExit();
    wakeUp.release();
    stopThread (-1);
}

} // namespace korvix
