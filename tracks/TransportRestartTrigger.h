#pragma once

#include <atomic>

namespace korvix
{

// Decides when the reference transport restarts: on B being selected, on the host (or B) starting
// to play, on a newly selected track or a cue asked for, but at most once per 150 ms. The audio
// callback feeds it and consumes it once per block; the model's parameter listener and cue
// operations may feed it from other threads, so every field is atomic.
class TransportRestartTrigger
{
public:
    static constexpr double minimumIntervalMs = 150.0;

    // A change from false to true asks for a restart.
    void notePlaying (bool playing) noexcept;
    void noteBSelected (bool bSelected) noexcept;
    // A track other than the last one noted asks for a restart.
    void noteValue (int track) noexcept;
    // Asks for a restart at this cue.
    void setValue (int cue) noexcept;

    int getLastCue() const noexcept { return lastCue.load (std::memory_order_relaxed); }

    // True when a restart was asked for and more than 150 ms passed since the previous one
    // consumed; a request consumed within the interval is dropped but still counts as the
    // previous one. Reads the millisecond counter only when a request is pending; the second
    // form takes the time from the caller.
    bool consume() noexcept;
    bool consume (double nowMs) noexcept;

private:
    bool decide (double nowMs) noexcept;

    std::atomic<double> lastRestartTime { 0.0 };
    std::atomic<bool> lastPlaying { false };
    std::atomic<bool> lastBSelected { false };
    std::atomic<int> lastCue { -1 };
    std::atomic<int> lastTrack { -1 };
    std::atomic<bool> pending { false };
};

} // namespace korvix
