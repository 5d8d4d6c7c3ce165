/*
 * Exercises the command-line host tool as a separate process through runHostTool, checking its
 * exit code and printed text, and for renders the WAV files and state it writes. Exit code 0 means
 * success, 1 a failure while running, and 2 wrong usage. Rendered output is compared frame by
 * frame against the input shifted by one frame with countMismatches, starting at toolSettledFrom.
 * The parameterised suite runs once per plug-in format through KORVIDAN_FOR_BOTH_FORMATS, while
 * the plain tests pick a format themselves.
 */
#include "plugin/HostToolRunner.h"
#include "plugin/PluginFixture.h"

#include <cmath>

namespace korvix::test
{
namespace
{
// Comparisons start at this frame, so the output's opening frames are never counted as mismatches.
constexpr int toolSettledFrom = 1024;

// Counts frames in [from, to) where the output differs by more than 1e-6 from the input shifted
// later by delay frames. For example, with delay 1, output frame 1024 is checked against input
// frame 1023.
int countMismatches (const juce::AudioBuffer<float>& output, int outChannel, const juce::AudioBuffer<float>& input,
                     int inChannel, int delay, int from, int to)
{
    int mismatches = 0;
    for (int i = from; i < to; ++i)
    {
        const int source = i - delay;
        // A source frame before the input's start or past its end expects silence. This covers the
        // tail frames that --extra appends beyond the input.
        const float expected = source >= 0 && source < input.getNumSamples() ? input.getSample (inChannel, source) : 0.0f;
        if (std::abs (output.getSample (outChannel, i) - expected) > 1.0e-6f)
            ++mismatches;
    }
    return mismatches;
}

juce::String path (const juce::File& file)
{
    return file.getFullPathName();
}
} // namespace

// Every command and option must appear somewhere in the help text; a failure names the word that
// is missing.
TEST (HostTool, HelpNamesEveryCommandAndOption)
{
    const auto result = runHostTool ({ "--help" });
    EXPECT_EQ (result.exitCode, 0);
    for (const char* word : { "info", "render", "editor", "--rate", "--block", "--offline", "--realtime", "--paced",
                              "--param", "--param-at", "--state-in", "--state-out", "--position", "--playing",
                              "--tempo", "--out-channels", "--extra", "--wait", "--timeout" })
        EXPECT_TRUE (result.output.contains (word)) << word;
}

TEST (HostTool, WrongUsageExitsWithTwo)
{
    const auto plugin = path (pluginFile (PluginFormat::vst2));
    // The cases are: no arguments, an unknown command, info without a plug-in, an option info does
    // not take, an unknown option, a zero rate, render without an output, a non-numeric block,
    // conflicting modes, --param-at without a time prefix (compare "0.25:Bypass=On" below), and
    // editor without a picture path.
    const juce::StringArray cases[] = {
        {},
        { "frobnicate" },
        { "info" },
        { "info", plugin, "--paced" },
        { "info", plugin, "--colour=blue" },
        { "info", plugin, "--rate", "0" },
        { "render", plugin, "in.wav" },
        { "render", plugin, "in.wav", "out.wav", "--block", "many" },
        { "render", plugin, "in.wav", "out.wav", "--offline", "--realtime" },
        { "render", plugin, "in.wav", "out.wav", "--param-at", "Bypass=1" },
        { "editor", plugin },
    };
    for (const auto& arguments : cases)
    {
        const auto result = runHostTool (arguments);
        // A failure message shows the arguments and the tool's own output.
        EXPECT_EQ (result.exitCode, 2) << arguments.joinIntoString (" ") << "\n"
                                       << result.output;
    }
}

// A plug-in path that does not exist is a run-time failure (exit 1), not a usage error (exit 2).
TEST (HostTool, MissingPluginFails)
{
    const auto result = runHostTool ({ "info", "/nonexistent/Nothing.vst3" });
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.output.contains ("no such file")) << result.output;
}

using HostToolFormats = PluginTest;
KORVIDAN_FOR_BOTH_FORMATS (HostToolFormats);

TEST_P (HostToolFormats, InfoDescribesThePlugin)
{
    // The expected lines fix the column layout of info's output: the name, the bus layouts it
    // accepts or refuses, a latency of 1 sample at 48000 Hz, and an infinite tail.
    const auto result = runHostTool ({ "info", path (pluginFile (GetParam())) });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    for (const char* line : { "Name:         ZARVO Korvidan", "Manufacturer: Halvoria", "MIDI input:   no",
                              "mono -> mono:     accepted", "mono -> stereo:   accepted", "stereo -> mono:   refused",
                              "stereo -> stereo: accepted", "Latency:      1 samples at 48000 Hz",
                              "Tail:         infinite" })
        EXPECT_TRUE (result.output.contains (line)) << line << "\n"
                                                    << result.output;
}

