#pragma once

#include "analysis/CArrayGeneric.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace zanalysis
{

// A fixed ring of preallocated sample blocks with time stamps. It has no lock: its owner guards it.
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

    // Copies the chunk in; returns false (and drops it) when the ring is full.
    bool push (const CArrayGeneric<T>& chunk, double time)
    {
        if (count >= getCapacity())
        {
            ++dropped;
            return false;
        }

        auto& e = *entries[(size_t) writeIndex];
        e.block.copyFrom (chunk);
        e.time = time;
        writeIndex = (writeIndex + 1) % getCapacity();
        ++count;
        return true;
    }

    // The oldest entry; it stays valid until the ring wraps round to it again. Needs count > 0.
    Entry& take()
    {
        auto& e = *entries[(size_t) readIndex];
        readIndex = (readIndex + 1) % getCapacity();
        --count;
        return e;
    }

    // The time stamp of the oldest entry. Needs count > 0.
    double peekTime() const noexcept { return entries[(size_t) readIndex]->time; }

    // Forgets every queued entry.
    void clear() noexcept { writeIndex = readIndex = count = 0; }

    int getCount() const noexcept { return count; }
    int getCapacity() const noexcept { return (int) entries.size(); }
    int getDroppedCount() const noexcept { return dropped; }

private:
    std::vector<std::unique_ptr<Entry>> entries;
    int writeIndex = 0, readIndex = 0, count = 0, dropped = 0;
};

} // namespace zanalysis
