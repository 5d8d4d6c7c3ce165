#pragma once

#include "core/KorvixLogger.h"

namespace korvix::test
{

// Writes the lines "NAME line 0" to "NAME line COUNT-1" to the logger, looking at the moved-aside
// log after each one; returns the smallest size it saw there (-1 when it saw none). Used by the
// log tests in-process and by the second process they start (tests/helpers/SharedFileWriter.cpp).
inline juce::int64 writeLogLines (orvel::TimestampFileLogger& logger, const juce::String& name, int count)
{
    juce::int64 smallest = -1;
    for (int n = 0; n < count; ++n)
    {
        logger.logMessage (name + " line " + juce::String (n));
        const auto size = logger.getPreviousLogFile().getSize();
        if (size > 0 && (smallest < 0 || size < smallest))
            smallest = size;
    }
    return smallest;
}

} // namespace korvix::test
