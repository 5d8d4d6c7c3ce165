#pragma once

#include <vector>

namespace korvix::host
{
/** The framework runs every juce::Timer of a process copy of it on one thread named
    "JUCE Timer", and a plug-in carries its own copy: the host has one such thread and each
    loaded plug-in library another. These find a plug-in's, for benchmarks that count its
    wake-ups in /proc. Linux only; elsewhere nothing is found. */

/** Thread ids of the process's "JUCE Timer" threads. */
std::vector<int> findTimerThreads();

/** Makes the host's own timer thread run (a timer started and the message loop run until the
    thread shows, at most two seconds) and returns the timer threads there are then. */
std::vector<int> startHostTimerThread();

/** Runs the message loop until a timer thread not among the known ones shows (at most
    timeoutMs) and returns its id, or 0. */
int waitForNewTimerThread (const std::vector<int>& known, int timeoutMs);
} // namespace korvix::host
