#pragma once

// Two stream engines that count the loudness resets they are asked for, put in the place of the
// model's engines at its loudness-match manager while they live.

#include "analysis/Analyzer.h"
#include "analysis/CAnalysisStreamEngine.h"
#include "core/Korvidan.h"

#include <array>

namespace korvix::gui
{

class CountingLoudnessEngines
{
public:
    explicit CountingLoudnessEngines (korvix::Korvidan& m) : model (m)
    {
        model.getLoudnessManager().setEngines ({ &engines[0], &engines[1] });
    }

    ~CountingLoudnessEngines()
    {
        std::vector<zanalysis::IAnalysisStream*> own;
        for (auto* engine : model.getAnalyzer().getStreamEngines())
            own.push_back (engine);
        model.getLoudnessManager().setEngines (own);
    }

    int resets (int engine) const { return engines[(size_t) engine].resets; }

private:
    struct Engine : zanalysis::CAnalysisStreamEngine
    {
        void resetLoudnessAnalyser() override
        {
            ++resets;
            CAnalysisStreamEngine::resetLoudnessAnalyser();
        }
        int resets = 0;
    };

    korvix::Korvidan& model;
    std::array<Engine, 2> engines;
};

} // namespace korvix::gui
