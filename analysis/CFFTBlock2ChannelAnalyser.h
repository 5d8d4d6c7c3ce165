#pragma once

#include "analysis/CArrayGeneric.h"
#include "analysis/CArrayQueueGeneric.h"
#include "analysis/CDelayBuffer.h"
#include "analysis/CRealFFT.h"
#include "analysis/CSpectralBinsComplex.h"
#include "analysis/CTimeDomainAnalyser.h"
#include "analysis/IFFTBlockProcessor.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace zanalysis
{

// Collects the stereo stream on the audio thread and, on its own worker ("fdthread"), at a fixed
// rate transforms the newest frame of both channels and hands the spectrum to its clients. The
// feed hands its chunks over through a lock-free ring (the worker keeps the input buffer) and
// wakes the worker only when it sleeps: when a transform is due, or to empty a half-full ring.
// While it rests no transform falls due, but the input keeps flowing, so a transform asked for
// after a rest takes the newest frame.
class CFFTBlock2ChannelAnalyser : public CTimeDomainAnalyser, protected juce::Thread
{
public:
    struct FFTSettings
    {
        int sizingMode = 0; // 0 fixed size, 1 scaled with the sample rate
        int fixedSizeIndex = 0;
        int sizeIndex = 3;        // 0..5
        int windowType = 2;       // 0 Hann, 1 Hamming, 2 Blackman, 3 triangular
        double updateRate = 30.0; // transforms per second
        int transformCount = 0;
    };

    static constexpr int maxFrameLength = 131072;
    static constexpr int maxClients = 4;

    CFFTBlock2ChannelAnalyser();
    ~CFFTBlock2ChannelAnalyser() override;

    void startWorker();
    // Asks the worker to exit and waits until it has.
    void stopWorker();

    void setFFTSize (int index);      // rate-scaled sizing
    void setFixedFFTSize (int index); // fixed sizing
    void setWindowType (int type);
    void setUpdateRate (double transformsPerSecond);

    void addClient (IFFTBlockProcessor* client);

    // Set by the feed (audio thread) before a block's chunks, by others to end a rest early.
    void setResting (bool shouldRest) noexcept { resting.store (shouldRest); }
    bool isResting() const noexcept { return resting.load(); }

    // Asks for a transform of the newest frame at once, due or not, resting or not; returns a
    // ticket that getServedTransformRequests() reaches once the clients have the spectrum (or
    // have been told the analyser is disabled, or the analyser has no rate yet).
    int requestTransformNow();
    int getServedTransformRequests() const noexcept { return servedRequests.load(); }

    // Times the feed woke the sleeping worker; chunks the full ring could not take.
    int getFeedWakeCount() const noexcept { return feedWakes.load(); }
    int getDroppedChunkCount() const noexcept { return chunks.getDroppedCount(); }

    // The frame length the size rule gives.
    static int frameSizeFor (int sizingMode, int fixedSizeIndex, int sizeIndex, int sampleRate) noexcept;

    // Length of the frame last transformed (4096 before the first transform).
    int getFrameSize() const;
    int getTransformCount() const;
    double getLatency() const override;

protected:
    void sampleRateChanged() override;
    void resetState() override;
    void processBlock (const CArrayGeneric<double>& chunk) override;
    // The worker found nothing to do and is about to announce that it sleeps.
    virtual void workerIdle() {}

private:
    void run() override;
    void settingsChanged();
    void rebuildBuffers();
    void rebuildSetUp();
    void applyReset();
    void takeQueuedChunks();
    bool isDue (double time) const noexcept;
    bool hasWork() const noexcept;
    void wakeWorker() noexcept;
    void serve();
    void transform();
    int selectedFrameSize() const;

    mutable juce::CriticalSection lock; // settings, frame size, count, reset time (never the feed)

    FFTSettings pending;
    FFTSettings active;
    int rate = 0;           // the analyser's sample rate, under the lock
    double resetTime = 0.0; // the feed's time when the last reset was asked for, under the lock
    int currentFrameSize = 4096;
    bool rebuildBuffersPending = true;
    bool setUpPending = true;

    // The feed's hand-over: chunks stamped with the feed's time after them (seconds of input,
    // running on from construction), which the feed alone writes.
    CArrayQueueGeneric<double> chunks;
    std::atomic<double> fedTime { 0.0 };
    std::atomic<int> feedRate { 0 };
    std::atomic<double> updatePeriod { 1.0 / 30.0 };
    std::atomic<double> lastTransformTime { 0.0 }; // written by the worker
    std::atomic<bool> resting { false };
    std::atomic<bool> sleeping { false };
    std::atomic<int> feedWakes { 0 };
    std::atomic<int> resetRequests { 0 };
    std::atomic<int> transformRequests { 0 };
    std::atomic<int> servedRequests { 0 };

    // Worker-only state.
    CDelayBuffer inputBuffer;
    double takenTime = 0.0; // the stamp of the newest chunk taken into the input buffer
    int appliedResets = 0;
    CArrayGeneric<double> frame { 0.0, 2, maxFrameLength };
    CArrayGeneric<double> workRow { 0.0, 1, maxFrameLength };
    CArrayGeneric<double> window { 0.0, 1, maxFrameLength };
    CRealFFT plan;
    int frameSize = 0; // the set-up's N
    double noiseBandwidth = 1.0;
    CSpectralBinsComplex spectrum;

    std::array<IFFTBlockProcessor*, maxClients> clients {};
    std::atomic<int> numClients { 0 };
    bool started = false;
};

} // namespace zanalysis
