// processBlock cost per 512-frame block at 48 kHz, printed as a share of the block's real-time
// duration (share_of_realtime_pct), for the paths the callback can take. The stream-B paths play
// a reference file streamed from disk; the disk's time is not counted, but each block waits
// (untimed) until disk worker A has caught up, so B always renders real frames.
#include <benchmark/benchmark.h>

#include "core/Constants.h"
#include "core/KorvidanAudioProcessor.h"

#include <cmath>

namespace
{
// Frames per processBlock call; the buffer, prepareToPlay and the real-time share all use it, so
// at 48 kHz one block stands for 512 / 48000 ≈ 10.67 ms of audio.
constexpr int block = 512;
constexpr double rate = 48000.0;

// getPosition returns a copy of whatever run last stored in info, so run can move the time between
// blocks.
struct MovingPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

// Which setup run builds: stopped leaves the play head not playing, monoInput switches to a
// mono-in, stereo-out layout, offline marks the processor non-realtime, listenBothSync sets four
// parameters, and the two B paths load a file at the host rate or at 44.1 kHz.
enum class Path
{
    stopped,
    playing,
    monoInput,
    offline,
    listenBothSync,
    streamingB,
    resampledB
};

// A 20 s stereo float WAV in the temporary folder, removed when the run ends.
struct ReferenceFile
{
    // Writes 20 s of a 440 Hz sine on the left and a 550 Hz sine on the right at half amplitude;
    // at 44.1 kHz that is 882000 frames.
    explicit ReferenceFile (double fileRate)
        : file (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("korvidan-bench", ".wav"))
    {
        juce::AudioBuffer<float> audio (2, (int) (20.0 * fileRate));
        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                audio.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (440.0 + 110.0 * c) * i / fileRate));

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), fileRate, 2, 32, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    // The file goes when the unique_ptr in run is destroyed, including on the early return after a
    // failed load.
    ~ReferenceFile() { file.deleteFile(); }

    juce::File file;
};

// Polls every 1 ms until worker A's read count equals its write count; run calls it with timing
// paused, so the wait is not counted.
void waitForDisk (korvix::Korvidan& model)
{
    auto& worker = model.getDiskTaskManager().getWorkerA();
    while (worker.getReadCount() != worker.getWriteCount())
        juce::Thread::sleep (1);
}

void run (benchmark::State& state, Path path)
{
    juce::ScopedJuceInitialiser_GUI init;
    KorvidanAudioProcessor p;
    // The layout, the offline flag and the parameters below are all set before prepareToPlay, so
    // the preparation sees them.
    if (path == Path::monoInput)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        p.setBusesLayout (layout);
    }
    p.setNonRealtime (path == Path::offline);
    if (path == Path::listenBothSync)
    {
        // A and B summed with B through the ramped delay line, mono monitoring.
        auto& params = p.getModel().getParameterManager();
        params.setValue ({ korvix::globalSection, 15 }, 1.0, nullptr, korvix::changeSourceModel);
        params.setValue ({ korvix::firstTrackSection, 0 }, 2.0, nullptr, korvix::changeSourceModel);
        params.setValue ({ korvix::analysisSection, 60 }, 480.0, nullptr, korvix::changeSourceModel);
        params.setValue ({ korvix::globalSection, 8 }, 1.0, nullptr, korvix::changeSourceModel);
    }
    p.prepareToPlay (rate, block);

    const bool streaming = path == Path::streamingB || path == Path::resampledB;
    std::unique_ptr<ReferenceFile> reference;
    if (streaming)
    {
        // B alone, in LATCH, from a file at the host's rate or at 44.1 kHz (resampled).
        auto& model = p.getModel();
        reference = std::make_unique<ReferenceFile> (path == Path::resampledB ? 44100.0 : rate);
        model.getParameterManager().setValue ({ korvix::globalSection, 0 }, 1.0, nullptr, korvix::changeSourceModel);
        // A non-zero return is taken as a failed load and ends this benchmark with an error.
        if (model.getSampleManager().loadSample (0, reference->file.getFullPathName()) != 0)
        {
            state.SkipWithError ("the reference file did not load");
            return;
        }
        // Timing starts only once sample 0 has info, checked every 1 ms.
        while (model.getSampleManager().getSampleInfo (0) == nullptr)
            juce::Thread::sleep (1);
    }

    MovingPlayHead head;
    head.info.setIsPlaying (path != Path::stopped);
    head.info.setBpm (120.0);
    p.setPlayHead (&head);

    // One 997 Hz sine block copied to both channels; processBlock works in place, so from the
    // second call on each block gets what the previous call left in buf.
    juce::AudioBuffer<float> buf (2, block);
    juce::MidiBuffer midi;
    double phase = 0.0;
    for (int i = 0; i < block; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 997.0 / rate)
        buf.setSample (0, i, (float) (0.5 * std::sin (phase))), buf.setSample (1, i, buf.getSample (0, i));

    juce::int64 frame = 0;
    for (auto _ : state)
    {
        if (streaming)
        {
            state.PauseTiming();
            waitForDisk (p.getModel());
            state.ResumeTiming();
        }

        // The play head advances one block per iteration, so the playing paths see time moving as
        // in a host.
        head.info.setTimeInSamples (frame);
        frame += block;
        p.processBlock (buf, midi);
        benchmark::DoNotOptimize (buf.getReadPointer (0));
    }
    // head is destroyed before p, so the processor's pointer to it is cleared first.
    p.setPlayHead (nullptr);

    // Audio seconds over 100, turned by kIsRate and kInvert into elapsed time per hundredth of
    // audio time, a percentage: 1000 blocks are 10.67 s of audio, and if they take 0.107 s the
    // counter reads 1.
    state.counters["share_of_realtime_pct"] = benchmark::Counter (
        (double) state.iterations() * block / rate / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

static void BM_ProcessBlock512 (benchmark::State& state) { run (state, Path::stopped); }
static void BM_ProcessBlock512Playing (benchmark::State& state) { run (state, Path::playing); }
static void BM_ProcessBlock512MonoInput (benchmark::State& state) { run (state, Path::monoInput); }
static void BM_ProcessBlock512Offline (benchmark::State& state) { run (state, Path::offline); }
static void BM_ProcessBlock512ListenBothSync (benchmark::State& state) { run (state, Path::listenBothSync); }
static void BM_ProcessBlock512StreamingB (benchmark::State& state) { run (state, Path::streamingB); }
static void BM_ProcessBlock512ResampledB (benchmark::State& state) { run (state, Path::resampledB); }
// Real time, so the counter's rate divides by wall-clock time.
BENCHMARK (BM_ProcessBlock512)->UseRealTime();
BENCHMARK (BM_ProcessBlock512Playing)->UseRealTime();
BENCHMARK (BM_ProcessBlock512MonoInput)->UseRealTime();
BENCHMARK (BM_ProcessBlock512Offline)->UseRealTime();
BENCHMARK (BM_ProcessBlock512ListenBothSync)->UseRealTime();
BENCHMARK (BM_ProcessBlock512StreamingB)->UseRealTime();
BENCHMARK (BM_ProcessBlock512ResampledB)->UseRealTime();

BENCHMARK_MAIN();
