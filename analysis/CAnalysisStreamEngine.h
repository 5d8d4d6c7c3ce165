#pragma once

#include "analysis/CFFTBlock2ChannelAnalyser.h"
#include "analysis/CLoudnessAnalyser.h"
#include "analysis/CLoudnessMatcher.h"
#include "analysis/CPanCorrelationMeterAnalyser.h"
#include "analysis/CSpectralCorrelationAnalyser.h"
#include "analysis/CSpectralPanAnalyser.h"
#include "analysis/CSpectrumAnalyser.h"
#include "analysis/IAnalysisStream.h"
#include "analysis/IFFTBlockProcessor.h"
#include "analysis/SAnalysisGraphSnapshot.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace zanalysis
{

// Analyses one stereo stream. Owns one of each analyser and starts their workers when built, so
// analysis runs from construction on. Fed on the audio thread in chunks of at most 256 frames;
// settings and the graph-update cycle come from the message thread; the FFT block analyser's
// worker hands each new spectrum to the frequency-domain analysers through this engine.
class CAnalysisStreamEngine : public IAnalysisStream, public IFFTBlockProcessor
{
public:
    CAnalysisStreamEngine();
    // Stops every worker before any analyser is released.
    ~CAnalysisStreamEngine() override;

    CAnalysisStreamEngine (const CAnalysisStreamEngine&) = delete;
    CAnalysisStreamEngine& operator= (const CAnalysisStreamEngine&) = delete;

    // IAnalysisStreamGraphInterface
    void requestGraphUpdate() override;
    bool isGraphUpdateReady() override;
    const SAnalysisGraphSnapshot* getGraphData() override;
    void setSpectrumPlotType (int plotType) override;
    void setSpectrumDisplayRange (int points, double lowestHz, double highestHz) override;
    void setSpectrumGridFrequencies (const CValueList<double>& first, const CValueList<double>& second) override;
    void setSpectralPanPlotType (int plotType) override;
    void setSpectralPanDisplayRange (int points, double lowestHz, double highestHz) override;
    void setSpectralPanGridFrequencies (const CValueList<double>& first, const CValueList<double>& second) override;
    void setSpectralCorrelationPlotType (int plotType) override;
    void setSpectralCorrelationDisplayRange (int points, double lowestHz, double highestHz) override;
    void setSpectralCorrelationGridFrequencies (const CValueList<double>& first, const CValueList<double>& second) override;
    void setLoudnessHistoryView (int points, int viewMode, const double* fixedRange, double scrollLength, double fitLength) override;
    void setLoudnessHistoryTraces (bool momentary, bool shortTermAndIntegrated, bool dynamics) override;
    void setLoudnessDistributionView (int on, int points, const double* range) override;
    void setDynamicsDistributionView (int on, int points, const double* range) override;
    void setDynamicsWindowLength (double seconds) override;
    void setCorrelationMeterHistoryView (int points, int viewMode, const double* fixedRange, double scrollLength, double fitLength) override;

    // IAnalysisStream: the feed (audio thread)
    void processBuffer (const CArrayGeneric<double>& block) override;
    void processBlock (const double* left, const double* right, int frames) override;
    void processBlock (const float* left, const float* right, int frames) override;

    void setSpectrumEnabled (bool on, bool exclusive) override;
    void setSpectrumChannelMode (int mode) override;
    void setSpectrumPeakHold (double holdSeconds, double releaseRate) override;
    void setSpectrumAveragingTime (double seconds) override;
    void setSpectrumInfiniteAveraging (bool on) override;
    void setSpectrumFrozen (bool frozen) override;
    void setSpectrumWeighting (int weighting) override;
    void resetSpectrumAverage() override;
    void resetSpectrumPeakHold() override;
    void resetSpectrum() override;

    void setSpectralPanEnabled (bool on, bool exclusive) override;
    void setSpectralPanPeakHold (double holdSeconds, double release) override;
    void setSpectralPanAveragingTime (double seconds) override;
    void setSpectralPanInfiniteAveraging (bool on) override;
    void setSpectralPanFrozen (bool frozen) override;
    void resetSpectralPanAverage() override;
    void resetSpectralPanPeakHold() override;
    void resetSpectralPan() override;

    void setSpectralCorrelationEnabled (bool on, bool exclusive) override;
    void setSpectralCorrelationPeakHold (double holdSeconds, double release) override;
    void setSpectralCorrelationAveragingTime (double seconds) override;
    void setSpectralCorrelationInfiniteAveraging (bool on) override;
    void setSpectralCorrelationFrozen (bool frozen) override;
    void resetSpectralCorrelationAverage() override;
    void resetSpectralCorrelationPeakHold() override;
    void resetSpectralCorrelation() override;

    void setLoudnessEnabled (bool on, bool exclusive) override;
    void resetLoudnessAnalyser() override;
    void resetLoudness() override;
    void startLoudnessIntegration() override;
    void stopLoudnessIntegration() override;
    void resetTruePeakMax() override;
    void resetMomentaryMax() override;
    void resetShortTermMax() override;
    double getLoudnessHistoryDuration() override;
    void setDynamicsTarget (double decibels) override;

    void setMinimumMatchDuration (double seconds) override;
    void setMatchListener (ILoudnessMatchingMeasurementListener* listener) override;
    void startLoudnessMatch() override;
    void finishLoudnessMatch() override;
    void cancelLoudnessMatch() override;

    void setCorrelationMeterEnabled (bool on, bool exclusive) override;
    void resetCorrelationMeterAnalyser() override;
    void setCorrelationMeterTimes (double shortSeconds, double longSeconds) override;
    void resetCorrelationMeter() override;
    void startCorrelationMeter() override;
    void stopCorrelationMeter() override;
    double getCorrelationMeterHistoryDuration() override;

    // IFFTBlockProcessor (the FFT block analyser's worker)
    void processFFTBlock (double secondsSincePrevious, const CSpectralBinsComplex& spectrum) override;
    void resetFFTResults() override;

    // Shared settings, set by the analysis environment (message thread; the rate also from the
    // thread that prepares playback while no audio block runs).
    void setSampleRate (int rate);
    double getSampleRate() const noexcept { return sampleRate.load(); }
    void setFFTSize (int index);
    void setFixedFFTSize (int index);
    void setFFTWindow (int type);
    void setUpdateRate (double transformsPerSecond);
    void setDisplayLatency (double seconds);
    void setZoneFrequencies (double f1, double f2, double f3, double f4);

    // Seconds (high-resolution clock) of the last block fed.
    double getLastFeedTime() const noexcept { return lastFeedTime.load(); }

    // The analysers, for their owners' settings pages and for tests.
    CFFTBlock2ChannelAnalyser& getFFTAnalyser() noexcept { return fftAnalyser; }
    CSpectrumAnalyser& getSpectrumAnalyser() noexcept { return spectrumAnalyser; }
    CLoudnessAnalyser& getLoudnessAnalyser() noexcept { return loudnessAnalyser; }
    CPanCorrelationMeterAnalyser& getCorrelationMeter() noexcept { return correlationMeter; }
    CSpectralPanAnalyser& getSpectralPanAnalyser() noexcept { return spectralPanAnalyser; }
    CSpectralCorrelationAnalyser& getSpectralCorrelationAnalyser() noexcept { return spectralCorrelationAnalyser; }
    CLoudnessMatcher& getLoudnessMatcher() noexcept { return loudnessMatcher; }

    static double now() noexcept;

    // The feed wakes the threaded workers once this many frames have been queued since the last
    // wake (about 21 ms at 48 kHz). Together with the largest block it stays well inside their
    // block rings.
    static constexpr int kWakeFrames = 1024;

    // With no graph request for this long the engine rests: the FFT block analyser transforms
    // nothing (so the spectral analysers get nothing to compute) and the threaded workers are
    // woken once per kRestWakeFrames. The loudness and the meters keep measuring; the next
    // request is answered from all the input fed before it.
    static constexpr double kRestSeconds = 0.5;
    static constexpr int kRestWakeFrames = 8192;
    bool isResting() const noexcept { return fftAnalyser.isResting(); }

private:
    enum UpdateState
    {
        idle = 0,
        pending = 1,
        ready = 2
    };

    void processChunk (const CArrayGeneric<double>& chunk);
    bool beginFeed (double t) noexcept;
    void endFeed (int frames, bool resting, double t) noexcept;
    bool spectralPassesDone();
    void setAnalyserEnabled (IAnalyser& analyser, bool on, bool exclusive);
    void updateFFTEnable();
    void stopWorkers();

    const double resultLead = 0.05;                           // 1
    std::atomic<double> lastFeedTime { 0.0 };                 // 2
    std::atomic<double> lastRequestTime { 0.0 };              // 3
    std::atomic<double> sampleRate { 0.0 };                   // 4
    CArrayGeneric<double> input { 0.0, 2, 1024 };             // 5: the chunk being fed (audio thread)
    int framesSinceWake = 0;                                  // audio thread
    CFFTBlock2ChannelAnalyser fftAnalyser;                    // 6
    CSpectrumAnalyser spectrumAnalyser;                       // 7
    CLoudnessAnalyser loudnessAnalyser;                       // 8
    CPanCorrelationMeterAnalyser correlationMeter;            // 9
    CSpectralPanAnalyser spectralPanAnalyser;                 // 10
    CSpectralCorrelationAnalyser spectralCorrelationAnalyser; // 11
    CLoudnessMatcher loudnessMatcher;                         // 12

    // 13: fixed after construction.
    const std::array<CTimeDomainAnalyser*, 2> synchronousClients;
    const std::array<CThreadedTimeDomainAnalyser*, 2> threadedClients;
    const std::array<CFreqDomainAnalyser*, 3> freqDomainAnalysers;
    const std::array<IAnalyser*, 7> allAnalysers;

    SAnalysisGraphSnapshot snapshot; // 14
    int updateState = idle;          // 15: the graph timer's thread only
    // A request after a rest (graph timer's thread): the FFT's ticket to wait for, then the
    // spectral analysers' computations on its spectrum.
    int fftTicket = 0;
    int deferredElapsedFrames = 0;
    std::array<int, 3> awaitedPasses {};
    std::array<bool, 3> awaitingPass {};
    juce::CriticalSection engineLock; // 16: the spectral valid flags' withdrawal
};

} // namespace zanalysis
