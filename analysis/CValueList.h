/*
 * A growable list whose clear keeps its storage, so refilling it up to the old size allocates
 * nothing; entries past the used count keep stale values.
 */
#pragma once

#include <algorithm>
#include <vector>

namespace zanalysis
{

// A list with a used count over storage that only grows (doubling when full).
template <typename T>
class CValueList
{
public:
    explicit CValueList (int initialStorage = 0) : storage ((size_t) std::max (0, initialStorage), T {}) {}
    virtual ~CValueList() = default;

    void add (const T& value)
    {
        // Growth doubles the storage: 0, 1, 2, 4, 8 entries.
        if (used >= (int) storage.size())
            storage.resize (std::max<size_t> (1, storage.size() * 2), T {}); // an empty list grows to one entry

        storage[(size_t) used++] = value;
    }

    void clear() noexcept { used = 0; }

    void copyFrom (const CValueList& other)
    {
        // Without this check, resetting the count first would copy nothing from itself and leave
        // the list empty.
        if (&other == this)
            return;

        used = 0;
        for (int i = 0; i < other.used; ++i)
            add (other.storage[(size_t) i]);
    }

    int size() const noexcept { return used; }
    int getStorageSize() const noexcept { return (int) storage.size(); }

    T& operator[] (int i) noexcept { return storage[(size_t) i]; }
    const T& operator[] (int i) const noexcept { return storage[(size_t) i]; }

    // Iteration covers only the used entries, not the whole storage.
    T* begin() noexcept { return storage.data(); }
    T* end() noexcept { return storage.data() + used; }
    const T* begin() const noexcept { return storage.data(); }
    const T* end() const noexcept { return storage.data() + used; }

private:
    std::vector<T> storage;
    int used = 0;
};

} // namespace zanalysis
