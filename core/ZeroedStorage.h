#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace korvix
{

// A fixed-length array of plain records taken zeroed from the system (calloc). Large storage
// that is never written is then never made resident: a second instance, or a buffer sized for
// the largest case, costs memory only for what it actually uses. A fill value whose bytes are
// not all zero is written out as usual.
template <typename T>
class ZeroedStorage
{
    static_assert (std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    ZeroedStorage() = default;

    ZeroedStorage (std::size_t count, const T& fill) : length (count)
    {
        if (count == 0)
            return;
        items.reset (static_cast<T*> (std::calloc (count, sizeof (T))));
        if (items == nullptr)
            throw std::bad_alloc();
        if (! isAllZero (fill))
            std::fill_n (items.get(), count, fill);
    }

    ZeroedStorage (const ZeroedStorage& other) : ZeroedStorage (other.length, T {})
    {
        if (length > 0)
            std::memcpy (static_cast<void*> (items.get()), other.items.get(), length * sizeof (T));
    }

    ZeroedStorage& operator= (const ZeroedStorage& other)
    {
        if (this != &other)
            *this = ZeroedStorage (other);
        return *this;
    }

    ZeroedStorage (ZeroedStorage&& other) noexcept
        : items (std::move (other.items)), length (std::exchange (other.length, 0))
    {
    }

    ZeroedStorage& operator= (ZeroedStorage&& other) noexcept
    {
        items = std::move (other.items);
        length = std::exchange (other.length, 0);
        return *this;
    }

    T* data() noexcept { return items.get(); }
    const T* data() const noexcept { return items.get(); }
    std::size_t size() const noexcept { return length; }

    static bool isAllZero (const T& value) noexcept
    {
        unsigned char bytes[sizeof (T)];
        std::memcpy (bytes, &value, sizeof (T));
        return std::all_of (bytes, bytes + sizeof (T), [] (unsigned char b) { return b == 0; });
    }

private:
    struct Free
    {
        void operator() (T* p) const noexcept { std::free (p); }
    };

    std::unique_ptr<T, Free> items;
    std::size_t length = 0;
};

} // namespace korvix
