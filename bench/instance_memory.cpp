// Memory of a first instance: the resident set and the heap in use before the process makes a
// processor and after one is prepared and has played for a few seconds with the editor closed
// (A only and B streamed from a 44.1 kHz file into a 48 kHz host), then what opening the editor
// adds (--editor, needs a display: run it under tools/xvfb-shard.sh). Each row prints its target
// with "ok" or "MISSED". Options: --seconds=S of playing (default 3), --editor.
#include "core/Constants.h"
#include "core/KorvidanAudioProcessor.h"
#include "tools/host/X11Support.h"
#include "tracks/SampleManager.h"
#include "tracks/SincTableSet.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <thread>

namespace juce
{
// Declared here so pumpMessages can drain the system message queue directly, without running a
// message loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
constexpr int block = 512;
constexpr double rate = 48000.0;

struct Figures
{
    double resident = 0.0, anonymous = 0.0, heap = 0.0; // MB; anonymous: the resident part not backed by files (code)
};

// Reads VmRSS and RssAnon from /proc/self/status, which are given in kB, so 51200 becomes 50.0 MB;
// a line that is absent leaves its figure at zero. The heap is the bytes mallinfo2 counts in
// allocated chunks plus those in mmap-ed blocks, in MiB.
Figures measure()
{
    Figures f;
    const auto lines = juce::StringArray::fromLines (juce::File ("/proc/self/status").loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith ("VmRSS:"))
            f.resident = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() / 1024.0;
        else if (line.startsWith ("RssAnon:"))
            f.anonymous = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() / 1024.0;

    const auto info = mallinfo2();
    f.heap = (double) (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
    return f;
}

void pumpMessages()
{
    // With returnIfNoPendingMessages set, each call returns instead of waiting when the queue is
    // empty, which ends the loop.
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// Thirty seconds of 16-bit stereo at 44.1 kHz, sines at 220 and 221 Hz, so loading it into a 48
// kHz host needs resampling. The writer takes ownership of the released stream and is destroyed on
// return, so the file is complete before it is loaded.
juce::File writeReference (const juce::File& folder)
{
    const auto file = folder.getChildFile ("reference.wav");
    const double fileRate = 44100.0;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        file.createOutputStream().release(), fileRate, 2, 16, {}, 0));
    juce::AudioBuffer<float> chunk (2, (int) fileRate * 30);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < chunk.getNumSamples(); ++i)
            chunk.setSample (c, i, (float) (0.3 * std::sin (2.0 * M_PI * (220.0 + c) * i / fileRate)));
    writer->writeFromAudioSampleBuffer (chunk, 0, chunk.getNumSamples());
    return file;
}

struct PlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

// Blocks at about twice real time, the messages pumped in between, for `seconds` of audio.
void play (KorvidanAudioProcessor& processor, PlayHead& head, double seconds)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    // Static, so each call of play continues the timeline and the test sine where the previous
    // call stopped instead of restarting at zero.
    static juce::int64 position = 0;
    // Truncated to whole blocks: 1.5 s is 72000 frames, 140 blocks of 512.
    const int blocks = (int) (seconds * rate / block);

    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample (c, i, (float) (0.2 * std::sin (2.0 * M_PI * 440.0 * (double) (position + i) / rate)));

        head.info.setTimeInSamples (position);
        position += block;
        processor.processBlock (buffer, midi);
        pumpMessages();
        // Sleeps half a block's duration: 512 / 48000 s is about 10.7 ms, so 5333 microseconds,
        // which with the processing time gives the roughly doubled pace.
        std::this_thread::sleep_for (std::chrono::microseconds ((int) (0.5e6 * block / rate)));
    }
}

// A figure passes only when it is strictly below its target.
void row (const char* what, double figure, double target)
{
    std::printf ("%-62s %7.1f MB   target below %4.0f MB   %s\n", what, figure, target, figure < target ? "ok" : "MISSED");
}
} // namespace

