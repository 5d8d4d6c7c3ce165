// Stream B through the whole audio callback, in real time: the plug-in's processor runs in this
// process, driven by the test host's play head and paced like an audio device (the debounce of
// position requests and the restart trigger run on the wall clock), while disk worker A streams
// the reference file. Files are loaded through the sample manager, in-process (a hosted plug-in
// can only receive tracks through its state).

#include "common/EngineTestSupport.h"
#include "core/CallbackParameters.h"
#include "core/Constants.h"
#include "core/KorvidanAudioProcessor.h"
#include "tools/host/HostTransport.h"
#include "tracks/TrackFixtures.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace korvix;

namespace
{
using fixtures::base;

// Indices of the per-track parameters ("Track Sync", "Selected Cue", "Cue 1 Frame" ...).
using T = CallbackParameters;

juce::File positionFileOf (double rate, std::int64_t frames, const juce::String& name)
{
    return fixtures::positionFile (rate, frames, base, name);
}

class StreamB : public testing::Test
{
protected:
    void TearDown() override { processor->setPlayHead (nullptr); }

    Korvidan& model() { return processor->getModel(); }

    // A fresh instance and session, for the next case of a table.
    void restart()
    {
        processor->setPlayHead (nullptr);
        processor = std::make_unique<KorvidanAudioProcessor>();
        transport = {};
        left.clear(), right.clear(), host.clear();
        pacedFrames = 0;
    }

    void prepare (double sampleRate, int maximumBlock)
    {
        rate = sampleRate;
        transport.setSampleRate (rate);
        processor->setPlayHead (&transport);
        processor->setNonRealtime (false);
        processor->prepareToPlay (rate, maximumBlock);
        latency = processor->getLatencySamples();
    }

    void set (const std::string& scope, int index, double value)
    {
        model().getParameterManager().setValue ({ scope, index }, value, nullptr, changeSourceModel);
    }

    void setTrack (int index, double value) { set (firstTrackSection, index, value); }

    // Track 0 in SYNC, heard as B, at 48 kHz: at the sync point, host frame 96000, file frame
    // 24000 (the sync cue) plays. The host waits there, stopped, for 0.2 s.
    void prepareSyncAtHostFrame96000 (int blockSize)
    {
        prepare (48000.0, blockSize);
        set (globalSection, 0, 1.0);
        setTrack (T::trackSync, 2);
        setTrack (T::cueSyncBoxFrame, 96000);
        setTrack (T::cue5Frame, 24000);
        load (positionFileOf (48000.0, 300000, "sync48.wav"));
        transport.setPosition (96000);
        run (0.2, blockSize);
    }

    // Into track 0, through the sample manager; waits until the first block is in memory.
    void load (const juce::File& file)
    {
        ASSERT_EQ (model().getSampleManager().loadSample (0, file.getFullPathName()), 0);
        for (int i = 0; i < 5000 && model().getSampleManager().getSampleInfo (0) == nullptr; ++i)
            juce::Thread::sleep (1);
        ASSERT_NE (model().getSampleManager().getSampleInfo (0), nullptr) << "the file never loaded";
    }

    // Processes `frames` in blocks, paced to real time across calls, with a constant input.
    // Stream frame j of the whole session is output frame j + latency.
    void run (double seconds, int blockSize, float input = 0.0f)
    {
        const auto frames = (std::int64_t) std::llround (seconds * rate);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        if (pacedFrames == 0)
            paceStart = std::chrono::steady_clock::now();

        for (std::int64_t done = 0; done < frames;)
        {
            const int n = (int) std::min<std::int64_t> (blockSize, frames - done);
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), input, n);

            for (int i = 0; i < n; ++i)
                host.push_back (transport.isPlaying() ? transport.getPositionSamples() + i : transport.getPositionSamples());

            const auto faultsBefore = minorFaultsOfThisThread();
            processor->processBlock (buffer, midi);
            processFaults += minorFaultsOfThisThread() - faultsBefore;
            waitForDisk();
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
            transport.advance (n);
            done += n;

