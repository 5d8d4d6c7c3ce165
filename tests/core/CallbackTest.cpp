#include <gtest/gtest.h>

#include "common/Layouts.h"
#include "core/KorvidanAudioProcessor.h"

#include <cmath>
#include <vector>

namespace
{
using Position = juce::AudioPlayHead::PositionInfo;

// Runs the model over a signal in blocks of the given size and returns both output channels.
struct Run
{
    std::vector<float> left, right;
};

Run render (korvix::Korvidan& model, const std::vector<float>& inL, const std::vector<float>& inR, int numInputs,
            int block, const Position& position = {})
{
    Run out { std::vector<float> (inL.size()), std::vector<float> (inL.size()) };
    std::vector<float> bufL (16384 * 2), bufR (16384 * 2);
    for (size_t pos = 0; pos < inL.size(); pos += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, inL.size() - pos);
        std::copy_n (inL.data() + pos, n, bufL.data());
        std::copy_n (inR.data() + pos, n, bufR.data());
        float* io[] = { bufL.data(), bufR.data() };
        model.processBlock (io, 2, io, numInputs, position, n);
        std::copy_n (bufL.data(), n, out.left.data() + pos);
        std::copy_n (bufR.data(), n, out.right.data() + pos);
    }
    return out;
}

std::vector<float> noise (size_t n, int seed)
{
    juce::Random r (seed);
    std::vector<float> v (n);
    for (auto& x : v)
        x = r.nextFloat() * 2.0f - 1.0f;
    return v;
}
} // namespace

TEST (Callback, OutputIsTheInputDelayedByTheReportedLatencyOnceTheGainHasSettled)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        KorvidanAudioProcessor p;
        p.prepareToPlay (rate, 512);
        const int latency = p.getLatencySamples();
        ASSERT_EQ (latency, 1);

        // The gain fades in from silence over 12 ms when the first block runs.
        const size_t settle = 2048, total = 12000;
        auto left = noise (total, 1), right = noise (total, 2);
        std::vector<float> impulse (total, 0.0f);
        impulse[6000] = 1.0f;
        left[6000] = right[6000] = 0.0f;
        for (size_t i = 6000; i < 6100; ++i)
            left[i] = right[i] = impulse[i]; // a lone impulse between noise

        const auto out = render (p.getModel(), left, right, 2, 333);
        EXPECT_EQ (out.left[6000 + (size_t) latency], 1.0f);
        for (size_t i = settle; i < total; ++i)
        {
            ASSERT_EQ (out.left[i], left[i - (size_t) latency]) << i;
            ASSERT_EQ (out.right[i], right[i - (size_t) latency]) << i;
        }
        // The first frames rise from silence.
        EXPECT_EQ (out.left[0], 0.0f);
        EXPECT_LT (std::abs (out.left[10]), std::abs (left[9]) * 0.05f + 1e-6f);
    }
}

TEST (Callback, MonoInputReachesBothOutputs)
{
    KorvidanAudioProcessor p;
    ASSERT_TRUE (p.setBusesLayout (korvix::test::monoToStereo()));
    p.prepareToPlay (48000.0, 256);

    const auto mono = noise (4000, 3);
    const auto out = render (p.getModel(), mono, std::vector<float> (4000, 0.0f), 1, 256);
    for (size_t i = 1000; i < 4000; ++i)
    {
        ASSERT_EQ (out.left[i], mono[i - 1]) << i;
        ASSERT_EQ (out.right[i], mono[i - 1]) << i;
    }
}

TEST (Callback, OfflineRenderingIsOnlyTheLatencyDelay)
{
    KorvidanAudioProcessor p;
    p.setNonRealtime (true);
    p.prepareToPlay (44100.0, 1024);
    const auto left = noise (5000, 4), right = noise (5000, 5);
    const auto out = render (p.getModel(), left, right, 2, 1024);
    EXPECT_EQ (out.left[0], 0.0f);
    for (size_t i = 1; i < 5000; ++i) // no fade-in: the gains do not run offline
    {
        ASSERT_EQ (out.left[i], left[i - 1]) << i;
        ASSERT_EQ (out.right[i], right[i - 1]) << i;
    }
}

TEST (Callback, SyncCaptureWritesATriangleOfNoiseOnlyWhileStopped)
{
    for (int block : { 64, 32 })
    {
        KorvidanAudioProcessor p;
        p.prepareToPlay (48000.0, block);
        auto& model = p.getModel();
        const std::vector<float> silence ((size_t) block, 0.0f);

        Position playing;
        playing.setIsPlaying (true);
        model.requestSyncCapture();
        auto out = render (model, silence, silence, 2, block, playing);
        for (float x : out.left)
            ASSERT_EQ (x, 0.0f); // playing: the request is only cleared
        EXPECT_FALSE (model.requestSyncCapture());

        out = render (model, silence, silence, 2, block); // stopped: the burst
        const int m = std::min (block, 48), half = m / 2;
        int nonZero = 0;
        for (int i = 0; i < block; ++i)
        {
            const float envelope = i < half ? (float) i / (float) half : i < 2 * half ? 1.0f - (float) (i - half) / (float) half : 0.0f;
            for (float x : { out.left[(size_t) i], out.right[(size_t) i] })
            {
                ASSERT_LE (std::abs (x), 1.0e-4f * envelope + 1e-9f) << block << " " << i;
                nonZero += x != 0.0f ? 1 : 0;
            }
        }
        EXPECT_GT (nonZero, m); // both channels carry noise
        EXPECT_EQ (out.left[0], 0.0f);

        out = render (model, silence, silence, 2, block); // once only
        for (float x : out.left)
            ASSERT_EQ (x, 0.0f);
    }
}
