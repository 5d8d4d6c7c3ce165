// The model's reactions to host parameters, seen from the host: track selection, filter presets
// and loudness matching, with the state blob as the plug-in's own record of its values.

#include "plugin/PluginFixture.h"

#include <ebur128.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>

namespace korvix::test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

void setParameter (host::HostedPlugin& plugin, const juce::String& name, const juce::String& text)
{
    juce::String error;
    ASSERT_TRUE (plugin.setParameter (name, "text:" + text, error)) << error;
}

juce::AudioBuffer<float> sine (double seconds, double dbfs)
{
    juce::AudioBuffer<float> buffer (2, (int) (seconds * rate));
    const double amplitude = std::pow (10.0, dbfs / 20.0);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * i / rate)));
    return buffer;
}

// Integrated loudness of a stereo buffer from the given frame on, by libebur128.
double integratedLoudness (const juce::AudioBuffer<float>& buffer, int from)
{
    auto* state = ebur128_init (2, (unsigned long) rate, EBUR128_MODE_I);
    std::vector<float> interleaved;
    for (int i = from; i < buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            interleaved.push_back (buffer.getSample (ch, i));
    ebur128_add_frames_float (state, interleaved.data(), interleaved.size() / 2);
    double loudness = 0.0;
    ebur128_loudness_global (state, &loudness);
    ebur128_destroy (&state);
    return loudness;
}

// The frames of a stereo buffer from the given frame on, without the gaps of silence a streamed
// reference plays where the disk fell behind (a loaded machine can hold the disk worker for
// longer than a block). A tone is never exactly zero on both channels for 16 frames running.
juce::AudioBuffer<float> withoutGaps (const juce::AudioBuffer<float>& buffer, int from)
{
    constexpr int shortestGap = 16;
    const int total = buffer.getNumSamples();
    const auto silent = [&] (int i) { return buffer.getSample (0, i) == 0.0f && buffer.getSample (1, i) == 0.0f; };
    juce::AudioBuffer<float> kept (2, std::max (1, total - from));
    int count = 0;
    for (int i = from; i < total;)
    {
        int end = i;
        while (end < total && silent (end))
            ++end;
        if (end - i >= shortestGap)
        {
            i = end;
            continue;
        }
        for (end = std::max (end, i + 1); i < end; ++i, ++count)
            for (int ch = 0; ch < 2; ++ch)
                kept.setSample (ch, count, buffer.getSample (ch, i));
    }
    kept.setSize (2, count, true);
    return kept;
}

// Plays the mix until the match has set its gains: four seconds of measurement, or more when the
// reference played gaps meanwhile (the match then measures again).
void renderUntilMatched (host::HostedPlugin& plugin)
{
    renderInRealTime (plugin, sine (4.5, -20.0));
    for (int i = 0; i < 100 && stateValue (plugin, "Track0", "Track Gain") == 0.0 && stateValue (plugin, "Global", "A Stream Fader") == 0.0; ++i)
        renderInRealTime (plugin, sine (0.1, -20.0));
}

// A 20 s reference file: the same 997 Hz sine as the test's stream A, 6 dB lower.
juce::File referenceFile()
{
    const auto file = juce::File ("~").getChildFile ("reference-26dBFS.wav");
    if (! file.existsAsFile())
    {
        const auto signal = sine (20.0, -26.0);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 2, 32, {}, 0));
        EXPECT_TRUE (writer != nullptr && writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples()));
    }
    return file;
}

// Restores a state whose track 0 holds the reference file, and lets it load while the host plays.
void loadReferenceIntoTrack0 (host::HostedPlugin& plugin, const juce::File& reference = referenceFile())
{
    auto document = stateDocument (plugin.getState());
    ASSERT_NE (document, nullptr);
    while (auto* old = document->getChildByName ("SampleManager"))
        document->removeChildElement (old, true);
    auto* sample = document->createNewChildElement ("SampleManager")->createNewChildElement ("Sample");
    sample->setAttribute ("index", 0);
    sample->setAttribute ("path", reference.getFullPathName());

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*document, block);
    plugin.setState (block);

    // A match refuses to start before the reference is ready: listen to B until it plays.
    plugin.getTransport().setPlaying (true);
    setParameter (plugin, "AB Switch", "B");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    for (bool playing = false; ! playing && std::chrono::steady_clock::now() < deadline;)
    {
        const auto heard = renderInRealTime (plugin, sine (0.1, -20.0));
        playing = heard.getMagnitude (0, heard.getNumSamples() / 2, heard.getNumSamples() / 2) > 0.01f; // after the crossfade
    }
    setParameter (plugin, "AB Switch", "A");
    renderInRealTime (plugin, sine (0.2, -20.0));
}