int main (int argc, char** argv)
{
    double seconds = 3.0;
    bool editor = false;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        if (a.startsWith ("--seconds="))
            seconds = a.fromFirstOccurrenceOf ("=", false, false).getDoubleValue();
        else if (a == "--editor")
            editor = true;
        else
        {
            // Any unknown argument prints the usage and ends with status 2.
            std::fprintf (stderr, "usage: %s [--seconds=S] [--editor]\n", argv[0]);
            return 2;
        }
    }

    // The plug-in's settings and log go to a folder of the run's own.
    const auto home = juce::File::createTempFile ("instance-memory");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    if (editor)
        korvix::host::prepareX11(); // before the framework opens the display

    juce::ScopedJuceInitialiser_GUI init;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("korvidan-memory", "");
    folder.createDirectory();
    const auto reference = writeReference (folder);
    // Messages left by start-up and by writing the file are handled before the baseline, so they
    // do not count toward the instance.
    pumpMessages();

    // The baseline follows framework start-up and the reference file, so only the processor's own
    // memory shows in the differences.
    const auto before = measure();
    Figures constructed, prepared, playingA, playing, withEditor;
    double tableMegabytes = 0.0;
    {
        PlayHead head;
        head.info.setIsPlaying (true);
        head.info.setBpm (120.0);
        auto processor = std::make_unique<KorvidanAudioProcessor>();
        constructed = measure();
        processor->setPlayHead (&head);
        processor->setNonRealtime (false);
        // Measured after construction, after preparation and after each playing phase, so each
        // step's growth can be printed over the baseline.
        processor->prepareToPlay (rate, block);
        prepared = measure();
        play (*processor, head, seconds / 2.0);
        playingA = measure();

        auto& model = processor->getModel();
        model.getSampleManager().loadSample (0, reference.getFullPathName());
        model.getParameterManager().setValue ({ korvix::globalSection, 0 }, 1.0, nullptr, korvix::changeSourceModel); // B heard
        play (*processor, head, seconds / 2.0);
        playing = measure();

        // Size of the shared resampler tables, one row beyond getNumRows times the row stride, in
        // floats, reported in units of 1e6 bytes.
        for (const auto& t : juce::SharedResourcePointer<korvix::SincTableSet>()->getTables())
            tableMegabytes += (double) (t.getNumRows() + 1) * t.getRowStride() * sizeof (float) / 1e6;

        if (editor)
        {
            std::unique_ptr<juce::AudioProcessorEditor> view (processor->createEditorIfNeeded());
            view->addToDesktop (0);
            view->setVisible (true);
            play (*processor, head, seconds);
            withEditor = measure();
            // The editor is destroyed before the processor, and the messages queued by its
            // teardown are handled right away.
            view.reset();
            pumpMessages();
        }

        processor->setPlayHead (nullptr);
    }

    std::printf ("process before any instance: resident %.1f MB, heap in use %.1f MB; resampler tables %.1f MB\n",
                 before.resident, before.heap, tableMegabytes);
    // The code-and-files share is the growth of resident minus anonymous, that is, of the
    // file-backed part.
    const auto steps = [&] (const char* name, const Figures& f) {
        std::printf ("  %-28s resident +%5.1f MB (anonymous +%5.1f MB, code and other files +%5.1f MB), heap +%6.1f MB\n", name,
                     f.resident - before.resident, f.anonymous - before.anonymous,
                     (f.resident - f.anonymous) - (before.resident - before.anonymous), f.heap - before.heap);
    };
    std::printf ("over the process before any instance (the heap figure counts zeroed storage never written):\n");
    steps ("constructed", constructed);
    steps ("prepared (48 kHz, 512)", prepared);
    steps ("playing A", playingA);
    steps ("playing A and B", playing);
    std::printf ("first instance, editor closed, playing A and B (44.1 -> 48 kHz): resident +%.1f MB, heap +%.1f MB\n",
                 playing.resident - before.resident, playing.heap - before.heap);
    row ("memory of a first instance, editor closed (resident)", playing.resident - before.resident, 45.0);

    if (editor)
    {
        std::printf ("editor open: resident +%.1f MB (anonymous +%.1f MB), heap +%.1f MB over the instance without it\n",
                     withEditor.resident - playing.resident, withEditor.anonymous - playing.anonymous,
                     withEditor.heap - playing.heap);
        // The editor's figure is measured against the playing instance, not against the baseline.
        row ("what the editor adds (resident)", withEditor.resident - playing.resident, 25.0);
    }

    // Any messages still queued are handled before the reference folder and the temporary home are
    // removed.
    pumpMessages();
    folder.deleteRecursively();
    home.deleteRecursively();
    return 0;
}
