/*
 * Turns a K-weighted stereo stream into loudness windows. Pushed chunks go to the splitter, which
 * calls processBlock once for each complete 1/30 s block. processBlock stores that block's
 * per-channel mean squares in a 120-entry ring, then hands every client the window of its
 * registered length from getWindow. getWindow averages the newest n ring entries and reports the
 * window's loudness, its oldest and newest block loudness and whether it holds a silent gap.
 * setSampleRate must come before the first push so the splitter knows how many frames make a
 * block.
 */
#include "analysis/CLoudnessBlockWindower.h"

#include "analysis/LevelMath.h"

#include <algorithm>
#include <cmath>

namespace zanalysis
{

namespace
{
// A block is silent below about -45.7 LUFS (msL + msR < 10^-4.5).
const double silentPower = std::pow (10.0, -4.5);

// A window has a gap when its longest silent run is longer than 0.4 s, that is 13 blocks or more.
constexpr int longestRunWithoutGap = 12;

double blockLoudness (const SLoudnessBlock& b)
{
    // Both channels' powers are summed, and the max keeps the result from going below kNoValue.
    return std::max (kNoValue, lufsFromPower (b.meanSquareLeft + b.meanSquareRight));
}
}

CLoudnessBlockWindower::CLoudnessBlockWindower()
{
    // Registering here is what makes the splitter call processBlock for every block it completes.
    splitter.addClient (this);
    ring.setSize (1, ringSize);
    ring.resetToDefault();
}

void CLoudnessBlockWindower::addClient (ILoudnessBlockProcessor* client, int lengthIn100ms)
{
    clients.push_back (client);
    // A client's window is 3 blocks per 100 ms, so the clamp to 1..40 keeps it within the
    // 120-block ring. For example, 50 becomes 40 (120 blocks, 4 s) and 0 becomes 1 (3 blocks).
    clientLengths.push_back (std::clamp (lengthIn100ms, 1, ringSize / 3));
}

void CLoudnessBlockWindower::setSampleRate (int rate)
{
    sampleRate = rate;
    splitter.setSampleRate (rate);
    // Starts over so blocks measured at the old rate never share a window with new ones.
    reset();
}

void CLoudnessBlockWindower::reset()
{
    splitter.resetPosition();
    ring.resetToDefault();
    // writeIndex is left as is: windows are read backwards from it, and every slot has just been
    // reset anyway.
    blockCount = 0;
}

void CLoudnessBlockWindower::processBlock (const CArrayGeneric<double>& block)
{
    const int f = block.getNumColumns();
    if (f <= 0)
        return;

    double sumL = 0.0, sumR = 0.0;
    const double* l = block[0];
    // With a single row the left channel is used twice, so both mean squares come out equal.
    const double* r = block.getNumRows() > 1 ? block[1] : block[0];
    for (int i = 0; i < f; ++i)
    {
        sumL += l[i] * l[i];
        sumR += r[i] * r[i];
    }

    SLoudnessBlock entry;
    entry.meanSquareLeft = sumL / f;
    entry.meanSquareRight = sumR / f;
    ring[0][writeIndex] = entry;
    ++blockCount;
    // writeIndex always names the slot after the newest entry, which is also the oldest once the
    // ring has wrapped.
    writeIndex = (writeIndex + 1) % ringSize;

    // Clients are served in registration order with 3 × length blocks, so length 4 gets 12 blocks,
    // a 400 ms window.
    for (size_t c = 0; c < clients.size(); ++c)
        clients[c]->processLoudnessBlock (getWindow (3 * clientLengths[c]), clientLengths[c]);
}

SLoudnessBlock CLoudnessBlockWindower::getWindow (int blocks) const
{
    const int n = std::clamp (blocks, 1, ringSize);
    const SLoudnessBlock* entries = ring[0];

    double sumL = 0.0, sumR = 0.0;
    int run = 0, longestRun = 0;
    for (int k = 1; k <= n; ++k)
    {
        // k = 1 is the newest block, and adding ringSize keeps the index non-negative. For
        // example, writeIndex 0 and k 1 read slot 119.
        const auto& b = entries[(writeIndex - k + ringSize) % ringSize];
        sumL += b.meanSquareLeft;
        sumR += b.meanSquareRight;
        // run counts consecutive silent blocks walking from newest to oldest, and longestRun keeps
        // the largest run seen.
        if (b.meanSquareLeft + b.meanSquareRight < silentPower)
            longestRun = std::max (longestRun, ++run);
        else
            run = 0;
    }

    SLoudnessBlock w;
    w.meanSquareLeft = sumL / n;
    w.meanSquareRight = sumR / n;
    w.loudness = std::max (kNoValue, lufsFromPower (w.meanSquareLeft + w.meanSquareRight));
    // The oldest block of the window lies n slots behind writeIndex.
    w.oldestBlockLoudness = blockLoudness (entries[(writeIndex - n + ringSize) % ringSize]);
    w.newestBlockLoudness = blockLoudness (entries[(writeIndex - 1 + ringSize) % ringSize]);
    w.gap = longestRun > longestRunWithoutGap;
    return w;
}

} // namespace zanalysis
