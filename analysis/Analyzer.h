#pragma once

#include "analysis/CAnalysisEnvironment.h"
#include "core/EventBroadcaster.h"

#include <atomic>
#include <vector>

namespace korvix
{

class Audio;

// The analysis settings the model derives from the "Analysis" and "Loudness" parameters and the
// editor's graph pages; applySettings passes them to the stream engines.
struct AnalysisSettings
{
    int spectrumWeighting = 0;
    int plotType = 0;
    int graphWidth = 300;         // points along the spectrum graph's frequency axis
    int graphHeight = 100;        // points along the spectral-pan graph's frequency axis
    int lowestFrequency = 10;     // Hz
    int highestFrequency = 22050; // Hz
    float zoneFrequencies[4] { 100.0f, 500.0f, 1000.0f, 10000.0f };
    bool loudnessEnabled = true;
    bool spectrumEnabled = true;
    bool spectralPanEnabled = true;
    bool meterEnabled = true;
    bool spectralCorrelationEnabled = true;
    float spectrumReleaseRate = 18.0f;
    float spectrumHoldTime = 1.0f;
    float spectrumAveragingTime = 1.0f;
    float panReleaseRate = 25.0f;
    float panHoldTime = 1.0f;
    float panAveragingTime = 1.0f;
    float correlationReleaseRate = 25.0f;
    float correlationHoldTime = 1.0f;
    float correlationAveragingTime = 1.0f;
    bool meterHistoryScrolling = false;
    float meterHistoryWindow = 10.0f;    // s
    float loudnessHistoryWindow = 10.0f; // s
    float dynamicsTarget = 10.0f;        // dB
    bool loudnessHistoryScrolling = false;
    bool integratedShown = true;
    bool shortTermShown = true;
    bool momentaryShown = true;
};

// The model's side of the analysis engine: owns the environment with the two stream engines
// (engine 0 analyses stream A, engine 1 stream B), holds the analysis settings and feeds the
// engines from the audio callback.
class Analyzer : public EventBroadcaster
{
public:
    // Averaging times from this value on mean "infinite".
    static constexpr float infiniteAveragingTime = 15.0f;

    explicit Analyzer (double sampleRate);
    ~Analyzer() override;

    // Once, after the parameters exist: builds both engines, applies the settings, goes active.
    // Later calls do nothing (the audio thread reads the engine list without a lock).
    void createStreamEngines();
    // Message thread: passes the settings record to every engine.
    void applySettings();

    // Each passes a changed value on to every engine through the environment.
    void setFFTSize (int index);
    void setFFTWindow (int type);
    void setDisplayLatency (double seconds);
    double getDisplayLatency() const noexcept { return environment.getDisplayLatency(); }
    void setSampleRate (double rate);
    double getSampleRate() const noexcept { return sampleRate; }

    const std::vector<zanalysis::CAnalysisStreamEngine*>& getStreamEngines() const noexcept { return engines; }
    zanalysis::CAnalysisEnvironment& getEnvironment() noexcept { return environment; }
    AnalysisSettings& getSettings() noexcept { return settings; }

    // Written by the model's analysis update; while inactive the engines are not fed.
    void setActive (bool shouldBeActive) noexcept { active.store (shouldBeActive); }
    bool isActive() const noexcept { return active.load(); }

    // Any thread: the next fed block first restarts the spectral averages and the meter, once
    // however often it was asked.
    void requestAnalysisReset() noexcept { resetRequest.store (true); }
    bool isAnalysisResetPending() const noexcept { return resetRequest.load(); }
    // How many reset passes the feed has run.
    int getAnalysisResetCount() const noexcept { return resetCount.load(); }

    // Audio thread: one buffer per engine, in engine order.
    void processStreams (Audio* const* streams, int frames) noexcept;

private:
    double sampleRate;
    std::atomic<bool> active { false };
    std::atomic<bool> resetRequest { false };
    zanalysis::CAnalysisEnvironment environment;
    int engineCount = 0;
    std::vector<zanalysis::CAnalysisStreamEngine*> engines;
    AnalysisSettings settings;
    std::atomic<int> resetCount { 0 };

    JUCE_DECLARE_NON_COPYABLE (Analyzer)
};

} // namespace korvix
