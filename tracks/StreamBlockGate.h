#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace korvix
{

// Hand-over of the blocks of a streaming buffer between the audio thread, which requests,
// plays and fills blocks, and a disk worker, which reads requested blocks from the file.
//
// Every request gives the block a new generation, and a disk task carries the generation it
// was queued with: the worker reads only while the block is still requested under that
// generation and marks it ready only if nothing changed meanwhile. A task queued before a seek,
// a loop or a new file therefore never writes into the block's new life nor makes old audio
// playable. The audio thread writes samples only into a block it has claimed, which it cannot
// do while the worker is writing; it never waits.
class StreamBlockGate
{
public:
    explicit StreamBlockGate (int numBlocks);

    int getNumBlocks() const noexcept { return numBlocks; }

    // Audio thread --------------------------------------------------------------------------
    // Not ready under a new generation, open to a task queued with the returned generation.
    std::uint32_t request (int block) noexcept;
    // Not ready and closed to every queued task.
    void invalidate (int block) noexcept;
    // As invalidate, but only when the worker is not writing the block: afterwards the caller
    // owns the samples until it calls markReady or request. False while the worker writes.
    bool claim (int block) noexcept;
    // A claimed block that the caller has filled becomes playable.
    void markReady (int block) noexcept;
    // Set only after every sample of the block is visible to the caller.
    bool isReady (int block) const noexcept;

    // Disk worker ---------------------------------------------------------------------------
    // True when the block is requested under this generation; the worker then owns the samples.
    bool beginWrite (int block, std::uint32_t generation) noexcept;
    // Hands the samples back; ready only when ok and no newer request came meanwhile.
    void endWrite (int block, std::uint32_t generation, bool ok) noexcept;

private:
    // Low bits: requested, writing, ready; the generation above them.
    static constexpr std::uint32_t requestedBit = 1, writingBit = 2, readyBit = 4, stateBits = 3;

    static std::uint32_t generationOf (std::uint32_t word) noexcept { return word >> stateBits; }
    static std::uint32_t nextGeneration (std::uint32_t word) noexcept { return (generationOf (word) + 1) << stateBits; }
    bool valid (int block) const noexcept { return block >= 0 && block < numBlocks; }

    int numBlocks;
    std::unique_ptr<std::atomic<std::uint32_t>[]> words;
};

} // namespace korvix
