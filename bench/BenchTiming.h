#pragma once

// Timing of a step run many times over, shared by the benchmark programs.

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace benchtiming
{

struct Timing
{
    double median, p95; // ms
};

// Runs step (given the run's number) runs times after ten runs of warm-up.
inline Timing measure (const std::function<void (int)>& step, int runs)
{
    std::vector<double> ms;
    for (int i = 0; i < runs + 10; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        step (i);
        const auto end = std::chrono::steady_clock::now();
        if (i >= 10)
            ms.push_back (std::chrono::duration<double, std::milli> (end - start).count());
    }
    std::sort (ms.begin(), ms.end());
    return { ms[ms.size() / 2], ms[(ms.size() * 95) / 100] };
}

} // namespace benchtiming
