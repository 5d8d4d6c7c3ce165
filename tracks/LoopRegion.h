#pragma once

#include <cstdint>

namespace korvix
{

// A loop in file frames, handed from the slot table to the voices.
struct LoopRegion
{
    int enabled = 0; // 1 = on
    std::int64_t start = 0;
    std::int64_t end = 0;
};

} // namespace korvix