bool isMapped (const char* library)
{
    return juce::File ("/proc/self/maps").loadFileAsString().contains (library);
}
} // namespace

using PluginModel = PluginTest;
KORVIDAN_FOR_BOTH_FORMATS (PluginModel);

TEST_P (PluginModel, ANewSelectedTrackSwitchesToBAndTheSameOneChangesNothing)
{
    auto plugin = loadPrepared (2, 2, rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    const auto silence = sine (0.05, -200.0);

    setParameter (*plugin, "Selected Track", "4");
    renderInRealTime (*plugin, silence);
    EXPECT_EQ (stateValue (*plugin, "Global", "Selected Track"), 3.0);
    EXPECT_EQ (stateValue (*plugin, "Global", "AB Switch"), 1.0);

    setParameter (*plugin, "AB Switch", "A");
    renderInRealTime (*plugin, silence);
    ASSERT_EQ (stateValue (*plugin, "Global", "AB Switch"), 0.0);

    setParameter (*plugin, "Selected Track", "4");
    renderInRealTime (*plugin, silence);
    EXPECT_EQ (stateValue (*plugin, "Global", "AB Switch"), 0.0);
}

TEST_P (PluginModel, AStateSavedOnAWithTrack3SelectedRestoresOnA)
{
    auto first = loadPrepared (2, 2, rate, blockSize);
    ASSERT_NE (first, nullptr);
    const auto silence = sine (0.05, -200.0);
    setParameter (*first, "Selected Track", "4");
    renderInRealTime (*first, silence);
    setParameter (*first, "AB Switch", "A");
    renderInRealTime (*first, silence);
    const auto saved = first->getState();

    auto second = loadPrepared (2, 2, rate, blockSize);
    ASSERT_NE (second, nullptr);
    second->setState (saved);
    renderInRealTime (*second, silence);
    EXPECT_EQ (stateValue (*second, "Global", "Selected Track"), 3.0);
    EXPECT_EQ (stateValue (*second, "Global", "AB Switch"), 0.0) << "the mix, as saved";

    // The same blob again, into the instance that has it already.
    second->setState (saved);
    renderInRealTime (*second, silence);
    EXPECT_EQ (stateValue (*second, "Global", "AB Switch"), 0.0);

    // Selecting another track afterwards still switches to B.
    setParameter (*second, "Selected Track", "2");
    renderInRealTime (*second, silence);
    EXPECT_EQ (stateValue (*second, "Global", "AB Switch"), 1.0);
}

TEST_P (PluginModel, FilterPresetSubPasses40HzAndRemoves1kHz)
{
    auto plugin = loadPrepared (2, 2, rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    setParameter (*plugin, "Filter Preset", "Sub");

    const double seconds = 1.0;
    juce::AudioBuffer<float> low (2, (int) (seconds * rate)), high (2, (int) (seconds * rate));
    for (int i = 0; i < low.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            low.setSample (ch, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 40.0 * i / rate));
            high.setSample (ch, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate));
        }

    const auto lowOut = plugin->processAll (low, blockSize);
    EXPECT_EQ (stateValue (*plugin, "Analysis", "Filter Switch"), 1.0);
    EXPECT_EQ (stateValue (*plugin, "Analysis", "Filter Mode"), 1.0);
    EXPECT_EQ (stateValue (*plugin, "Analysis", "Filter Low Freq"), 10.0);
    EXPECT_EQ (stateValue (*plugin, "Analysis", "Filter High Freq"), 60.0);
    const auto highOut = plugin->processAll (high, blockSize);

    // After the engage fade and the filters' settling, over whole periods of 40 Hz.
    const int from = (int) (0.5 * rate), count = (int) (0.25 * rate);
    const auto level = [&] (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, int ch) {
        return juce::Decibels::gainToDecibels (out.getRMSLevel (ch, from, count) / in.getRMSLevel (ch, from, count));
    };
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_GT (level (lowOut, low, ch), -1.5f) << "40 Hz, channel " << ch;
        EXPECT_LT (level (highOut, high, ch), -40.0f) << "1 kHz, channel " << ch;
    }
}