TEST_P (HostToolFormats, RenderPassesAudioThroughAndCarriesState)
{
    const ScratchFolder scratch;
    const auto plugin = path (pluginFile (GetParam()));
    const auto stereoIn = scratch.folder.getChildFile ("stereo.wav");
    const auto monoIn = scratch.folder.getChildFile ("mono.wav");
    const auto state = scratch.folder.getChildFile ("state.bin");
    const auto input = noise (2, 22050);
    ASSERT_TRUE (writeWav (stereoIn, input, 44100.0));
    ASSERT_TRUE (writeWav (monoIn, noise (1, 22050, 7), 44100.0));

    // Stereo, real time, with 10 ms of tail and the state saved afterwards.
    const auto out = scratch.folder.getChildFile ("out.wav");
    // A 10 ms tail at 44.1 kHz adds 0.01 * 44100 = 441 frames, which gives the length checked
    // below.
    auto result = runHostTool ({ "render", plugin, path (stereoIn), path (out), "--extra", "0.01", "--state-out", path (state) });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    double rate = 0.0;
    const auto output = readWav (out, &rate);
    EXPECT_EQ (rate, 44100.0);
    ASSERT_EQ (output.getNumChannels(), 2);
    ASSERT_EQ (output.getNumSamples(), 22050 + 441);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (countMismatches (output, ch, input, ch, 1, toolSettledFrom, output.getNumSamples()), 0) << "channel " << ch;

    juce::MemoryBlock saved;
    ASSERT_TRUE (state.loadFileAsData (saved));
    // The saved state must hold the "VC2!" chunk marker somewhere in it.
    EXPECT_GE (findBytes (saved, "VC2!", 4), 0);

    // Mono to stereo, offline, paced, odd blocks, a pre-roll transport and the state loaded.
    const auto out2 = scratch.folder.getChildFile ("out2.wav");
    // The mono file was written at 44100 Hz, but --rate 48000 labels the output 48000 Hz. The
    // samples are still compared one to one with the mono file below, so the rate is not expected
    // to resample.
    result = runHostTool ({ "render", plugin, path (monoIn), path (out2), "--out-channels", "2", "--offline", "--paced",
                            "--block", "100", "--rate", "48000", "--state-in", path (state), "--position", "-48000",
                            "--playing", "--tempo", "120" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto output2 = readWav (out2, &rate);
    EXPECT_EQ (rate, 48000.0);
    ASSERT_EQ (output2.getNumChannels(), 2);
    const auto monoInput = readWav (monoIn);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (countMismatches (output2, ch, monoInput, 0, 1, toolSettledFrom, output2.getNumSamples()), 0) << "channel " << ch;
}

TEST_P (HostToolFormats, UnknownParameterFails)
{
    const ScratchFolder scratch;
    const auto in = scratch.folder.getChildFile ("in.wav");
    ASSERT_TRUE (writeWav (in, noise (2, 4800), 48000.0));
    // An unknown name given to --param makes the run fail with exit 1, and the message quotes that
    // name.
    const auto result = runHostTool ({ "render", path (pluginFile (GetParam())), path (in),
                                       path (scratch.folder.getChildFile ("out.wav")), "--param", "No Such Thing=0.5" });
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.output.contains ("no parameter named \"No Such Thing\"")) << result.output;
}

// The VST3 wrapper's own "Bypass" parameter passes the input through without the latency, so
// a change in the middle of a render shows on which frame it landed.
TEST (HostTool, TimedParameterChangeLandsOnItsFrame)
{
    const ScratchFolder scratch;
    const auto in = scratch.folder.getChildFile ("in.wav");
    const auto out = scratch.folder.getChildFile ("out.wav");
    const auto input = noise (2, 22050);
    ASSERT_TRUE (writeWav (in, input, 44100.0));

    // Bypass starts off, and the timed change switches it on at 0.25 s into the render.
    const auto result = runHostTool ({ "render", path (pluginFile (PluginFormat::vst3)), path (in), path (out), "--param",
                                       "Bypass=0", "--param-at", "0.25:Bypass=On" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto output = readWav (out);
    ASSERT_EQ (output.getNumSamples(), 22050);

    const int change = 11025; // 0.25 s at 44.1 kHz, inside the 22nd block of 512
    for (int ch = 0; ch < 2; ++ch)
    {
        // Before the change the output lags the input by one frame; from frame 11025 on it equals
        // the input exactly. The switch therefore lands on that exact frame rather than at the
        // start of its block at 10752.
        EXPECT_EQ (countMismatches (output, ch, input, ch, 1, toolSettledFrom, change), 0) << "before, channel " << ch;
        EXPECT_EQ (countMismatches (output, ch, input, ch, 0, change, output.getNumSamples()), 0) << "after, channel " << ch;
    }
}
} // namespace korvix::test