            pacedFrames += n;
            std::this_thread::sleep_until (paceStart + std::chrono::duration<double> ((double) pacedFrames / rate));
        }
    }

    // The blocks asked for so far are read before the next block: a machine too busy to stream
    // in time would otherwise fail these tests with silent blocks. Underruns are the benchmark's
    // business; the timeline is the same either way.
    void waitForDisk()
    {
        auto& worker = model().getDiskTaskManager().getWorkerA();
        for (int i = 0; i < 2000 && worker.getReadCount() != worker.getWriteCount(); ++i)
            juce::Thread::sleep (1);
    }

    std::int64_t now() const { return (std::int64_t) host.size(); }

    // B in stream frame j (the output is delayed by the latency); 0 past the end.
    float b (std::int64_t j) const
    {
        const auto i = j + latency;
        return i < (std::int64_t) left.size() ? left[(size_t) i] : 0.0f;
    }

    // Checks stream frames [from, to) against the file frame each should play (nullopt: silence),
    // reporting the first mismatch. Right is always the negated left of a position file.
    void expectFrames (std::int64_t from, std::int64_t to, const std::function<std::optional<std::int64_t> (std::int64_t)>& expected,
                       const std::string& what)
    {
        to = std::min<std::int64_t> (to, (std::int64_t) left.size() - latency);
        for (std::int64_t j = from; j < to; ++j)
        {
            const auto want = expected (j);
            const auto got = fixtures::frameOf (b (j), base);
            if (got != want.value_or (-1) || right[(size_t) (j + latency)] != -b (j))
            {
                ADD_FAILURE() << what << ": stream frame " << j << " (host " << host[(size_t) j] << ") plays file frame "
                              << got << ", expected " << (want ? std::to_string (*want) : std::string ("silence"));
                return;
            }
        }
    }

    std::unique_ptr<KorvidanAudioProcessor> processor = std::make_unique<KorvidanAudioProcessor>();
    host::HostTransport transport;
    double rate = 48000.0;
    int latency = 1;

    // The session so far, per stream frame.
    std::vector<float> left, right;
    std::vector<std::int64_t> host;

    std::chrono::steady_clock::time_point paceStart;
    std::int64_t pacedFrames = 0;

    // Page faults taken inside processBlock so far.
    long processFaults = 0;

    static long minorFaultsOfThisThread()
    {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return (long) usage.ru_minflt;
    }
};

} // namespace

TEST_F (StreamB, LatchPlaysWhileTheHostPlaysFromWhereItStoppedAndWrapsAtTheEnd)
{
    constexpr std::int64_t length = 60000;
    prepare (48000.0, 441);
    set (globalSection, 0, 1.0); // "AB Switch" B
    load (positionFileOf (48000.0, length, "latch48.wav"));

    run (0.25, 441); // the gain and crossfade ramps settle while the host is stopped
    const auto firstPlay = now();
    transport.setPosition (123456);
    transport.setPlaying (true);
    run (1.5, 441); // past the end of the file
    const auto stop = now();
    transport.setPlaying (false);
    run (0.3, 441);
    const auto secondPlay = now();
    transport.setPlaying (true);
    run (0.4, 441);

    expectFrames (
        0, firstPlay, [] (std::int64_t) { return std::nullopt; }, "stopped");
    expectFrames (
        firstPlay, stop, [&] (std::int64_t j) { return (j - firstPlay) % length; }, "first play");
    expectFrames (
        stop, secondPlay, [] (std::int64_t) { return std::nullopt; }, "stopped again");
    expectFrames (
        secondPlay, now(), [&] (std::int64_t j) { return (stop - firstPlay + j - secondPlay) % length; },
        "resumed where it stopped");
}

TEST_F (StreamB, CueStartsAtItsSelectedCueOnEveryStart)
{
    struct Case
    {
        bool cueActive;
        std::int64_t start;
    };
    for (const auto c : { Case { true, 30000 }, Case { false, 0 } })
    {
        restart();

        prepare (48000.0, 512);
        set (globalSection, 0, 1.0);
        setTrack (T::trackSync, 1);
        setTrack (T::selectedCue, 1);
        setTrack (T::cue1Active + 1, c.cueActive ? 1.0 : 0.0);
        setTrack (T::cue1Frame + 1, 30000);
        load (positionFileOf (48000.0, 100000, "cue48.wav"));

        run (0.25, 512);
        const auto firstPlay = now();
        transport.setPlaying (true);
        run (0.4, 512);
        const auto stop = now();
        transport.setPlaying (false);
        run (0.25, 512);
        const auto secondPlay = now();
        transport.setPlaying (true);
        run (0.3, 512);

        const auto what = std::string (c.cueActive ? "active cue" : "inactive cue");
        expectFrames (
            firstPlay, stop, [&] (std::int64_t j) { return c.start + j - firstPlay; }, what + ", first start");
        expectFrames (
            stop, secondPlay, [] (std::int64_t) { return std::nullopt; }, what + ", stopped");
        expectFrames (
            secondPlay, now(), [&] (std::int64_t j) { return c.start + j - secondPlay; }, what + ", second start");
    }
}

