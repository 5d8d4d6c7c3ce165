/*
 * Keeps the newest frames of a multichannel stream in a ring per row and copies blocks out of it.
 * push writes at writePosition and moves it on. read and readNewest work out a start behind
 * writePosition, wrap it into the ring and fill the one output array through copyOut, so each
 * result is overwritten by the next read. A new length, rate or row count rebuilds the ring
 * zeroed.
 */
#include "analysis/CDelayBuffer.h"

#include <algorithm>

namespace zanalysis
{

CDelayBuffer::CDelayBuffer()
{
    rebuild (2);
}

void CDelayBuffer::setLength (double seconds)
{
    if (seconds != lengthSeconds)
    {
        lengthSeconds = seconds;
        rebuild (ring.getNumRows());
    }
}

void CDelayBuffer::setSampleRate (int rate)
{
    if (rate != sampleRate)
    {
        sampleRate = rate;
        rebuild (ring.getNumRows());
    }
}

void CDelayBuffer::rebuild (int rows)
{
    // E.g. 48000 Hz and 0.4 s give 19200 + 256 = 19456 frames; a rate of 0 leaves just the
    // headroom.
    const int frames = std::max (0, (int) (sampleRate * lengthSeconds)) + headroomFrames;
    ring.setSize (rows, frames);
    ring.resetToDefault();
    // An empty ring has no place to keep: a position past a shorter ring's end would write past it.
    writePosition = 0;
    output.setEmpty();
}

void CDelayBuffer::clear()
{
    ring.resetToDefault();
}

int CDelayBuffer::wrap (long long index) const noexcept
{
    const long long length = ring.getNumColumns();
    // Adding length after the first % maps negative indices into the ring: -10 with 256 frames
    // gives 246.
    return (int) (((index % length) + length) % length);
}

void CDelayBuffer::push (const CArrayGeneric<double>& chunk)
{
    if (chunk.getNumRows() != ring.getNumRows())
        rebuild (chunk.getNumRows());

    const int length = ring.getNumColumns();
    const int n = chunk.getNumColumns();
    if (length <= 0 || n <= 0)
        return;

    // At most two straight copies per row: up to the ring's end, then from its start.
    const int first = std::min (n, length - writePosition);
    for (int r = 0; r < ring.getNumRows(); ++r)
    {
        const double* src = chunk[r];
        double* dst = ring[r];
        std::copy (src, src + first, dst + writePosition);
        // A chunk longer than the ring keeps wrapping, later passes overwriting earlier ones, so
        // only its newest length frames stay, ending just before the new writePosition.
        for (int j = first; j < n; j += length)
            std::copy (src + j, src + std::min (n, j + length), dst);
    }
    writePosition = wrap ((long long) writePosition + n);
}

void CDelayBuffer::copyOut (int start, int n, double gain)
{
    const int length = ring.getNumColumns();
    for (int r = 0; r < ring.getNumRows(); ++r)
    {
        const double* src = ring[r];
        double* dst = output[r];
        int pos = start;
        for (int j = 0; j < n; ++j)
        {
            dst[j] = gain * src[pos];
            if (++pos == length)
                pos = 0;
        }
    }
}

const CArrayGeneric<double>& CDelayBuffer::read (int n, double delaySeconds, double gain)
{
    const int length = ring.getNumColumns();
    n = std::max (0, n);
    output.setSize (ring.getNumRows(), n);
    if (length <= 0)
    {
        output.fill (0.0);
        return output;
    }

    // Capped so the block starts inside the ring: at 48000 Hz a 0.1 s delay of 1024 frames starts
    // 5824 frames behind writePosition.
    const int d = std::clamp ((int) (sampleRate * delaySeconds), 0, std::max (0, length - n));
    copyOut (wrap ((long long) writePosition - d - n), n, gain);
    return output;
}

const CArrayGeneric<double>& CDelayBuffer::readNewest (int n, int offset)
{
    const int length = ring.getNumColumns();
    n = std::max (0, n);
    output.setSize (ring.getNumRows(), n);
    if (length <= 0 || offset > length || offset < 0)
    {
        // Frames older than the ring holds do not exist.
        output.fill (0.0);
        return output;
    }

    copyOut (wrap ((long long) writePosition - offset), n, 1.0);
    return output;
}

} // namespace zanalysis
