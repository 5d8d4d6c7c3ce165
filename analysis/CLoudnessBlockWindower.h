#pragma once

#include "analysis/CBlockSplitter.h"
#include "analysis/ILoudnessBlockProcessor.h"

#include <vector>

namespace zanalysis
{

// Keeps the mean squares of the last 120 blocks of 1/30 s (4 s) of a K-weighted stereo stream
// and, after every block, hands each client the window it registered for.
class CLoudnessBlockWindower : public IBlockProcessorGeneric<double>
{
public:
    static constexpr int ringSize = 120;
    static constexpr double blockDuration = 1.0 / 30.0;

    CLoudnessBlockWindower();

    // Lengths above 40 (4 s) would need more blocks than the ring holds.
    void addClient (ILoudnessBlockProcessor* client, int lengthIn100ms);

    void setSampleRate (int rate);
    // Empties the ring and drops the block in progress.
    void reset();

    void push (const CArrayGeneric<double>& kWeightedChunk) { splitter.push (kWeightedChunk); }
    void processBlock (const CArrayGeneric<double>& block) override;

    // The window of the newest n blocks. Entries not written since the last reset count as
    // silent blocks of zero power.
    SLoudnessBlock getWindow (int blocks) const;

    int getBlockCount() const noexcept { return blockCount; }

    // True when the newest n blocks were all written since the last reset: a window that still
    // holds empty entries reads low (a 1 s file measured 1 LU low).
    bool holdsWholeWindow (int blocks) const noexcept { return blockCount >= blocks; }

    // True when the newest n blocks form one of the standard's gating blocks: wholly written, and
    // ending on a 100 ms step counted from the last reset.
    bool isGatingWindow (int blocks) const noexcept { return holdsWholeWindow (blocks) && blockCount % 3 == 0; }
    int getSampleRate() const noexcept { return sampleRate; }

private:
    std::vector<ILoudnessBlockProcessor*> clients;
    std::vector<int> clientLengths;
    int sampleRate = 0;
    int blockCount = 0;
    CBlockSplitter<double> splitter { blockDuration };
    CArrayGeneric<SLoudnessBlock> ring { SLoudnessBlock {}, 1, ringSize };
    int writeIndex = 0;
};

} // namespace zanalysis
