/*
 * Gathers restart requests from several callers into one pending flag, which a single consumer
 * clears and then checks against the time of the previous restart.
 */
#include "tracks/TransportRestartTrigger.h"

#include <juce_core/juce_core.h>

namespace korvix
{

void TransportRestartTrigger::notePlaying (bool playing) noexcept
{
    // The exchange returns the old value, so only an edge from false to true asks; a repeated true
    // does not.
    if (! lastPlaying.exchange (playing) && playing)
        pending.store (true);
}

void TransportRestartTrigger::noteBSelected (bool bSelected) noexcept
{
    if (! lastBSelected.exchange (bSelected) && bSelected)
        pending.store (true);
}

void TransportRestartTrigger::noteValue (int track) noexcept
{
    if (lastTrack.exchange (track) != track)
        pending.store (true);
}

void TransportRestartTrigger::setValue (int cue) noexcept
{
    lastCue.store (cue, std::memory_order_relaxed);
    pending.store (true);
}

bool TransportRestartTrigger::consume() noexcept
{
    if (! pending.exchange (false))
        return false;

    return decide (juce::Time::getMillisecondCounterHiRes());
}

bool TransportRestartTrigger::consume (double nowMs) noexcept
{
    if (! pending.exchange (false))
        return false;

    return decide (nowMs);
}

bool TransportRestartTrigger::decide (double nowMs) noexcept
{
    // The time is stored even when the restart is refused: after 1000 ms, a request at 1100 ms is
    // refused, and one at 1250 ms is refused too, because 150 is not more than 150.
    const double previous = lastRestartTime.exchange (nowMs);
    return nowMs - previous > minimumIntervalMs;
}

} // namespace korvix