TEST_F (StreamB, SyncFollowsTheHostThroughTheSyncOffsetAndRelocations)
{
    for (const std::int64_t pdc : { 0, 480 })
    {
        SCOPED_TRACE ("PDC Value " + std::to_string (pdc));
        restart();

        constexpr int block = 512;
        prepare (48000.0, block);
        set (globalSection, 0, 1.0);
        set (analysisSection, 59, 1.0);          // "PDC Switch"
        set (analysisSection, 60, (double) pdc); // "PDC Value"
        setTrack (T::trackSync, 2);
        setTrack (T::cueSyncBoxFrame, 96000); // host frame of the sync point
        setTrack (T::cue5Frame, 24000);       // the file frame that lands on it
        load (positionFileOf (48000.0, 300000, "sync48.wav"));

        // File frame = host frame - 96000 - pdc + 24000; B starts with the first block at or
        // after the sync point.
        const auto fileFrame = [&] (std::int64_t h) { return h - 72000 - pdc; };
        std::int64_t firstBlock = 90000;
        while (firstBlock < 96000 + pdc)
            firstBlock += block;

        transport.setPosition (90000);
        run (0.25, block);
        const auto play = now();
        transport.setPlaying (true);
        run (0.6, block);
        const auto jump = now();
        transport.setPosition (200000);
        run (0.5, block);

        expectFrames (
            0, jump, [&] (std::int64_t j) -> std::optional<std::int64_t> {
                return j < play || host[(size_t) j] < firstBlock ? std::nullopt : std::optional<std::int64_t> (fileFrame (host[(size_t) j]));
            },
            "from the sync point");
        // Nothing of the new place is in memory: one block (0.15 s) of silence, then in step.
        expectFrames (
            jump, now(), [&] (std::int64_t j) -> std::optional<std::int64_t> {
                return host[(size_t) j] < 200000 + 7200 ? std::nullopt : std::optional<std::int64_t> (fileFrame (host[(size_t) j]));
            },
            "after the relocation");
    }
}

