#pragma once

#include "analysis/SLoudnessBlock.h"

namespace zanalysis
{

// A client of the loudness block windower: one window per 1/30 s block.
class ILoudnessBlockProcessor
{
public:
    virtual ~ILoudnessBlockProcessor() = default;
    // lengthIn100ms: the window length the client registered with (4 = 400 ms, 30 = 3 s).
    virtual void processLoudnessBlock (const SLoudnessBlock& window, int lengthIn100ms) = 0;
};

} // namespace zanalysis
