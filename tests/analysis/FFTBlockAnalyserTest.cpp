#include <gtest/gtest.h>

#include "analysis/CFFTBlock2ChannelAnalyser.h"
#include "analysis/FFTWindow.h"
#include "common/EngineTestSupport.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace zanalysis;
using namespace std::chrono_literals;

namespace
{

// Records what the analyser hands its client; can hold the worker inside a call.
class RecordingClient : public IFFTBlockProcessor
{
public:
    void processFFTBlock (double seconds, const CSpectralBinsComplex& s) override
    {
        std::unique_lock l (m);
        ++blocks;
        lastSeconds = seconds;
        spectrum.copyFrom (s);
        inCall = true;
        cv.notify_all();
        cv.wait (l, [this] { return ! holding; });
        inCall = false;
    }

    void resetFFTResults() override
    {
        std::lock_guard l (m);
        ++resets;
        cv.notify_all();
    }

    template <typename Predicate>
    bool waitUntil (Predicate p, std::chrono::milliseconds limit = 5000ms)
    {
        std::unique_lock l (m);
        return cv.wait_for (l, limit, [&] { return p (*this); });
    }

    void hold()
    {
        std::lock_guard l (m);
        holding = true;
    }
    void release()
    {
        {
            std::lock_guard l (m);
            holding = false;
        }
        cv.notify_all();
    }

    int blockCount()
    {
        std::lock_guard l (m);
        return blocks;
    }

    std::mutex m;
    std::condition_variable cv;
    int blocks = 0;
    int resets = 0;
    double lastSeconds = -1.0;
    bool inCall = false;
    bool holding = false;
    CSpectralBinsComplex spectrum;
};

// Feeds a stereo sine (left amplitude a, right a/2) in chunks of up to 256 frames.
struct SineFeeder
{
    void feed (CFFTBlock2ChannelAnalyser& analyser, int frames)
    {
        while (frames > 0)
        {
            const int n = std::min (frames, 256);
            chunk.setSize (2, n);

            for (int j = 0; j < n; ++j, ++position)
            {
                const double v = amplitude * std::sin (2.0 * M_PI * cyclesPerFrame * (double) position);
                chunk[0][j] = v;
                chunk[1][j] = 0.5 * v;
            }

            analyser.feed (chunk);
            frames -= n;
        }
    }

    double amplitude = 1.0;
    double cyclesPerFrame = 0.0;
    long long position = 0;
    CArrayGeneric<double> chunk { 0.0, 2, 256 };
};

double magnitude (const SComplex& c) { return std::hypot (c.re, c.im); }

} // namespace

TEST (FFTBlockAnalyser, FrameSizeRule)
{
    struct Case
    {
        int rate;
        int index;
        int n;
    };
    const Case rateScaled[] = {
        { 44100, 0, 512 },
        { 44100, 1, 1024 },
        { 44100, 2, 2048 },
        { 44100, 3, 4096 },
        { 44100, 4, 8192 },
        { 44100, 5, 16384 },
        { 48000, 0, 512 },
        { 48000, 3, 4096 },
        { 48000, 5, 16384 },
        { 88200, 0, 1024 },
        { 96000, 3, 8192 },
        { 96000, 5, 32768 },
        { 176400, 0, 2048 },
        { 192000, 4, 32768 },
        { 192000, 5, 65536 },
        { 32000, 3, 2048 },
        { 384000, 5, 131072 },
        { 48000, -1, 512 },
        { 48000, 6, 512 },
    };

    for (const auto& c : rateScaled)
        EXPECT_EQ (CFFTBlock2ChannelAnalyser::frameSizeFor (1, 0, c.index, c.rate), c.n) << c.rate << " index " << c.index;

    const int fixedSizes[] = { 512, 1024, 2048, 4096, 8192, 16384, 512 };

    for (int index = 0; index <= 6; ++index)
        for (int rate : { 32000, 44100, 192000 })
            EXPECT_EQ (CFFTBlock2ChannelAnalyser::frameSizeFor (0, index, 3, rate), fixedSizes[index]) << index;
}

