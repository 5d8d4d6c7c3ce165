// Replaces the allocation functions of this test binary so a test can count what one thread
// allocates. Both operator new and the C allocation functions are replaced, as the framework's
// heap blocks call malloc directly. Sanitizer builds keep their own allocator and count nothing.
#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVIDAN_COUNT_ALLOCATIONS 0
#else
#define KORVIDAN_COUNT_ALLOCATIONS 1
#endif

namespace
{
std::atomic<long> allocations { 0 };
// initial-exec: reading it must not itself allocate thread-local storage.
thread_local bool counting __attribute__ ((tls_model ("initial-exec"))) = false;

inline void note() noexcept
{
    if (counting)
        allocations.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

namespace korvix::test
{
bool AllocationCounter::isAvailable() noexcept { return KORVIDAN_COUNT_ALLOCATIONS != 0; }

void AllocationCounter::start() noexcept
{
    allocations.store (0);
    counting = true;
}

long AllocationCounter::stop() noexcept
{
    counting = false;
    return allocations.load();
}
} // namespace korvix::test

#if KORVIDAN_COUNT_ALLOCATIONS

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    void* malloc (size_t size)
    {
        note();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        note();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size)
    {
        note();
        return __libc_realloc (p, size);
    }
}

static void* allocate (std::size_t size, std::size_t alignment)
{
    note();
    void* p = alignment > alignof (std::max_align_t) ? __libc_memalign (alignment, size == 0 ? 1 : size)
                                                     : __libc_malloc (size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* operator new (std::size_t size) { return allocate (size, 0); }
void* operator new[] (std::size_t size) { return allocate (size, 0); }
void* operator new (std::size_t size, std::align_val_t a) { return allocate (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocate (size, (std::size_t) a); }
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }

#endif