TEST_P (PluginModel, LoudnessMatchBringsTheReferenceToTheMixsLoudness)
{
    auto plugin = loadPrepared (2, 2, rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    loadReferenceIntoTrack0 (*plugin);

    // Stream A: the same tone 6 dB louder than the reference.
    setParameter (*plugin, "Loudness Match", "On");
    renderUntilMatched (*plugin);
    EXPECT_NEAR (stateValue (*plugin, "Track0", "Track Gain"), 6.0, 1.0e-4);
    EXPECT_EQ (stateValue (*plugin, "Global", "A Stream Fader"), 0.0);

    setParameter (*plugin, "AB Switch", "B");
    const auto heard = withoutGaps (renderInRealTime (*plugin, sine (3.0, -20.0)), (int) (0.5 * rate));
    const double a = integratedLoudness (sine (4.5, -20.0), 0), b = integratedLoudness (heard, 0);
    EXPECT_NEAR (b, a, 0.1) << "A " << a << " LUFS, B " << b << " LUFS";
}

// The absolute modes depend on each stream's own reading, not only on their difference.
TEST_P (PluginModel, LoudnessMatchModesMoveTheirGains)
{
    // The offsets each mode gives for the loudness of A and B as an independent meter reads
    // them; the plug-in measures to 0.1 LU.
    const double a = integratedLoudness (sine (4.0, -20.0), 0), b = integratedLoudness (sine (4.0, -26.0), 0);
    struct Case
    {
        const char* mode;
        const char* reference;
        double fader, trackGain;
    };
    const Case cases[] = {
        { "1", "-14", b - a, 0.0 },               // A to B
        { "2", "-14", std::min (a, b) - a, 0.0 }, // both to the quieter one, here B
        { "3", "-14", -14.0 - a, -14.0 - b },     // both to the target
        { "3", "-30", -24.0 - a, -24.0 - b },     // a target below -24 is taken as -24
    };

    for (const auto& c : cases)
    {
        ScopedSettings settings { { "Loudness Match Mode", c.mode }, { "Loudness Match Reference", c.reference } };
        auto plugin = loadPrepared (2, 2, rate, blockSize);
        ASSERT_NE (plugin, nullptr);
        loadReferenceIntoTrack0 (*plugin);

        setParameter (*plugin, "Loudness Match", "On");
        renderUntilMatched (*plugin);
        EXPECT_NEAR (stateValue (*plugin, "Global", "A Stream Fader"), c.fader, 0.1 + 1.0e-4) << "mode " << c.mode << " " << c.reference;
        EXPECT_NEAR (stateValue (*plugin, "Track0", "Track Gain"), c.trackGain, 0.1 + 1.0e-4) << "mode " << c.mode << " " << c.reference;
    }
}
// FFmpeg and the libraries it depends on take about 20 MB in a host: they come in with the first
// file that needs them, not with the plug-in.
TEST_P (PluginModel, FFmpegIsLoadedWithTheFirstFileThatNeedsIt)
{
    // Once loaded the libraries stay (a decoder may run until the process ends): after an earlier
    // test of this process, or an earlier repeat of this one, opened such a file, only the
    // loading and the playing are left to check.
    const bool loadedEarlier = isMapped ("/libavcodec.so");
    auto plugin = loadPrepared (2, 2, rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->getTransport().setPlaying (true);
    renderInRealTime (*plugin, sine (0.2, -20.0));
    if (! loadedEarlier)
        EXPECT_FALSE (isMapped ("/libavcodec.so"));

    const auto mp3 = juce::File ("~").getChildFile ("reference.mp3");
    juce::ChildProcess encoder;
    ASSERT_TRUE (encoder.start (juce::StringArray { "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i",
                                                    referenceFile().getFullPathName(), "-t", "5", "-c:a", "libmp3lame",
                                                    mp3.getFullPathName() }));
    const auto output = encoder.readAllProcessOutput();
    ASSERT_EQ (encoder.getExitCode(), 0u) << output;

    loadReferenceIntoTrack0 (*plugin, mp3);
    EXPECT_TRUE (isMapped ("/libavcodec.so"));
    setParameter (*plugin, "AB Switch", "B");
    const auto heard = renderInRealTime (*plugin, sine (0.5, -20.0));
    EXPECT_GT (heard.getMagnitude (0, heard.getNumSamples() / 2, heard.getNumSamples() / 2), 0.01f);
}
} // namespace korvix::test
