/*
 * Checks that the hosted plug-in's audio output is its input delayed by exactly the latency the
 * instance reports. Each test loads a prepared plug-in per bus layout, runs a buffer through
 * processAll in fixed blocks, and compares the result. One test tracks a lone impulse per channel
 * with firstFrameAbove. The other compares seeded noise frame by frame from audioSettledFrom on,
 * across block sizes and real-time and offline modes. Both run for each plug-in format.
 */
#include "plugin/PluginFixture.h"

#include <cmath>

namespace korvix::test
{
namespace
{
// The model fades its gain in from silence over its first 12 ms: compare after that.
constexpr int audioSettledFrom = 1024;

// Returns the index of the first frame whose magnitude exceeds threshold, or -1 if none does.
int firstFrameAbove (const juce::AudioBuffer<float>& buffer, int channel, float threshold)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (channel, i)) > threshold)
            return i;
    return -1;
}
} // namespace

using PluginAudio = PluginTest;
KORVIDAN_FOR_BOTH_FORMATS (PluginAudio);

TEST_P (PluginAudio, ImpulseArrivesDelayedByTheReportedLatency)
{
    // The layouts are stereo to stereo, mono to stereo and mono to mono; the test does not try
    // stereo to mono.
    for (const auto& [ins, outs] : { std::pair { 2, 2 }, { 1, 2 }, { 1, 1 } })
    {
        auto plugin = loadPrepared (ins, outs);
        ASSERT_NE (plugin, nullptr);
        const int latency = plugin->getInstance().getLatencySamples();

        juce::AudioBuffer<float> input (ins, 8192);
        input.clear();
        // The right channel gets its impulse later and at half height, so crossed channels would
        // show up.
        input.setSample (0, 3000, 1.0f);
        if (ins == 2)
            input.setSample (1, 5000, 0.5f);

        const auto output = plugin->processAll (input, 512);
        for (int ch = 0; ch < outs; ++ch)
        {
            // Mono input feeds every output.
            const int expected = (ins == 2 && ch == 1 ? 5000 : 3000) + latency;
            EXPECT_EQ (firstFrameAbove (output, ch, 1.0e-4f), expected) << ins << " -> " << outs << ", output " << ch;
            EXPECT_NEAR (output.getSample (ch, expected), ins == 2 && ch == 1 ? 0.5f : 1.0f, 1.0e-6f);
        }
    }
}

TEST_P (PluginAudio, OutputIsTheInputDelayedByTheLatency)
{
    struct Case
    {
        int ins, outs, block;
        bool offline;
    };
    // Odd block sizes, and blocks longer than the model's stream buffers (processed in pieces).
    for (const auto c : { Case { 2, 2, 512, false }, Case { 2, 2, 37, true }, Case { 1, 2, 1000, false },
                          Case { 2, 2, 20000, true } })
    {
        // A block of 20000 frames goes past the model's stream buffers, as the comment above says,
        // so the plug-in has to process it in pieces.
        auto plugin = loadPrepared (c.ins, c.outs, 48000.0, c.block, c.offline);
        ASSERT_NE (plugin, nullptr);
        const int latency = plugin->getInstance().getLatencySamples();
        const auto input = noise (c.ins, 48000);
        const auto output = plugin->processAll (input, c.block);

        for (int ch = 0; ch < c.outs; ++ch)
        {
            // With a mono input, both outputs take input channel 0. In stereo, each output takes
            // its own channel.
            const int source = juce::jmin (ch, c.ins - 1);
            int mismatches = 0;
            // Starting at 1024 keeps i - latency inside the input for small latencies.
            for (int i = audioSettledFrom; i < output.getNumSamples(); ++i)
                if (std::abs (output.getSample (ch, i) - input.getSample (source, i - latency)) > 1.0e-6f)
                    ++mismatches;
            EXPECT_EQ (mismatches, 0) << c.ins << " -> " << c.outs << ", block " << c.block
                                      << (c.offline ? " offline" : " realtime") << ", output " << ch;
        }
    }
}
} // namespace korvix::test
