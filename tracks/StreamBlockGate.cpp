/*
 * Keeps one atomic word per block, changed through compare-and-swap loops so that neither thread
 * blocks. request, invalidate and claim move the generation on, which shuts out disk tasks queued
 * earlier; beginWrite and endWrite compare the whole word with the task's generation.
 */
#include "tracks/StreamBlockGate.h"

namespace korvix
{

// A non-positive count gives a gate with no blocks, on which every call does nothing or returns
// false or 0.
StreamBlockGate::StreamBlockGate (int blocks)
    : numBlocks (blocks > 0 ? blocks : 0),
      words (std::make_unique<std::atomic<std::uint32_t>[]> ((std::size_t) numBlocks))
{
    for (int b = 0; b < numBlocks; ++b)
        words[(std::size_t) b].store (0, std::memory_order_relaxed);
}

std::uint32_t StreamBlockGate::request (int block) noexcept
{
    if (! valid (block))
        return 0;

    auto& word = words[(std::size_t) block];
    auto current = word.load (std::memory_order_relaxed);
    std::uint32_t next;

    // Keep the writing bit: the worker still owns the samples until its endWrite.
    do
        next = nextGeneration (current) | (current & writingBit) | requestedBit;
    while (! word.compare_exchange_weak (current, next, std::memory_order_acq_rel, std::memory_order_relaxed));

    // The generation lives in the upper 29 bits, so it wraps after 2^29 steps.
    return generationOf (next);
}

void StreamBlockGate::invalidate (int block) noexcept
{
    if (! valid (block))
        return;

    auto& word = words[(std::size_t) block];
    auto current = word.load (std::memory_order_relaxed);

    while (! word.compare_exchange_weak (current, nextGeneration (current) | (current & writingBit),
                                         std::memory_order_acq_rel, std::memory_order_relaxed))
    {
    }
}

bool StreamBlockGate::claim (int block) noexcept
{
    if (! valid (block))
        return false;

    auto& word = words[(std::size_t) block];
    auto current = word.load (std::memory_order_acquire);

    do
    {
        if ((current & writingBit) != 0)
            return false;
    } while (! word.compare_exchange_weak (current, nextGeneration (current),
                                           std::memory_order_acq_rel, std::memory_order_acquire));

    return true;
}

void StreamBlockGate::markReady (int block) noexcept
{
    if (valid (block))
        words[(std::size_t) block].fetch_or (readyBit, std::memory_order_release);
}

bool StreamBlockGate::isReady (int block) const noexcept
{
    return valid (block) && (words[(std::size_t) block].load (std::memory_order_acquire) & readyBit) != 0;
}

bool StreamBlockGate::beginWrite (int block, std::uint32_t generation) noexcept
{
    if (! valid (block))
        return false;

    auto& word = words[(std::size_t) block];
    // Succeeds only on an exact match: requested, not writing, not ready, same generation. Writing
    // then replaces requested.
    auto expected = (generation << stateBits) | requestedBit;
    return word.compare_exchange_strong (expected, (generation << stateBits) | writingBit,
                                         std::memory_order_acq_rel, std::memory_order_relaxed);
}

void StreamBlockGate::endWrite (int block, std::uint32_t generation, bool ok) noexcept
{
    if (! valid (block))
        return;

    auto& word = words[(std::size_t) block];
    auto current = word.load (std::memory_order_relaxed);
    std::uint32_t next;

    do
    {
        // Writing is always cleared, even for a stale task, so a claim can succeed again. If a
        // request came meanwhile, the word keeps its new generation and requested bit, so the
        // newer task's beginWrite can proceed.
        next = current & ~writingBit;

        if (ok && current == ((generation << stateBits) | writingBit))
            next |= readyBit;
    } while (! word.compare_exchange_weak (current, next, std::memory_order_acq_rel, std::memory_order_relaxed));
}

} // namespace korvix
