#pragma once

#include "analysis/CArrayGeneric.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zanalysis
{

// A fixed ring of preallocated sample blocks with time stamps, handed from one producer thread to
// one consumer thread without a lock: the producer alone writes the write count, the consumer
// alone the read count, and an entry belongs to the producer until the write count passes it and
// to the consumer until the read count does. The counts run on from construction (never wrap in
// practice), so the producer's count also orders what the ring carries against other hand-overs.
template <typename T>
class CArrayQueueGeneric
{
public:
    struct Entry
    {
        CArrayGeneric<T> block;
        double time = 0.0;
    };

    CArrayQueueGeneric (int capacity, int rows, int columns)
    {
        entries.reserve ((size_t) std::max (1, capacity));
        for (int i = 0; i < std::max (1, capacity); ++i)
            entries.push_back (std::make_unique<Entry> (Entry { CArrayGeneric<T> (T {}, rows, columns), 0.0 }));
    }

    virtual ~CArrayQueueGeneric() = default;

    // Producer: copies the chunk in; returns false (and drops it) when the ring is full.
    bool push (const CArrayGeneric<T>& chunk, double time)
    {
        const auto w = writeCount.load (std::memory_order_relaxed);
        if (w - readCount.load (std::memory_order_acquire) >= (std::uint64_t) getCapacity())
        {
            dropped.fetch_add (1, std::memory_order_relaxed);
            return false;
        }

        auto& e = slot (w);
        e.block.copyFrom (chunk);
        e.time = time;
        // Sequentially consistent: a consumer that announces it sleeps and then looks at the
        // count cannot miss this entry while the producer misses the announcement.
        writeCount.store (w + 1, std::memory_order_seq_cst);
        return true;
    }

    // Consumer: the oldest entry, still in the ring (nullptr when empty). It stays the
    // consumer's until pop().
    Entry* front() noexcept
    {
        const auto r = readCount.load (std::memory_order_relaxed);
        return r < writeCount.load (std::memory_order_acquire) ? &slot (r) : nullptr;
    }

    // Consumer: hands the oldest entry back to the producer. Needs a front().
    void pop() noexcept { readCount.store (readCount.load (std::memory_order_relaxed) + 1, std::memory_order_release); }

    // Consumer: forgets every entry pushed so far.
    void clear() noexcept { readCount.store (writeCount.load (std::memory_order_acquire), std::memory_order_release); }

    // Entries pushed and not yet popped; exact on either side, a snapshot elsewhere.
    int getCount() const noexcept
    {
        const auto r = readCount.load (std::memory_order_acquire);
        return (int) (writeCount.load (std::memory_order_seq_cst) - r);
    }

    // Entries ever pushed (dropped ones not counted), and ever popped or cleared.
    std::uint64_t getWriteCount() const noexcept { return writeCount.load (std::memory_order_seq_cst); }
    std::uint64_t getReadCount() const noexcept { return readCount.load (std::memory_order_acquire); }

    int getCapacity() const noexcept { return (int) entries.size(); }
    int getDroppedCount() const noexcept { return dropped.load (std::memory_order_relaxed); }

private:
    Entry& slot (std::uint64_t count) noexcept { return *entries[(size_t) (count % entries.size())]; }

    std::vector<std::unique_ptr<Entry>> entries;
    std::atomic<std::uint64_t> writeCount { 0 }, readCount { 0 };
    std::atomic<int> dropped { 0 };
};

} // namespace zanalysis
