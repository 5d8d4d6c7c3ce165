/*
 * Tests the plug-in's processing callback with exact, bit-for-bit comparisons. Each output frame
 * must equal a formula of the left and right input frames one latency earlier. The tests set
 * parameters through their value texts ("text:" prefix) before rendering: stereo mode, in-place
 * routing, a stream fader, and the A/B switch. They also cover offline rendering, which skips the
 * gain ramp, a switch to offline between renders, and a latency read from a settings file and
 * scaled by the sample rate. Comparisons usually start after the fade-in, at callbackSettledFrom
 * or another named frame.
 */
#include "plugin/PluginFixture.h"

#include <cmath>

namespace korvix::test
{
namespace
{
// The stream gains fade in from silence over their first 12 ms: compare after that.
constexpr int callbackSettledFrom = 2048;

// Noise with a lone impulse of 1.0 at frame 6000, silence around it.
juce::AudioBuffer<float> impulseInNoise (int channels, int frames)
{
    // Seed 3 makes the noise the same on every run. Frames 5900 to 6099 are cleared, leaving only
    // the impulse at 6000.
    auto buffer = noise (channels, frames, 3);
    for (int ch = 0; ch < channels; ++ch)
    {
        buffer.clear (ch, 5900, 200);
        buffer.setSample (ch, 6000, 1.0f);
    }
    return buffer;
}

// Counts output frames that differ in any bit from the expected function of the input delayed by
// the latency.
template <typename Expected>
int mismatches (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int channel, int latency,
                int from, Expected expected)
{
    // The comparison uses !=, so any difference in any bit counts. The left value comes from
    // channel 0 and the right from the last channel, so a mono input gives the same value for
    // both.
    int count = 0;
    for (int i = from; i < out.getNumSamples(); ++i)
    {
        const int j = i - latency;
        // The caller must pass from >= latency, so that j never goes below zero.
        const float l = in.getSample (0, j), r = in.getSample (in.getNumChannels() - 1, j);
        if (out.getSample (channel, i) != expected (l, r))
            ++count;
    }
    return count;
}
} // namespace

using PluginCallback = PluginTest;
KORVIDAN_FOR_BOTH_FORMATS (PluginCallback);

TEST_P (PluginCallback, ImpulseIsDelayedByTheReportedLatencyAndBitIdentical)
{
    for (int ins : { 2, 1 })
    {
        auto plugin = loadPrepared (ins, 2);
        ASSERT_NE (plugin, nullptr);
        const int latency = plugin->getInstance().getLatencySamples();
        // With default settings the reported latency is one frame.
        EXPECT_EQ (latency, 1);

        const auto input = impulseInNoise (ins, 24000);
        const auto output = plugin->processAll (input, 512);
        // The impulse must come out at exactly 1.0, one latency later.
        EXPECT_EQ (output.getSample (0, 6000 + latency), 1.0f);
        for (int ch = 0; ch < 2; ++ch) // a mono input reaches both outputs
            EXPECT_EQ (mismatches (input, output, ch, latency, callbackSettledFrom,
                                   [ch] (float l, float r) { return ch == 0 ? l : r; }),
                       0)
                << ins << " inputs, output " << ch;
    }
}

TEST_P (PluginCallback, EachStereoModeGivesItsFormulaOnBothChannels)
{
    using Formula = float (*) (float, float);
    struct Case
    {
        const char* mode;
        const char* inPlace;
        Formula left, right;
    };
    // Mono is the average of the two channels and Sides is half their difference. With in-place
    // on, the selected side stays on its own channel and the other channel is silent.
    const Case cases[] = {
        { "Mono", "Off", [] (float l, float r) { return (l + r) * 0.5f; }, [] (float l, float r) { return (l + r) * 0.5f; } },
        { "L", "Off", [] (float l, float) { return l; }, [] (float l, float) { return l; } },
        { "R", "Off", [] (float, float r) { return r; }, [] (float, float r) { return r; } },
        { "Sides", "Off", [] (float l, float r) { return (l - r) * 0.5f; }, [] (float l, float r) { return (l - r) * 0.5f; } },
        { "L", "On", [] (float l, float) { return l; }, [] (float, float) { return 0.0f; } },
        { "R", "On", [] (float, float) { return 0.0f; }, [] (float, float r) { return r; } },
    };
    const auto input = noise (2, 12000, 4);
    for (const auto& c : cases)
    {
        auto plugin = loadPrepared (2, 2);
        ASSERT_NE (plugin, nullptr);
        juce::String error;
        // The "text:" prefix makes the value be looked up by its display text.
        ASSERT_TRUE (plugin->setParameter ("Stereo Mode", juce::String ("text:") + c.mode, error)) << error;
        ASSERT_TRUE (plugin->setParameter ("Stereo In Place", juce::String ("text:") + c.inPlace, error)) << error;

        const auto output = plugin->processAll (input, 512);
        const int latency = plugin->getInstance().getLatencySamples();
        EXPECT_EQ (mismatches (input, output, 0, latency, callbackSettledFrom, c.left), 0) << c.mode << " " << c.inPlace;
        EXPECT_EQ (mismatches (input, output, 1, latency, callbackSettledFrom, c.right), 0) << c.mode << " " << c.inPlace;
    }
}

TEST_P (PluginCallback, AStreamFaderAtPlusSixDecibelsAfterItsRamp)
{
    auto plugin = loadPrepared (2, 2);
    ASSERT_NE (plugin, nullptr);
    juce::String error;
    ASSERT_TRUE (plugin->setParameter ("A Stream Fader", "text:+6.0 dB", error)) << error;

    const auto input = noise (2, 12000, 5);
    const auto output = plugin->processAll (input, 256);
    const int latency = plugin->getInstance().getLatencySamples();
    // +6 dB is 10^(6/20) = 10^0.3, about 1.9953. The expected output is the input multiplied by
    // that same float.
    const auto gain = (float) std::pow (10.0, 0.3);
    EXPECT_NEAR (gain, 1.9953f, 1e-4f);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (mismatches (input, output, ch, latency, 577, // 576 ramp frames at 48 kHz, then the target
                               [ch, gain] (float l, float r) { return (ch == 0 ? l : r) * gain; }),
                   0)
            << ch;
}

TEST_P (PluginCallback, OfflineRenderingIsTheInputDelayedByTheLatency)
{
    for (int ins : { 2, 1 })
    {
        // The last argument prepares the plug-in for offline rendering, here at 44.1 kHz with
        // blocks of 1000.
        auto plugin = loadPrepared (ins, 2, 44100.0, 1000, true);
        ASSERT_NE (plugin, nullptr);
        const int latency = plugin->getInstance().getLatencySamples();
        const auto input = impulseInNoise (ins, 20000);
        const auto output = plugin->processAll (input, 1000);
        for (int ch = 0; ch < 2; ++ch)
        {
            // Before the delayed input arrives, the output is exact zeros.
            for (int i = 0; i < latency; ++i)
                ASSERT_EQ (output.getSample (ch, i), 0.0f);
            // From the first frame on: offline, nothing but the delay runs (no gain ramp).
            EXPECT_EQ (mismatches (input, output, ch, latency, latency,
                                   [ch] (float l, float r) { return ch == 0 ? l : r; }),
                       0)
                << ins << " " << ch;
        }
    }
}

TEST_P (PluginCallback, RenderTurningOfflineBetweenBlocksPassesTheInputFromTheNextBlockOn)
{
    // B selected without a reference: in real time the output is B's silence.
    auto plugin = loadPrepared (2, 2, 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    juce::String error;
    ASSERT_TRUE (plugin->setParameter ("AB Switch", "text:B", error)) << error;
    const int latency = plugin->getInstance().getLatencySamples();

    // 512 * 12 = 6144 frames, so each half ends on a block boundary.
    const int switchAt = 512 * 12;
    const auto input = noise (2, switchAt * 2, 6);
    juce::AudioBuffer<float> first (2, switchAt), second (2, switchAt);
    for (int ch = 0; ch < 2; ++ch)
    {
        first.copyFrom (ch, 0, input, ch, 0, switchAt);
        second.copyFrom (ch, 0, input, ch, switchAt, switchAt);
    }

    juce::AudioBuffer<float> output (2, switchAt * 2);
    const auto realtime = plugin->processAll (first, 512);
    // The last real-time block is silent, because B has no reference.
    EXPECT_EQ (realtime.getMagnitude (switchAt - 512, 512), 0.0f);

    // Offline mode is switched on between the two renders, without preparing the plug-in again.
    plugin->setOffline (true);
    const auto offline = plugin->processAll (second, 512);
    for (int ch = 0; ch < 2; ++ch)
    {
        output.copyFrom (ch, 0, realtime, ch, 0, switchAt);
        output.copyFrom (ch, switchAt, offline, ch, 0, switchAt);
        // Comparison starts at switchAt + latency, the first output frame whose delayed source
        // lies in the second half of the input.
        EXPECT_EQ (mismatches (input, output, ch, latency, switchAt + latency,
                               [ch] (float l, float r) { return ch == 0 ? l : r; }),
                   0)
            << "output " << ch;
    }
}

TEST_P (PluginCallback, GraphicsLatencyInTheSettingsFileIsOneTenthOfTheRate)
{
    // Writes a settings file with Graphics Latency set to "1" for the length of this test; the
    // destructor deletes it.
    ScopedSettings settings ({ { "Graphics Latency", "1" } });
    struct Case
    {
        double rate;
        int latency;
    };
    // The expected latency is a tenth of the rate: 44100 gives 4410, 96000 gives 9600.
    for (auto c : { Case { 44100.0, 4410 }, Case { 48000.0, 4800 }, Case { 96000.0, 9600 }, Case { 192000.0, 19200 } })
    {
        auto plugin = loadPrepared (2, 2, c.rate, 1024);
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->getInstance().getLatencySamples(), c.latency) << c.rate;

        // The input is long enough for the impulse at 6000 to come out after the latency, followed
        // by 4096 more frames.
        const auto input = impulseInNoise (2, 6000 + c.latency + 4096);
        const auto output = plugin->processAll (input, 1024);
        EXPECT_EQ (output.getSample (0, 6000 + c.latency), 1.0f) << c.rate;
        // At 48 kHz the comparison starts at 4800 + 960 = 5760, which is 20 ms past the latency.
        EXPECT_EQ (mismatches (input, output, 1, c.latency, c.latency + (int) (c.rate * 0.02), // past the 12 ms ramp
                               [] (float, float r) { return r; }),
                   0)
            << c.rate;
    }
}
} // namespace korvix::test
