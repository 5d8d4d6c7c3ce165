#pragma once

#include "analysis/CAnalysisStreamEngine.h"

#include <list>
#include <memory>

namespace zanalysis
{

// The settings every stream engine of a process shares (sample rate, FFT sizing and window,
// display latency, FFT update rate, zone frequencies). Owns the engines and passes each change on
// to all of them. Message thread; the sample rate also from the thread that prepares playback.
class CAnalysisEnvironment
{
public:
    CAnalysisEnvironment() = default;
    // Deletes the engines in creation order.
    virtual ~CAnalysisEnvironment();

    CAnalysisEnvironment (const CAnalysisEnvironment&) = delete;
    CAnalysisEnvironment& operator= (const CAnalysisEnvironment&) = delete;

    // Builds an engine, appends it to the list and applies the shared settings to it.
    CAnalysisStreamEngine* createStreamEngine();

    // Each passes a changed value on to every engine, then stores it.
    void setSampleRate (int rate);
    void setFFTSize (int index); // also switches to rate-scaled sizing
    void setFFTWindow (int type);
    void setDisplayLatency (double seconds);
    void setUpdateRate (double transformsPerSecond);
    // Passed on unconditionally.
    void setZoneFrequencies (double f1, double f2, double f3, double f4);

    int getSampleRate() const noexcept { return sampleRate; }
    int getFixedFFTSizeIndex() const noexcept { return fixedFFTSizeIndex; }
    int getFFTSizeIndex() const noexcept { return fftSizeIndex; }
    bool isRateScaledSizing() const noexcept { return rateScaledSizing; }
    int getFFTWindow() const noexcept { return fftWindow; }
    double getDisplayLatency() const noexcept { return displayLatency; }
    double getUpdateRate() const noexcept { return updateRate; }
    const double* getZoneFrequencies() const noexcept { return zoneFrequencies; }
    int getNumEngines() const noexcept { return (int) engines.size(); }

private:
    void applySettingsTo (CAnalysisStreamEngine& engine);

    int sampleRate = 44100;
    int fixedFFTSizeIndex = 0;
    int fftSizeIndex = 3;
    int fftWindow = 1;
    double displayLatency = 0.0;
    double updateRate = 30.0;
    double zoneFrequencies[4] { 80.0, 320.0, 1280.0, 5120.0 };
    bool rateScaledSizing = true;
    std::list<std::unique_ptr<CAnalysisStreamEngine>> engines;
};

} // namespace zanalysis
