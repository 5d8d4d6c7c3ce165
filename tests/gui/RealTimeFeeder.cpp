/*
 * Drives the processor from its own thread as a host's audio device would, with the feeder's
 * transport as the play head. The constructor prepares the processor for stereo blocks of `block`
 * frames at `rate`. Each pass of `run()` applies pending play and relocate requests, fills a 1 kHz
 * tone, calls `processBlock` while counting allocations, copies the output into the capture
 * buffer, waits for the workers and then sleeps until the next block is due. A capture is a
 * handshake through `wanted` and `written`: `beginCapture` sizes the vectors before it publishes
 * `wanted`, the audio thread fills them and publishes `written`, and `collect` pumps the message
 * loop until `written` reaches `wanted`.
 */
#include "gui/RealTimeFeeder.h"

#include "gui/GuiHarness.h"

#include "common/EngineTestSupport.h"
#include "core/AllocationCounter.h"
#include "core/Korvidan.h"
#include "tracks/DiskTaskManager.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace korvix::gui
{

// The peak level in dB becomes a linear amplitude, so -20 dB gives 10^(-1) = 0.1.
RealTimeFeeder::RealTimeFeeder (KorvidanAudioProcessor& p, double toneLevelDb)
    : juce::Thread ("test audio device"), processor (p), toneAmplitude (std::pow (10.0, toneLevelDb / 20.0))
{
    transport.setSampleRate (rate);
    processor.setPlayHead (&transport);
    processor.setNonRealtime (false);
    processor.setPlayConfigDetails (2, 2, rate, block);
    processor.prepareToPlay (rate, block);
}

RealTimeFeeder::~RealTimeFeeder()
{
    // The thread is stopped before the play head is detached, because `processBlock` on the audio
    // thread reads the play head.
    stop();
    processor.setPlayHead (nullptr);
}

void RealTimeFeeder::start()
{
    startThread (juce::Thread::Priority::high);
}

void RealTimeFeeder::stop()
{
    // This waits up to 5 s for `run()` to see `threadShouldExit` and return.
    stopThread (5000);
}

void RealTimeFeeder::beginCapture (double seconds)
{
    // The length is rounded up to whole blocks: 0.5 s is 24000 frames, which is 46.875 blocks, so
    // 47 blocks or 24064 frames.
    const int frames = (int) std::ceil (seconds * rate / block) * block;
    // `wanted` is zeroed before the vectors are resized and stored again last with release, so the
    // audio thread's acquire load never sees a length larger than the vectors.
    wanted.store (0);
    written.store (0);
    for (auto* v : { &buffer.left, &buffer.right })
        v->assign ((size_t) frames, 0.0f);
    buffer.host.assign ((size_t) frames, 0);
    buffer.playing.assign ((size_t) frames, 0);
    wanted.store (frames, std::memory_order_release);
}

bool RealTimeFeeder::collect (Capture& capture, int timeoutMilliseconds)
{
    const int frames = wanted.load();
    // The message loop keeps running while this waits, so the editor goes on processing during a
    // capture.
    const bool complete = pumpUntil ([&] { return written.load (std::memory_order_acquire) >= frames; }, timeoutMilliseconds);
    // This is cleared whether or not the capture completed, so later blocks are not written into
    // the buffer.
    wanted.store (0);
    if (! complete)
        return false;
    // The latency is read when the capture is collected, not when it began.
    capture = buffer;
    capture.latency = processor.getLatencySamples();
    return true;
}

RealTimeFeeder::Capture RealTimeFeeder::capture (double seconds)
{
    beginCapture (seconds);
    Capture result;
    EXPECT_TRUE (collect (result)) << "the audio thread stalled";
    return result;
}

void RealTimeFeeder::runFor (double seconds)
{
    // The target is a block count: 1 s is ceil(93.75) = 94 blocks. The timeout adds 30 s on top of
    // the wanted time.
    const auto until = blocks.load() + (int64_t) std::ceil (seconds * rate / block);
    pumpUntil ([&] { return blocks.load() >= until; }, (int) (seconds * 1000.0) + 30000);
}

// A busy machine (two cores, a sanitizer) may not stream or analyse in time; a host's device
// leaves a block's length between blocks, which the pacing gives back once the workers caught up.
void RealTimeFeeder::waitForWorkers()
{
    auto& model = processor.getModel();
    auto& disk = model.getDiskTaskManager().getWorkerA();
    // This polls at 1 ms for at most 2000 tries, about 2 s, until worker A has read all it was
    // given. It stops early when the thread is asked to exit.
    for (int i = 0; i < 2000 && disk.getReadCount() != disk.getWriteCount() && ! threadShouldExit(); ++i)
        juce::Thread::sleep (1);
    for (auto* engine : model.getAnalyzer().getStreamEngines())
        enginetest::waitForRoom (*engine, block);
}

void RealTimeFeeder::run()
{
    juce::AudioBuffer<float> audio (2, block);
    juce::MidiBuffer midi;
    // This is the phase step per sample: 2π·1000/48000 ≈ 0.131 rad.
    const double step = juce::MathConstants<double>::twoPi * 1000.0 / rate;
    auto due = std::chrono::steady_clock::now();

    while (! threadShouldExit())
    {
        // The exchange with -1 takes each request exactly once; -1 means nothing is pending.
        if (const int playing = requestedPlaying.exchange (-1); playing >= 0)
            transport.setPlaying (playing == 1);
        if (const auto position = requestedPosition.exchange (-1); position >= 0)
            transport.setPosition (position);

        const double amplitude = toneOn.load() ? toneAmplitude : 0.0;
        for (int i = 0; i < block; ++i)
            audio.setSample (0, i, (float) (amplitude * std::sin (tonePhase + step * i)));
        // The phase is wrapped to one turn, so it does not lose precision over long runs.
        tonePhase = std::fmod (tonePhase + step * block, juce::MathConstants<double>::twoPi);
        audio.copyFrom (1, 0, audio, 0, 0, block);

        // These are read before `advance`, so the captured frames carry the position of the block
        // that was actually processed.
        const auto hostFrame = transport.getPositionSamples();
        const bool hostPlaying = transport.isPlaying();

        test::AllocationCounter::start();
        processor.processBlock (audio, midi);
        if (const auto counted = test::AllocationCounter::stop(); counted > 0)
        {
            int64_t none = -1;
            // The swap only succeeds while the field still holds -1, so it keeps the index of the
            // first allocating block.
            firstAllocatingBlock.compare_exchange_strong (none, blocks.load());
            allocations.fetch_add (counted);
        }

        // This acquire pairs with the release in `beginCapture`, so the sized vectors are visible
        // here.
        const int want = wanted.load (std::memory_order_acquire);
        if (const int at = written.load(); at < want)
        {
            // The last block of a capture may be partial: with want 24064 and at 23552, n is 512,
            // and with want 24000 it would be 448.
            const int n = std::min (block, want - at);
            for (int i = 0; i < n; ++i)
            {
                buffer.left[(size_t) (at + i)] = audio.getSample (0, i);
                buffer.right[(size_t) (at + i)] = audio.getSample (1, i);
                buffer.host[(size_t) (at + i)] = hostPlaying ? hostFrame + i : hostFrame;
                buffer.playing[(size_t) (at + i)] = hostPlaying ? 1 : 0;
            }
            // The release publishes the written samples before `collect` sees the new count.
            written.store (at + n, std::memory_order_release);
        }

        transport.advance (block);
        blocks.fetch_add (1);
        waitForWorkers();

        // The due time advances by one block, 512/48000 s, which truncates to 10666 µs.
        due += std::chrono::microseconds ((int64_t) (1.0e6 * block / rate));
        const auto now = std::chrono::steady_clock::now();
        if (due < now - std::chrono::milliseconds (200))
            due = now; // fell far behind: go on from here rather than rush to catch up
        std::this_thread::sleep_until (due);
    }
}

} // namespace korvix::gui
