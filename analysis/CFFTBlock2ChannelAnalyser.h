#pragma once

#include "analysis/CArrayGeneric.h"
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
// rate transforms the newest frame of both channels and hands the spectrum to its clients.
class CFFTBlock2ChannelAnalyser : public CTimeDomainAnalyser, protected juce::Thread
{
public:
    struct FFTSettings
    {
        int sizingMode = 0; // 0 fixed size, 1 scaled with the sample rate
        int fixedSizeIndex = 0;
        int sizeIndex = 3;        // 0..5
        int windowType = 2;       // 0 Hann, 1 Hamming, 2 Blackman, 3 triangular
        double elapsed = 0.0;     // seconds of input since the last reset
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

private:
    void run() override;
    void settingsChanged();
    void rebuildBuffers();
    void rebuildSetUp();
    void transformIfDue();
    int selectedFrameSize() const;

    mutable juce::CriticalSection lock; // settings, input buffer, times, frame size, count

    FFTSettings pending;
    FFTSettings active;
    int rate = 0; // the analyser's sample rate, under the lock
    CDelayBuffer inputBuffer;
    double lastTransformTime = 0.0;
    int resetCount = 0; // tells the worker a reset came while it transformed
    int currentFrameSize = 4096;
    bool rebuildBuffersPending = true;
    bool setUpPending = true;

    // Worker-only state.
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
