/*
 * Keeps one copy of the analysis settings that all stream engines share, and owns those engines. A
 * new engine receives every stored setting when it is created. Each later setter forwards a
 * changed value to every engine and then stores it, so engines created before and after a change
 * end up configured alike.
 */
#include "analysis/CAnalysisEnvironment.h"

namespace zanalysis
{

CAnalysisEnvironment::~CAnalysisEnvironment()
{
    // Popping from the front deletes the engines one by one in creation order; each engine's
    // destructor stops its own workers.
    while (! engines.empty())
        engines.pop_front();
}

CAnalysisStreamEngine* CAnalysisEnvironment::createStreamEngine()
{
    // Holds a reference into the list, which stays valid because list elements never move.
    auto& engine = *engines.emplace_back (std::make_unique<CAnalysisStreamEngine>());
    applySettingsTo (engine);
    return &engine;
}

void CAnalysisEnvironment::applySettingsTo (CAnalysisStreamEngine& engine)
{
    engine.setSampleRate (sampleRate);
    // Rate-scaled sizing uses the rate-scaled index; otherwise the fixed index applies.
    if (rateScaledSizing)
        engine.setFFTSize (fftSizeIndex);
    else
        engine.setFixedFFTSize (fixedFFTSizeIndex);
    engine.setFFTWindow (fftWindow);
    engine.setDisplayLatency (displayLatency);
    engine.setUpdateRate (updateRate);
    engine.setZoneFrequencies (zoneFrequencies[0], zoneFrequencies[1], zoneFrequencies[2], zoneFrequencies[3]);
}

void CAnalysisEnvironment::setSampleRate (int rate)
{
    if (rate != sampleRate)
        for (auto& e : engines)
            e->setSampleRate (rate);
    sampleRate = rate;
}

void CAnalysisEnvironment::setFFTSize (int index)
{
    // Also forwards an unchanged index when sizing was fixed, so the engines switch back to
    // rate-scaled sizing.
    if (index != fftSizeIndex || ! rateScaledSizing)
        for (auto& e : engines)
            e->setFFTSize (index);
    fftSizeIndex = index;
    rateScaledSizing = true;
}

void CAnalysisEnvironment::setFFTWindow (int type)
{
    if (type != fftWindow)
        for (auto& e : engines)
            e->setFFTWindow (type);
    fftWindow = type;
}

void CAnalysisEnvironment::setDisplayLatency (double seconds)
{
    // The negated equality compares so that a NaN counts as a change and is forwarded.
    if (! (seconds == displayLatency)) // a NaN always differs
        for (auto& e : engines)
            e->setDisplayLatency (seconds);
    displayLatency = seconds;
}

void CAnalysisEnvironment::setUpdateRate (double transformsPerSecond)
{
    if (! (transformsPerSecond == updateRate))
        for (auto& e : engines)
            e->setUpdateRate (transformsPerSecond);
    updateRate = transformsPerSecond;
}

void CAnalysisEnvironment::setZoneFrequencies (double f1, double f2, double f3, double f4)
{
    zoneFrequencies[0] = f1;
    zoneFrequencies[1] = f2;
    zoneFrequencies[2] = f3;
    zoneFrequencies[3] = f4;
    for (auto& e : engines)
        e->setZoneFrequencies (f1, f2, f3, f4);
}

} // namespace zanalysis