TEST (FFTBlockAnalyser, DelayIsRecomputedFromTheDisplayLatency)
{
    // Each step: the delay is the display latency minus half the frame now selected, clamped
    // to 0..0.3 s, however many changes came before.
    CFFTBlock2ChannelAnalyser analyser;
    analyser.setSampleRate (48000);
    analyser.setFFTSize (4); // 8192

    EXPECT_NEAR (analyser.setDisplayLatency (0.1), 0.1 - 8192 / 96000.0, 1e-12);
    EXPECT_NEAR (analyser.getLatency(), 8192 / 96000.0, 1e-12);

    analyser.setWindowType (0);
    EXPECT_NEAR (analyser.getDelay(), 0.1 - 8192 / 96000.0, 1e-12);

    analyser.setFFTSize (3); // 4096
    EXPECT_NEAR (analyser.getDelay(), 0.1 - 4096 / 96000.0, 1e-12);

    analyser.reset();
    EXPECT_NEAR (analyser.getDelay(), 0.1 - 4096 / 96000.0, 1e-12);

    analyser.setSampleRate (96000); // 8192 at 96 kHz
    EXPECT_NEAR (analyser.getDelay(), 0.1 - 8192 / 192000.0, 1e-12);

    analyser.setFixedFFTSize (5); // 16384
    EXPECT_NEAR (analyser.getDelay(), 0.1 - 16384 / 192000.0, 1e-12);
    EXPECT_EQ (analyser.setDisplayLatency (0.05), 0.0);

    EXPECT_EQ (analyser.setDisplayLatency (0.5), 0.3);
}

TEST (FFTBlockAnalyser, BinCentredSineReadsPointNineFiveOnBothChannels)
{
    struct Case
    {
        int rate;
        bool fixed;
        int index;
        int n;
        int window;
    };
    const Case cases[] = {
        { 48000, false, 3, 4096, kWindowHann },
        { 48000, false, 3, 4096, kWindowHamming },
        { 44100, false, 2, 2048, kWindowBlackman },
        { 96000, false, 4, 16384, kWindowTriangular },
        // A fixed frame longer than 0.4 s of input must still be whole.
        { 32000, true, 5, 16384, kWindowBlackman },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.rate << " Hz, N " << c.n << ", window " << c.window);
        CFFTBlock2ChannelAnalyser analyser;
        RecordingClient client;
        analyser.addClient (&client);
        analyser.setSampleRate (c.rate);
        c.fixed ? analyser.setFixedFFTSize (c.index) : analyser.setFFTSize (c.index);
        analyser.setWindowType (c.window);
        analyser.setEnabled (true);

        // Fed before the worker runs: its first transform sees a frame of pure sine.
        const int bin = 200;
        SineFeeder sine;
        sine.cyclesPerFrame = (double) bin / c.n;
        sine.feed (analyser, c.n + 3000);
        analyser.startWorker();

        ASSERT_TRUE (client.waitUntil ([] (auto& cl) { return cl.blocks == 1; }));
        std::lock_guard l (client.m);
        const auto& s = client.spectrum;
        ASSERT_EQ (s.getNumRows(), 2);
        ASSERT_EQ (s.getNumColumns(), c.n / 2 + 1);
        EXPECT_EQ (s.getSampleRate(), c.rate);

        std::vector<double> w ((size_t) c.n);
        EXPECT_DOUBLE_EQ (s.getNoiseBandwidthFactor(), fillFFTWindow (c.window, w.data(), c.n));
        EXPECT_NEAR (magnitude (s[0][bin]), 0.95, 1e-9);
        EXPECT_NEAR (magnitude (s[1][bin]), 0.475, 1e-9);
        EXPECT_NEAR (magnitude (s[0][bin + 20]), 0.0, 1e-3);
        EXPECT_EQ (analyser.getFrameSize(), c.n);
    }
}

