#pragma once

// Counts heap allocations made by the calling thread between start() and stop(). The whole test
// binary's allocation functions are replaced to make this possible (AllocationCounter.cpp).
namespace korvix::test
{

struct AllocationCounter
{
    // False in sanitizer builds, which bring their own allocator.
    static bool isAvailable() noexcept;
    static void start() noexcept;
    // The number of allocations since start().
    static long stop() noexcept;
};

} // namespace korvix::test
