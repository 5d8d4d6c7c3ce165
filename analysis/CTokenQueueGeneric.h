#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zanalysis
{

// A fixed ring of {command token, value} pairs with its own lock. A full ring drops the command.
template <typename Token>
class CTokenQueueGeneric
{
public:
    struct Entry
    {
        Token token {};
        double value = 0.0;
        std::uint64_t stamp = 0; // the poster's own ordering mark, if it needs one
    };

    explicit CTokenQueueGeneric (int capacity = 128) : entries ((size_t) std::max (1, capacity)) {}
    virtual ~CTokenQueueGeneric() = default;

    // Returns false when the ring was full and the command was dropped.
    bool post (Token token, double value, std::uint64_t stamp = 0)
    {
        const juce::ScopedLock sl (lock);
        if (count >= (int) entries.size())
        {
            ++dropped;
            return false;
        }

        entries[(size_t) writeIndex] = { token, value, stamp };
        writeIndex = (writeIndex + 1) % (int) entries.size();
        ++count;
        return true;
    }

    // The oldest entry, left in the ring.
    bool peek (Entry& out) const
    {
        const juce::ScopedLock sl (lock);
        if (count < 1)
            return false;

        out = entries[(size_t) readIndex];
        return true;
    }

    bool take (Entry& out)
    {
        const juce::ScopedLock sl (lock);
        if (count < 1)
            return false;

        out = entries[(size_t) readIndex];
        readIndex = (readIndex + 1) % (int) entries.size();
        --count;
        return true;
    }

    int getCount() const
    {
        const juce::ScopedLock sl (lock);
        return count;
    }

    int getCapacity() const noexcept { return (int) entries.size(); }

    // Commands dropped since construction.
    int getDroppedCount() const
    {
        const juce::ScopedLock sl (lock);
        return dropped;
    }

private:
    std::vector<Entry> entries;
    int writeIndex = 0, readIndex = 0, count = 0, dropped = 0;
    juce::CriticalSection lock;
};

} // namespace zanalysis