// Relocations in quick succession while a SYNC reference plays (a second click on the timeline, a
// drag of the playhead): the spacing of position requests drops all but the first, yet B ends in
// step with the song, not where the first jump put it.
TEST_F (StreamB, SyncEndsInStepAfterRelocationsInQuickSuccession)
{
    struct Case
    {
        const char* what;
        double apart; // seconds between jumps
        std::vector<std::int64_t> targets;
    };
    const Case cases[] = {
        { "two jumps 50 ms apart", 0.05, { 200000, 300000 } },
        { "two jumps 120 ms apart", 0.12, { 200000, 300000 } },
        { "a drag: a jump every 20 ms", 0.02, { 200000, 210000, 220000, 230000, 240000, 250000, 260000, 270000, 280000, 290000 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        restart();

        constexpr int block = 512;
        prepareSyncAtHostFrame96000 (block);
        transport.setPlaying (true);
        run (0.6, block);
        for (size_t i = 0; i < c.targets.size(); ++i)
        {
            transport.setPosition (c.targets[i]);
            run (i + 1 < c.targets.size() ? c.apart : 0.0, block);
        }
        const auto last = now();
        run (1.0, block);

        expectFrames (
            last + (std::int64_t) (0.5 * rate), now(), [&] (std::int64_t j) -> std::optional<std::int64_t> { return host[(size_t) j] - 96000 + 24000; },
            "from 0.5 s after the last jump");
    }
}

// SET while the reference plays: the new sync point is heard at once, not at the next start.
// Each new point lies just before the playhead, so its file frames sit in the sync cue's block
// and B goes on without a gap.
TEST_F (StreamB, AMovedSyncPointIsHeardWhileTheReferencePlaysAndTheLastQuickEditWins)
{
    constexpr int block = 512;
    prepareSyncAtHostFrame96000 (block);
    const auto play = now();
    transport.setPlaying (true);
    run (0.5, block);

    // File frame = host frame - sync point + 24000.
    const auto first = now();
    const auto firstPoint = transport.getPositionSamples() - 1000;
    setTrack (T::cueSyncBoxFrame, (double) firstPoint);
    run (0.1, block);
    const auto second = now();
    const auto secondPoint = transport.getPositionSamples();
    setTrack (T::cueSyncBoxFrame, (double) secondPoint); // 0.1 s later, within the spacing
    run (0.5, block);

    const auto aligned = [&] (std::int64_t point) {
        return [this, point] (std::int64_t j) -> std::optional<std::int64_t> { return host[(size_t) j] - point + 24000; };
    };
    expectFrames (play, first, aligned (96000), "before the edits");
    expectFrames (first, second, aligned (firstPoint), "the first edit, from the next block on");

    // The second waits until 0.15 s after the first went, then plays (0.05 s more allowed for a
    // busy machine's late blocks; nothing later keeps its frames inside the sync cue's block).
    auto switched = second;
    while (switched < now() - latency && fixtures::frameOf (b (switched), base) == aligned (firstPoint) (switched))
        ++switched;
    EXPECT_LE (switched - first, (std::int64_t) (0.2 * rate)) << "the last edit was not heard in time";
    expectFrames (switched, now(), aligned (secondPoint), "the last edit");
}

// The host stopped in SYNC asks B to follow it when it plays again; a change of mode before then
// (the mode menu, or "Clear Track Settings", which gives the track its defaults) leaves SYNC, and B
// resumes where it stood (CUE: at its cue, as on every start), not at the host's time. The position
// shown until then is where B stands, inside the file.
TEST_F (StreamB, LeavingSyncWhileTheHostIsStoppedKeepsBWhereItStood)
{
    constexpr int block = 512;
    constexpr std::int64_t length = 30 * 48000;
    enum class Change
    {
        latch,
        cue,
        manual,
        clearTrackSettings
    };
    struct Case
    {
        const char* what;
        Change change;
    };
    const Case changes[] = { { "to LATCH", Change::latch },
                             { "to CUE", Change::cue },
                             { "to MANUAL", Change::manual },
                             { "Clear Track Settings", Change::clearTrackSettings } };
    // The sync point is the host's 2 s. With the sync cue at 0 the host stops 2 s after B's place,
    // past the file's end; with it at 10 s, 8 s before.
    const std::pair<std::int64_t, std::int64_t> syncCues[] = { { 0, 28 * 48000 + 96000 }, { 10 * 48000, 11 * 48000 } };

    for (const auto& [syncCue, hostStart] : syncCues)
        for (const auto& c : changes)
        {
            SCOPED_TRACE (std::string (c.what) + ", sync cue at " + std::to_string (syncCue / 48000) + " s");
            restart();

            prepare (48000.0, block);
            set (globalSection, 0, 1.0);
            setTrack (T::trackSync, 2);
            setTrack (T::cueSyncBoxFrame, 96000);
            setTrack (T::cue5Frame, (double) syncCue);
            load (positionFileOf (48000.0, length, "sync30s48.wav"));

            transport.setPosition (hostStart);
            run (0.2, block);
            transport.setPlaying (true);
            run (0.4, block);
            transport.setPlaying (false);
            run (0.2, block);
            const auto stood = model().getSlotTable().getSourcePosition (0);
            ASSERT_GT (stood, hostStart - 96000 + syncCue) << "B played in SYNC";
            ASSERT_LT (stood, length);

            switch (c.change)
            {
                case Change::latch: setTrack (T::trackSync, 0); break;
                case Change::cue: setTrack (T::trackSync, 1); break;
                case Change::manual: setTrack (T::trackSync, 3); break;
                case Change::clearTrackSettings:
                    model().getParameterManager().restoreDefaults (firstTrackSection);
                    ASSERT_EQ (model().getParameterManager().getValue ({ firstTrackSection, T::trackSync }), 0.0);
                    break;
            }
            run (0.2, block);
            EXPECT_EQ (model().getSlotTable().getPosition (0), stood) << "the position shown while stopped";

            if (c.change == Change::manual)
                setTrack (T::trackTransport, 1);
            const auto play = now();
            transport.setPlaying (true);
            run (0.3, block);

            // CUE's selected cue is inactive: every start is at frame 0.
            const auto start = c.change == Change::cue ? 0 : stood;
            expectFrames (
                play, now(), [&] (std::int64_t j) { return start + j - play; }, "after the start");
        }
}

// While the host plays towards the sync point B waits where it stands. Leaving SYNC then starts it
// there at once: the switch itself changes whether B plays, which in SYNC asks B to follow the
// host, and that request must not outlive SYNC either.
TEST_F (StreamB, LeavingSyncBeforeTheSyncPointStartsBWhereItStood)
{
    constexpr int block = 512;
    prepare (48000.0, block);
    set (globalSection, 0, 1.0);
    setTrack (T::trackSync, 2);
    setTrack (T::cueSyncBoxFrame, 96000);
    load (positionFileOf (48000.0, 300000, "sync48.wav"));

    transport.setPlaying (true);
    run (0.5, block);
    const auto stood = model().getSlotTable().getSourcePosition (0);

    const auto latch = now();
    setTrack (T::trackSync, 0);
    run (0.4, block);

    expectFrames (
        0, latch, [] (std::int64_t) { return std::nullopt; }, "before the sync point");
    expectFrames (
        latch, now(), [&] (std::int64_t j) { return stood + j - latch; }, "in LATCH");
}

TEST_F (StreamB, ManualFollowsPositionRequestsWhateverTheHost)
{
    prepare (48000.0, 256);
    set (globalSection, 0, 1.0);
    setTrack (T::trackSync, 3);
    load (positionFileOf (48000.0, 150000, "manual48.wav"));

    run (0.2, 256); // the ramps settle; the host never plays
    const auto start = now();
    setTrack (T::trackTransport, 1);
    run (0.3, 256);
    const auto far = now();
    model().getSlotTable().setPosition (0, 100000);
    run (0.4, 256);
    const auto near = now();
    model().getSlotTable().setPosition (0, 2000);
    run (0.3, 256);
    const auto off = now();
    setTrack (T::trackTransport, 0);
    run (0.2, 256);

    expectFrames (
        0, start, [] (std::int64_t) { return std::nullopt; }, "transport off");
    expectFrames (
        start, far, [&] (std::int64_t j) { return j - start; }, "from the start");
    expectFrames (
        far, near, [&] (std::int64_t j) -> std::optional<std::int64_t> {
            return j - far < 7200 ? std::nullopt : std::optional<std::int64_t> (100000 + j - far);
        },
        "a far request: one block of silence, then in step");
    expectFrames (
        near, off, [&] (std::int64_t j) { return 2000 + j - near; }, "a request into the first block sounds at once");
    expectFrames (
        off, now(), [] (std::int64_t) { return std::nullopt; }, "transport off");
}

TEST_F (StreamB, A44kFileInA48kHostPlaysResampledAndAligned)
{
    constexpr double peak = 0.5, frequency = 1000.0, step = 44100.0 / 48000.0;
    prepare (48000.0, 512);
    set (globalSection, 0, 1.0);
    setTrack (T::trackSync, 2);
    setTrack (T::cueSyncBoxFrame, 48000); // one second into the host's timeline ...
    setTrack (T::cue5Frame, 0);           // ... is the file's start
    load (fixtures::writeWav (fixtures::sine (44100.0, 2, 6.0, frequency, peak), 32, "sine44.wav"));

    transport.setPosition (48000);
    run (0.2, 512);
    const auto play = now();
    transport.setPlaying (true);
    run (0.5, 512);
    const auto jump = now();
    transport.setPosition (144000);
    run (0.5, 512);

    // The resampler's kernel passes 0.985 of the level; a frame off would be 0.07 off here.
    const auto check = [&] (std::int64_t from, std::int64_t to, double filePositionAtFrom, const char* what) {
        for (std::int64_t j = from; j < std::min<std::int64_t> (to, now() - latency); ++j)
        {
            const double position = filePositionAtFrom + (double) (j - from) * step;
            const double expected = 0.985 * peak * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * position / 44100.0);
            ASSERT_NEAR (b (j), expected, 0.005) << what << ", stream frame " << j;
            ASSERT_EQ (right[(size_t) (j + latency)], b (j));
        }
    };

    // From the file's start (in the first block, no kernel context before it) ...
    check (play + 40, jump, 40 * step, "from the sync point");
    // ... and after a relocation to host 144000 = file 132300 - 44100: one silent block first.
    for (std::int64_t j = jump; j < jump + 7200 - 40; ++j)
        ASSERT_EQ (b (j), 0.0f) << j;
    check (jump + 7200 + 40, now(), 88200.0 + (7200 + 40) * step, "after the relocation");
}

TEST_F (StreamB, CrossfadeSwitchesToBAndBackOver50Milliseconds)
{
    prepare (48000.0, 480);
    fixtures::Signal dc;
    dc.sampleRate = 48000.0;
    dc.channels.assign (2, std::vector<float> (96000, 0.5f));
    load (fixtures::writeWav (dc, 32, "dc48.wav"));

    transport.setPlaying (true);
    run (0.2, 480); // A (silence) only
    const auto toB = now();
    set (globalSection, 0, 1.0);
    run (0.3, 480);
    const auto toA = now();
    set (globalSection, 0, 0.0);
    run (0.3, 480);

    constexpr int ramp = 2400; // 0.05 s at 48 kHz
    for (std::int64_t j = latency; j < toB; ++j)
        ASSERT_EQ (b (j), 0.0f) << j;
    for (int k = 0; k < 4000; ++k)
    {
        ASSERT_NEAR (b (toB + k), 0.5f * std::min (1.0f, (float) (k + 1) / ramp), 2e-5f) << "rising, frame " << k;
        ASSERT_NEAR (b (toA + k), 0.5f * std::max (0.0f, 1.0f - (float) (k + 1) / ramp), 2e-5f) << "falling, frame " << k;
    }
}

TEST_F (StreamB, ListenAPlusBSumsBothWithBDelayedByPdcValue)
{
    constexpr float a = 0.125f;
    constexpr int pdc = 480;
    const double gain = std::pow (10.0, -0.3);
    prepare (48000.0, 512);
    set (globalSection, 15, 1.0); // "Listen A + B"
    set (analysisSection, 59, 1.0);
    set (analysisSection, 60, pdc);
    setTrack (T::trackSync, 2); // sync point at host 0 = file 0
    load (positionFileOf (48000.0, 100000, "listen48.wav"));

    run (0.2, 512, a); // the delay glides to its value while B does not play
    const auto play = now();
    transport.setPlaying (true);
    run (0.5, 512, a);

    for (std::int64_t j = 4800; j < now() - latency; ++j) // after the A gain's first ramp
    {
        const std::int64_t h = host[(size_t) j];
        // The line starts empty when B starts playing.
        const double delayed = j < play + pdc ? 0.0 : (double) (base + h - pdc) * fixtures::positionUnit;
        ASSERT_NEAR (b (j), (a + delayed) * gain, 1.5e-8) << "stream frame " << j << ", host " << h;
    }
}

// A limited master's lossy decode overshoots full scale. B plays the decode as the ffmpeg command
// gives it, above 1.0, frame for frame, and its analysis measures that, not a clipped copy.
TEST_F (StreamB, LossyReferencesPlayAndMeasureTheirOvershootsAboveFullScale)
{
    const auto source = fixtures::writeWav (fixtures::loudMaster (48000.0, 3.0), 16, "loud48.wav");
    const std::pair<const char*, juce::StringArray> cases[] = {
        { "loud48.mp3", { "-c:a", "libmp3lame", "-b:a", "320k" } },
        { "loud48.m4a", { "-c:a", "aac", "-b:a", "256k" } },
    };

    for (const auto& [name, codec] : cases)
    {
        SCOPED_TRACE (name);
        restart();
        const auto file = fixtures::encode (source, name, codec);
        const auto decoded = fixtures::decodeWithFfmpeg (file, 2);
        float decodedPeak[2] {};
        for (int ch = 0; ch < 2; ++ch)
            for (auto v : decoded[(size_t) ch])
                decodedPeak[ch] = std::max (decodedPeak[ch], std::abs (v));
        ASSERT_GT (std::min (decodedPeak[0], decodedPeak[1]), 1.0f) << "the fixture must overshoot full scale";

        prepare (48000.0, 512);
        set (globalSection, 0, 1.0);
        setTrack (T::trackSync, 2); // sync point at host 0 = file 0
        load (file);
        transport.setPlaying (true);
        run (2.5, 512);

        // From the end of B's first gain ramp, host frame h plays file frame h.
        double error = 0.0, energy = 0.0;
        for (std::int64_t j = 4800; j < now() - latency; ++j)
        {
            const auto h = (size_t) host[(size_t) j];
            ASSERT_LT (h, decoded[0].size());
            const double got[] { b (j), right[(size_t) (j + latency)] };
            for (int ch = 0; ch < 2; ++ch)
            {
                const double want = decoded[(size_t) ch][h];
                error += (got[ch] - want) * (got[ch] - want);
                energy += want * want;
            }
        }
        const auto errorDb = 10.0 * std::log10 (error / energy);
        std::cout << "[ measured ] " << name << ": decode peak " << 20.0 * std::log10 (std::max (decodedPeak[0], decodedPeak[1]))
                  << " dBFS, B against the decode " << errorDb << " dB\n";
        EXPECT_LT (errorDb, -60.0);

        // B's own true peak (to a tenth of a dB) reads at least the decode's sample peak, above 0 dBTP.
        const auto* snapshot = enginetest::runGraphCycle (*model().getAnalyzer().getStreamEngines()[1]);
        ASSERT_NE (snapshot, nullptr);
        const auto& values = snapshot->loudness.values;
        const zanalysis::SValueValid truePeaks[] { values.truePeakMaxLeft, values.truePeakMaxRight };
        for (int ch = 0; ch < 2; ++ch)
        {
            ASSERT_TRUE (truePeaks[ch].valid) << "channel " << ch;
            EXPECT_GT (truePeaks[ch].value, 0.0) << "channel " << ch;
            EXPECT_GE (truePeaks[ch].value, 20.0 * std::log10 (decodedPeak[ch]) - 0.06) << "channel " << ch;
        }
    }
}

namespace
{
// Under memory pressure the system takes back pages of this process that it can read again (code
// and constant data mapped from its files), and whichever thread touches one next faults. That
// failed the test below once in a full test run beside other builds; a memory limit a little above
// the process's size fails it in every run (the faults then lie in code, in any block after the
// load). While the lock lives, what is resident stays so and what is faulted in from now on
// stays once it is, as in a host that locks its memory; nothing is made resident early, so a
// first touch still faults. Locking needs CAP_IPC_LOCK or a locked-memory limit above the
// process's size; without it the test needs a machine with memory to spare.
class ResidentPagesLock
{
public:
    ResidentPagesLock() : locked (mlockall (MCL_CURRENT | MCL_FUTURE | MCL_ONFAULT) == 0)
    {
        if (! locked)
            std::cout << "[   note   ] memory not locked (" << std::strerror (errno)
                      << "): a page taken back under memory pressure would count as a fault\n";
    }
    ~ResidentPagesLock()
    {
        if (locked)
            munlockall();
    }

private:
    const bool locked;
};
} // namespace

// The rings of the sixteen voices come untouched from the system; a start writes its first block
// on the audio thread, which must not fault those pages in there (a page fault can take longer
// than a block). Loading a track makes its ring resident first.
TEST_F (StreamB, AStartOfANewlyLoadedTrackTakesNoPageFaultOnTheAudioThread)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own shadow memory takes page faults wherever memory is first touched";
#endif
    const ResidentPagesLock lock;
    prepare (48000.0, 512);
    set (globalSection, 0, 1.0);
    transport.setPlaying (true);
    run (0.5, 512); // what runs with B silent is in use by now

    load (positionFileOf (48000.0, 96000, "faults48.wav"));
    const auto before = processFaults;
    run (0.5, 512);

    float peak = 0.0f;
    for (auto j = now() - 4800; j < now() - latency; ++j)
        peak = std::max (peak, std::abs (b (j)));
    EXPECT_GT (peak, 0.0f) << "the track plays";
    EXPECT_EQ (processFaults - before, 0) << "page faults in the blocks that started and played the track";
}
