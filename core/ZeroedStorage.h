#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace korvix
{

namespace zeroed
{
// calloc leaves fresh pages untouched only while the allocator hands out memory that the system
// has just mapped. Once the process has freed a large block, the allocator raises its threshold
// for mapping (up to 32 MB) and serves later large requests from its heap, where calloc must clear
// them: every analyser buffer was then written whole at construction. Large blocks are therefore
// mapped here directly. Sanitizer builds keep calloc so that the sanitizer watches every block.
#if defined(__linux__) && ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
constexpr std::size_t mapFrom = std::size_t { 64 } << 10;
#else
constexpr std::size_t mapFrom = ~std::size_t { 0 };
#endif

inline void* allocate (std::size_t bytes)
{
#if defined(__linux__)
    if (bytes >= mapFrom)
    {
        void* block = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        return block;
    }
#endif
    void* block = std::calloc (bytes, 1);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

inline void release (void* block, std::size_t bytes) noexcept
{
#if defined(__linux__)
    if (bytes >= mapFrom)
    {
        munmap (block, bytes);
        return;
    }
#endif
    std::free (block);
}
} // namespace zeroed

// A fixed-length array of plain records taken zeroed from the system. Large storage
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
        if (count > ~std::size_t { 0 } / sizeof (T))
            throw std::bad_alloc();
        const std::size_t bytes = count * sizeof (T);
        items = std::unique_ptr<T, Release> (static_cast<T*> (zeroed::allocate (bytes)), Release { bytes });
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
    struct Release
    {
        std::size_t bytes = 0;
        void operator() (T* p) const noexcept { zeroed::release (p, bytes); }
    };

    std::unique_ptr<T, Release> items;
    std::size_t length = 0;
};

} // namespace korvix
