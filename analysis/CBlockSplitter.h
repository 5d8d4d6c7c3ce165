#pragma once

#include "analysis/IBlockProcessorGeneric.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zanalysis
{

// Cuts a stream of chunks into blocks of a fixed duration and hands each to its clients in the
// order added. Frames are counted as integers: when the duration is not a whole number of
// frames, block lengths alternate so that no fraction is lost and nothing drifts (1470 frames at
// 44.1 kHz and 1600 at 48 kHz for 1/30 s; 1066 or 1067 at 32 kHz).
template <typename T>
class CBlockSplitter
{
public:
    explicit CBlockSplitter (double durationSeconds = 0.1) : duration (durationSeconds) {}

    void addClient (IBlockProcessorGeneric<T>* client) { clients.push_back (client); }

    void setDuration (double seconds)
    {
        duration = seconds;
        updateBlockLengths();
        resetPosition();
    }

    // Sizes the block for the rate and starts a new block.
    void setSampleRate (int rate)
    {
        sampleRate = rate;
        block.setSize (std::max (2, block.getNumRows()), std::max (0, (int) (rate * duration)) + 10);
        updateBlockLengths();
        resetPosition();
    }

    // Drops the block in progress.
    void resetPosition() noexcept
    {
        fill = 0;
        blockInCycle = 0;
        framesInCycle = 0;
    }

    void push (const CArrayGeneric<T>& chunk)
    {
        const int rows = chunk.getNumRows(), n = chunk.getNumColumns();
        if (block.getNumRows() < rows)
        {
            block.setSize (rows, std::max (0, (int) (sampleRate * duration)) + 10);
            resetPosition();
        }
        if (cycleFrames <= 0 || block.getStorageColumns() == 0)
            return;

        const int blockRows = block.getNumRows();
        for (int done = 0; done < n;)
        {
            const long long end = blockEnd (blockInCycle);
            const int take = (int) std::min<long long> (n - done, end - framesInCycle);
            const int room = block.getStorageColumns() - fill;
            const int copied = std::min (take, room);
            for (int r = 0; r < std::min (rows, blockRows); ++r)
                std::copy (chunk[r] + done, chunk[r] + done + copied, block[r] + fill);
            fill += copied;
            framesInCycle += take;
            done += take;

            if (framesInCycle == end)
            {
                block.setSize (blockRows, fill); // holds exactly the collected frames
                for (auto* c : clients)
                    c->processBlock (block);
                fill = 0;
                if (++blockInCycle == cycleBlocks)
                {
                    blockInCycle = 0;
                    framesInCycle = 0;
                }
            }
        }
    }

    int getSampleRate() const noexcept { return sampleRate; }
    double getDuration() const noexcept { return duration; }
    int getFill() const noexcept { return fill; }

private:
    // Frames per block as a ratio cycleFrames / cycleBlocks (e.g. 3200 / 3 for 1/30 s at 32 kHz).
    void updateBlockLengths()
    {
        const double q = sampleRate * duration;
        cycleBlocks = 1000;
        cycleFrames = std::llround (q * 1000.0);
        for (int d = 1; d <= 1000; ++d)
        {
            const double p = q * d;
            if (std::abs (p - std::round (p)) < 1.0e-6)
            {
                cycleBlocks = d;
                cycleFrames = std::llround (p);
                break;
            }
        }
    }

    // Frames from the start of the cycle to the end of block k of the cycle.
    long long blockEnd (int k) const noexcept
    {
        return ((long long) (k + 1) * cycleFrames + cycleBlocks - 1) / cycleBlocks;
    }

    std::vector<IBlockProcessorGeneric<T>*> clients;
    CArrayGeneric<T> block { T {}, 2, 64 };
    double duration;
    int sampleRate = 0;
    int fill = 0;
    int cycleBlocks = 1, blockInCycle = 0;
    long long cycleFrames = 0, framesInCycle = 0;
};

} // namespace zanalysis
