#pragma once

#include "analysis/AnalysisTypes.h"

namespace zanalysis
{

// One 1/30 s loudness block (only the mean squares are set) or one loudness window (all fields).
struct SLoudnessBlock
{
    double meanSquareLeft = 0.0;
    double meanSquareRight = 0.0;
    double loudness = kNoValue;       // LUFS
    double oldestBlockLoudness = 0.0; // LUFS of the window's oldest block
    double newestBlockLoudness = 0.0; // LUFS of the window's newest block
    bool gap = false;                 // the window holds a run of silent blocks longer than 0.4 s
};

} // namespace zanalysis