TEST (FFTBlockAnalyser, WorkerWakesOnceMoreThanOnePeriodHasArrived)
{
    // 256 frames at 32768 Hz are 1/128 s and a period of 1/16 s is 8 chunks, all exact in
    // binary, so "more than one period" is tested right at its edge.
    CFFTBlock2ChannelAnalyser analyser;
    RecordingClient client;
    analyser.addClient (&client);
    analyser.setSampleRate (32768);
    analyser.setFFTSize (4); // 4096: longer than the input fed after the reset below
    analyser.setUpdateRate (16.0);
    analyser.setEnabled (true);
    analyser.startWorker();

    SineFeeder sine;
    sine.cyclesPerFrame = 10.0 / 256;
    sine.feed (analyser, 8 * 256);
    std::this_thread::sleep_for (100ms);
    EXPECT_EQ (client.blockCount(), 0);

    sine.feed (analyser, 256);
    ASSERT_TRUE (client.waitUntil ([] (auto& cl) { return cl.blocks == 1; }));
    EXPECT_EQ (client.lastSeconds, 9 * 256 / 32768.0);

    // The next period is counted from that transform: 9 + 8 chunks are not enough.
    sine.feed (analyser, 8 * 256);
    std::this_thread::sleep_for (100ms);
    EXPECT_EQ (client.blockCount(), 1);

    sine.feed (analyser, 256);
    ASSERT_TRUE (client.waitUntil ([] (auto& cl) { return cl.blocks == 2; }));
    EXPECT_EQ (client.lastSeconds, 9 * 256 / 32768.0);

    // A reset empties the input and restarts the time counting: the next frame is silence.
    analyser.reset();
    sine.amplitude = 0.0;
    sine.feed (analyser, 9 * 256);
    ASSERT_TRUE (client.waitUntil ([] (auto& cl) { return cl.blocks == 3; }));
    std::lock_guard l (client.m);
    EXPECT_EQ (client.lastSeconds, 9 * 256 / 32768.0);
    for (int k = 0; k < client.spectrum.getNumColumns(); ++k)
        ASSERT_EQ (magnitude (client.spectrum[0][k]), 0.0) << k;
}

TEST (FFTBlockAnalyser, WakeUpsWhileTheWorkerIsBusyCollapseIntoOne)
{
    CFFTBlock2ChannelAnalyser analyser;
    RecordingClient client;
    analyser.addClient (&client);
    analyser.setSampleRate (32768);
    analyser.setFFTSize (0);
    analyser.setUpdateRate (16.0);
    analyser.setEnabled (true);
    analyser.startWorker();

    client.hold();
    SineFeeder sine;
    sine.cyclesPerFrame = 0.01;
    sine.feed (analyser, 9 * 256);
    ASSERT_TRUE (client.waitUntil ([] (auto& cl) { return cl.inCall; }));

    // Five periods' worth, every chunk of which wakes the worker while it is held.
    sine.feed (analyser, 40 * 256);
    client.release();

    ASSERT_TRUE (client.waitUntil ([] (auto& cl) { return cl.blocks == 2; }));
    std::this_thread::sleep_for (150ms);
    EXPECT_EQ (client.blockCount(), 2);
    EXPECT_EQ (analyser.getTransformCount(), 2); // counted after the clients return, long since

    // A reset that comes while a frame is being transformed restarts the time counting; the
    // finishing transform must not move it back to where it was.
    client.hold();
    sine.feed (analyser, 9 * 256);
    ASSERT_TRUE (client.waitUntil ([] (auto& cl) { return cl.blocks == 3 && cl.inCall; }));
    analyser.reset();
    client.release();
    sine.feed (analyser, 9 * 256);
    EXPECT_TRUE (client.waitUntil ([] (auto& cl) { return cl.blocks == 4; }));
}

TEST (FFTBlockAnalyser, DisabledWorkerDiscardsResultsInsteadOfTransforming)
{
    CFFTBlock2ChannelAnalyser analyser;
    RecordingClient client;
    analyser.addClient (&client);
    analyser.setSampleRate (32768);
    analyser.setUpdateRate (16.0);
    analyser.startWorker();

    SineFeeder sine;
    sine.cyclesPerFrame = 0.01;
    sine.feed (analyser, 9 * 256);
    ASSERT_TRUE (client.waitUntil ([] (auto& cl) { return cl.resets >= 1; }));

    // Woken at the update rate, not by every chunk: 2 s of input are at most 32 periods.
    sine.feed (analyser, 256 * 256);
    std::this_thread::sleep_for (100ms);
    std::lock_guard l (client.m);
    EXPECT_LE (client.resets, 33);
    EXPECT_EQ (client.blocks, 0);
    EXPECT_EQ (analyser.getTransformCount(), 0);
}

