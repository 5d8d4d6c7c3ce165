#pragma once

#include "analysis/CArrayGeneric.h"

namespace zanalysis
{

// Per-channel ring of doubles holding the last `length` seconds, from which delayed blocks are read.
class CDelayBuffer
{
public:
    // The ring is one feed chunk longer than its nominal length, so a block of up to this many
    // frames can be read at the longest delay.
    static constexpr int headroomFrames = 256;

    CDelayBuffer();
    virtual ~CDelayBuffer() = default;

    void setLength (double seconds);
    void setSampleRate (int rate);
    double getLength() const noexcept { return lengthSeconds; }
    int getSampleRate() const noexcept { return sampleRate; }
    int getRingLength() const noexcept { return ring.getNumColumns(); }
    int getWritePosition() const noexcept { return writePosition; }

    // Zeroes the ring; length, rate and write position stay.
    void clear();

    // Rows of the chunk that differ from the ring's rebuild it (zeroed) with that many rows first.
    void push (const CArrayGeneric<double>& chunk);

    // The n frames that end `delaySeconds` before the newest frame, times gain. The result is
    // valid until the next read. Delays longer than the ring allows are shortened to fit.
    const CArrayGeneric<double>& read (int n, double delaySeconds, double gain);

    // The n frames starting `offset` frames before the write position (offset = n: the newest n).
    const CArrayGeneric<double>& readNewest (int n, int offset);

private:
    void rebuild (int rows);
    int wrap (long long index) const noexcept;
    void copyOut (int start, int n, double gain);

    double lengthSeconds = 0.3;
    int writePosition = 0;
    int sampleRate = 0;
    CArrayGeneric<double> ring { 0.0, 2, 64 };
    CArrayGeneric<double> output { 0.0, 2, 1024 };
};

} // namespace zanalysis