TEST (FFTBlockAnalyser, RestingTransformsNothingAndARequestTakesTheNewestFrame)
{
    // 4096 frames at 32768 Hz; a period of 1/16 s is 8 chunks.
    CFFTBlock2ChannelAnalyser analyser;
    RecordingClient client;
    analyser.addClient (&client);
    analyser.setSampleRate (32768);
    analyser.setFFTSize (4);
    analyser.setUpdateRate (16.0);
    analyser.setEnabled (true);
    analyser.setResting (true);
    analyser.startWorker();

    // Twelve periods of one tone, then two frames of another: nothing is transformed, but the
    // input flows on (fewer chunks than the ring holds, so none can be lost).
    SineFeeder sine;
    sine.cyclesPerFrame = 200.0 / 4096;
    sine.feed (analyser, 96 * 256);
    sine.cyclesPerFrame = 300.0 / 4096;
    sine.feed (analyser, 32 * 256);
    std::this_thread::sleep_for (100ms);
    EXPECT_EQ (client.blockCount(), 0);
    EXPECT_EQ (analyser.getDroppedChunkCount(), 0);

    const int ticket = analyser.requestTransformNow();
    ASSERT_TRUE (client.waitUntil ([] (auto& cl) { return cl.blocks == 1; }));
    ASSERT_TRUE (enginetest::waitFor ([&] { return analyser.getServedTransformRequests() >= ticket; }));
    {
        std::lock_guard l (client.m);
        EXPECT_EQ (client.lastSeconds, 128 * 256 / 32768.0);
        EXPECT_NEAR (magnitude (client.spectrum[0][300]), 0.95, 1e-9) << "the newest frame, all of it the second tone";
        EXPECT_NEAR (magnitude (client.spectrum[0][200]), 0.0, 1e-3);
    }

    // A request with no input since the last transform is served by the spectrum already given.
    const int again = analyser.requestTransformNow();
    ASSERT_TRUE (enginetest::waitFor ([&] { return analyser.getServedTransformRequests() >= again; }));
    EXPECT_EQ (client.blockCount(), 1);

    // Awake again, the transforms follow the update rate, counted from the last one.
    analyser.setResting (false);
    sine.feed (analyser, 8 * 256);
    std::this_thread::sleep_for (100ms);
    EXPECT_EQ (client.blockCount(), 1);
    sine.feed (analyser, 256);
    ASSERT_TRUE (client.waitUntil ([] (auto& cl) { return cl.blocks == 2; }));

    // Disabled, a request makes the clients discard their results, and is served all the same.
    analyser.setEnabled (false);
    const int disabled = analyser.requestTransformNow();
    ASSERT_TRUE (enginetest::waitFor ([&] { return analyser.getServedTransformRequests() >= disabled; }));
    EXPECT_TRUE (client.waitUntil ([] (auto& cl) { return cl.resets >= 1; }));
    EXPECT_EQ (client.blockCount(), 2);
}

TEST (FFTBlockAnalyserThreads, EveryDueTransformRunsWithoutLostWakeUps)
{
    // Every chunk makes a transform due and the feed wakes the worker only when it has announced
    // its sleep. One chunk at a time, each waited for: a wake-up lost between the worker's last
    // look and its sleep leaves the transform undone for good. Pauses of 0 to 40 us put the
    // chunk before, during and after the worker's way to sleep, on which it lingers 20 us.
    struct LingeringAnalyser : CFFTBlock2ChannelAnalyser
    {
        ~LingeringAnalyser() override { stopWorker(); }
        void workerIdle() override
        {
            for (const auto end = std::chrono::steady_clock::now() + 20us; std::chrono::steady_clock::now() < end;) {}
        }
    } analyser;
    RecordingClient client;
    analyser.addClient (&client);
    analyser.setSampleRate (32768);
    analyser.setFixedFFTSize (0); // 512
    analyser.setUpdateRate (1024.0);
    analyser.setEnabled (true);
    analyser.startWorker();

    SineFeeder sine;
    sine.cyclesPerFrame = 0.01;
    const int rounds = 2000;
    for (int i = 0; i < rounds; ++i)
    {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (client.blockCount() < i && std::chrono::steady_clock::now() < end) {}
        ASSERT_EQ (client.blockCount(), i) << "transform " << i - 1 << " left undone";
        for (const auto feedAt = std::chrono::steady_clock::now() + std::chrono::nanoseconds ((i * 7919) % 40000);
             std::chrono::steady_clock::now() < feedAt;) {}
        sine.feed (analyser, 64); // 1/512 s, two periods
    }
    ASSERT_TRUE (client.waitUntil ([] (auto& cl) { return cl.blocks == rounds; }));
    EXPECT_EQ (analyser.getDroppedChunkCount(), 0);
    EXPECT_LE (analyser.getFeedWakeCount(), rounds);
    EXPECT_GT (analyser.getFeedWakeCount(), 0);
}
