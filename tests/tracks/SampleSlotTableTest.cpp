#include "tracks/SampleSlotTable.h"
#include "core/Audio.h"
#include "core/CallbackParameters.h"
#include "core/Constants.h"
#include "core/Korvidan_PreferenceManager.h"
#include "core/ParameterManager.h"
#include "tracks/DiskTaskManager.h"
#include "tracks/SampleInfo.h"
#include "tracks/TrackFixtures.h"
#include "tracks/TransportRestartTrigger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

using namespace korvix;

namespace
{
constexpr double hostRate = 48000.0;
constexpr std::int64_t positionFrames = 200000;
using fixtures::base;

// Indices of the per-track parameters ("Track Sync", "Selected Cue", "Cue 1 Frame" ...).
using T = CallbackParameters;

// A table over real parameter scopes, its slots playing from memory so that every block is
// deterministic (no disk worker in the path).
class SlotTable : public testing::Test
{
protected:
    void SetUp() override
    {
        parameters.createParameters (preferences);
        table = std::make_unique<SampleSlotTable> (hostRate, parameters, tasks);
        table->bindParameters();
    }

    void TearDown() override
    {
        tasks.stopWorkers();
        table.reset();
    }

    void set (const std::string& scope, int index, double value)
    {
        parameters.setValue ({ scope, index }, value, nullptr, changeSourceModel);
    }

    void setTrack (int track, int index, double value) { set (trackScopeName (track), index, value); }
    void select (double track) { set (globalSection, 4, track); }

    // A whole-file record, read at once; reporting loaded unless told otherwise.
    std::shared_ptr<SampleInfo> load (const juce::File& file, bool loaded = true)
    {
        auto sample = std::make_shared<SampleInfo> (nextId++, file.getFullPathName(), 0, tasks.getBufferSeconds());
        auto* buffer = sample->getBuffer();
        EXPECT_TRUE (buffer != nullptr && sample->read (*buffer, 0, 0, sample->getLength()));
        if (loaded)
            sample->setLoaded();
        return sample;
    }

    // One host block: hand the records over (a track's record only once it reports loaded, as
    // the audio callback does), sync to the host, render. Returns both channels.
    struct Block
    {
        std::vector<float> left, right;
    };

    Block block (int n, bool playing, std::int64_t hostPosition, bool restart = false)
    {
        for (int t = 0; t < 16; ++t)
        {
            const auto& sample = samples[(size_t) t];
            table->setSample (t, sample != nullptr && sample->isLoaded() ? sample : nullptr);
        }
        table->syncToHost (playing, hostPosition);
        out.clear (0, n);
        table->process (out, restart, n);
        return { { out.getSamplePointer (0, 0), out.getSamplePointer (0, 0) + n },
                 { out.getSamplePointer (1, 0), out.getSamplePointer (1, 0) + n } };
    }

    // Plays `frames` from hostPosition on in blocks of the given size; returns the left channel.
    std::vector<float> play (std::int64_t& hostPosition, std::int64_t frames, int blockSize)
    {
        std::vector<float> left;
        for (std::int64_t done = 0; done < frames;)
        {
            const int n = (int) std::min<std::int64_t> (blockSize, frames - done);
            const auto b = block (n, true, hostPosition);
            left.insert (left.end(), b.left.begin(), b.left.end());
            hostPosition += n;
            done += n;
        }
        return left;
    }

    // Track 0 selected in SYNC with a 96 kHz file, played from host frame 30000 on; returns the
    // host frame reached, where the file plays at twice it.
    std::int64_t startSyncTrackAt96k();

    // Track 0's slot in SYNC with a 96 kHz file, sync offset -1000: in this 48 kHz host, file
    // frame = 2 x host frame - 1000.
    SampleSlot& syncSlotOf96kFile();

    ParameterManager parameters { nullptr };
    Korvidan_PreferenceManager preferences { parameters, preferencesSection, brandName, productName };
    DiskTaskManager tasks;
    std::unique_ptr<SampleSlotTable> table;
    std::array<std::shared_ptr<SampleInfo>, 16> samples;
    Audio out { 1, 16384 };
    int nextId = 1;
};

juce::File positionFile (double rate, const juce::String& name, int channels = 2)
{
    return fixtures::positionFile (rate, positionFrames, base, name, channels);
}

std::int64_t SlotTable::startSyncTrackAt96k()
{
    samples[0] = load (positionFile (96000, "slot96000.wav"));
    setTrack (0, T::trackSync, 2);
    select (0);
    std::int64_t host = 30000;
    play (host, 2048, 512);
    EXPECT_EQ (table->getSourcePosition (0), 2 * host);
    return host;
}

juce::File constantFile (float value, const juce::String& name)
{
    fixtures::Signal signal;
    signal.sampleRate = hostRate;
    signal.channels.assign (2, std::vector<float> (48000, value));
    return fixtures::writeWav (signal, 32, name);
}
} // namespace

TEST (TransportRestartTrigger, RestartsAtMostOncePer150Milliseconds)
{
    // Times in ms; each step notes a value and consumes.
    TransportRestartTrigger trigger;
    EXPECT_FALSE (trigger.consume (1000.0)) << "nothing pending";

    trigger.notePlaying (true);
    EXPECT_TRUE (trigger.consume (1000.0));
    trigger.notePlaying (false);
    trigger.notePlaying (true);
    EXPECT_FALSE (trigger.consume (1100.0)) << "a second edge 100 ms later";
    trigger.notePlaying (false);
    trigger.notePlaying (true);
    EXPECT_FALSE (trigger.consume (1200.0)) << "100 ms after the dropped one, which counts as the previous";
    trigger.notePlaying (true);
    EXPECT_FALSE (trigger.consume (1500.0)) << "no edge while it stays on";
    trigger.notePlaying (false);
    trigger.notePlaying (true);
    EXPECT_TRUE (trigger.consume (1400.0 + 1.0)) << "more than 150 ms after the last consumed request";

    trigger.noteBSelected (true);
    EXPECT_TRUE (trigger.consume (2000.0));
    trigger.noteValue (3);
    EXPECT_TRUE (trigger.consume (3000.0));
    trigger.noteValue (3);
    EXPECT_FALSE (trigger.consume (4000.0)) << "the same track again";
    trigger.setValue (2);
    EXPECT_TRUE (trigger.consume (5000.0));
    EXPECT_EQ (trigger.getLastCue(), 2);
}

TEST_F (SlotTable, PositionRequestsWithin150MillisecondsOfTheLastExaminedAreDropped)
{
    auto& slot = *table->getSlot (0);
    struct Step
    {
        std::int64_t frame;
        double now;
        bool applied;
    };
    const Step steps[] = { { 1000, 10000.0, true }, { 2000, 10100.0, false }, { 3000, 10200.0, false }, { 4000, 10351.0, true } };
    for (const auto& s : steps)
    {
        slot.setPosition (s.frame);
        EXPECT_EQ (table->getPosition (0), s.frame) << "a pending request is the reported position";
        const auto [applied, frame] = slot.takePendingPosition (s.now);
        EXPECT_EQ (applied, s.applied) << s.now;
        EXPECT_EQ (frame, s.frame);
        EXPECT_FALSE (slot.hasPendingPosition());
    }
    EXPECT_FALSE (slot.takePendingPosition (20000.0).first) << "nothing pending";
}

namespace
{
// One step of a slot's seek decisions: a change, the time (ms) at which render then asks where to
// seek, and the answer.
struct SeekStep
{
    const char* what;
    std::function<void()> change;
    double now;
    std::optional<std::int64_t> seek;
};

void expectSeeks (SampleSlot& slot, const std::vector<SeekStep>& steps)
{
    for (const auto& s : steps)
    {
        s.change();
        EXPECT_EQ (slot.takeSeekTarget (s.now), s.seek) << s.what;
    }
}
} // namespace

SampleSlot& SlotTable::syncSlotOf96kFile()
{
    auto& slot = *table->getSlot (0);
    slot.setSample (load (positionFile (96000, "slot96000.wav")));
    slot.setPlayMode (syncMode);
    slot.setSyncOffset (-1000);
    return slot;
}

// A re-sync raised by a moved sync point.
TEST_F (SlotTable, AResyncWaitsOutTheSpacingOfRequestsInsteadOfBeingDropped)
{
    auto& slot = syncSlotOf96kFile();
    expectSeeks (slot, {
        { "the host starts", [&] { slot.setHostState (true, 30000); }, 10000.0, 59000 },
        { "the offset moves 100 ms later: it waits", [&] {
             slot.setSyncOffset (-2000);
             slot.raiseResync();
             slot.setHostState (true, 30512);
         },
          10100.0, std::nullopt },
        { "a host jump is dropped as before ...", [&] { slot.requestPosition (0, 40000); }, 10120.0, std::nullopt },
        { "... and counts as examined", [] {}, 10270.0, std::nullopt },
        { "then the re-sync goes, at this block's host frame", [&] { slot.setHostState (true, 31000); }, 10271.0, 60000 },
        { "once", [] {}, 11000.0, std::nullopt },
        { "a request applied meanwhile meets it", [&] {
             slot.raiseResync();
             slot.setPosition (5000);
         },
          12000.0, 5000 },
        { "and nothing is left", [] {}, 13000.0, std::nullopt },
        { "outside SYNC it is dropped", [&] {
             slot.raiseResync();
             slot.setPlayMode (latchMode);
         },
          14000.0, std::nullopt },
    });
    EXPECT_FALSE (slot.isResyncRaised()) << "dropped for good outside SYNC";
}

// In SYNC a host jump that the spacing drops re-syncs once the spacing allows, at the host frame
// of then; a seek of the user's that it drops stays dropped.
TEST_F (SlotTable, ADroppedHostJumpInSyncReSyncsAndADroppedSeekOfTheUsersDoesNot)
{
    auto& slot = syncSlotOf96kFile();
    const auto jump = [&] (std::int64_t host) {
        slot.setHostState (true, host);
        slot.requestPosition (0, host);
    };
    expectSeeks (slot, {
        { "the host starts", [&] { slot.setHostState (true, 30000); }, 10000.0, 59000 },
        { "a jump 50 ms later is dropped", [&] { jump (40000); }, 10050.0, std::nullopt },
        { "and another 20 ms later", [&] { jump (50000); }, 10070.0, std::nullopt },
        { "the re-sync waits 150 ms after the last", [] {}, 10220.0, std::nullopt },
        { "then goes, at this block's host frame", [&] { slot.setHostState (true, 50512); }, 10221.0, 100024 },
        { "once", [] {}, 11000.0, std::nullopt },
        { "a click on the waveform plays its frame", [&] { slot.setPosition (7000); }, 12000.0, 7000 },
        { "a second click 50 ms later is dropped", [&] { slot.setPosition (9000); }, 12050.0, std::nullopt },
        { "and B stays where the first put it", [] {}, 13000.0, std::nullopt },
    });
}

TEST_F (SlotTable, AMovedSyncOffsetReSyncsThePlayingSyncTrackAndTheLastQuickEditWins)
{
    // File frame = 2 x host frame + sync offset.
    std::int64_t host = startSyncTrackAt96k();

    juce::Thread::sleep (160); // past the spacing of the start's request
    table->setSyncOffset (-1000);
    play (host, 512, 512);
    EXPECT_EQ (table->getSourcePosition (0), 2 * host - 1000) << "heard within one block";

    // Two more within a few ms: the spacing holds the re-sync back, and it goes with the last.
    for (const std::int64_t offset : { -3000, -5000 })
    {
        table->setSyncOffset (offset);
        play (host, 512, 512);
    }
    juce::Thread::sleep (160);
    play (host, 512, 512);
    EXPECT_EQ (table->getSourcePosition (0), 2 * host - 5000);
}

TEST_F (SlotTable, ANewFileInThePlayingSyncTrackStartsWhereTheHostIs)
{
    std::int64_t host = startSyncTrackAt96k();

    // Another file dropped on the track (here at the host's rate): not from its top.
    juce::Thread::sleep (160);
    samples[0] = load (positionFile (hostRate, "slot48000.wav"));
    play (host, 512, 512);
    EXPECT_EQ (table->getSourcePosition (0), host);
}

// In SYNC, B plays where the host is however late its file comes: an alignment asked for before
// the slot could play (at the start, at a relocation, on entering SYNC) is the host's place when
// it is applied, and a new file is aligned in its first block whatever the spacing of requests.
TEST_F (SlotTable, ASyncFileThatComesLatePlaysWhereTheHostIs)
{
    enum class Late
    {
        handedOver,      // the track was empty when the host started
        loaded,          // its record was there, reporting loaded only later
        enteringSync,    // a LATCH track switched to SYNC as its new record loads
        afterRelocation, // another file dropped on the playing track right after a relocation
        withItAtOnce,    // a LATCH track switched to SYNC as a new file comes, right after a seek
    };
    struct Case
    {
        const char* what;
        Late late;
        double fileRate;
        int blocks; // played before the file can play
    };
    const Case cases[] = {
        { "handed over after one block", Late::handedOver, hostRate, 1 },
        { "handed over after a second", Late::handedOver, hostRate, 94 },
        { "handed over after a second, at twice the host's rate", Late::handedOver, 96000, 94 },
        { "loaded after one block", Late::loaded, hostRate, 1 },
        { "loaded after a second", Late::loaded, hostRate, 94 },
        { "entering SYNC, loaded after one block", Late::enteringSync, hostRate, 1 },
        { "entering SYNC, loaded after a second", Late::enteringSync, 96000, 94 },
        { "dropped right after a relocation", Late::afterRelocation, hostRate, 0 },
        { "entering SYNC with a new file right after a seek", Late::withItAtOnce, hostRate, 0 },
    };

    // A track of its own for each case.
    for (int t = 0; t < (int) std::size (cases); ++t)
    {
        const auto& c = cases[t];
        SCOPED_TRACE (c.what);
        const auto file = positionFile (c.fileRate, "slot" + juce::String (c.fileRate) + ".wav");
        auto& record = samples[(size_t) t];
        select (t);
        std::int64_t host = 30000;

        if (c.late != Late::handedOver && c.late != Late::loaded)
        {
            record = load (positionFile (44100, "slot44100.wav"));
            setTrack (t, T::trackSync, c.late == Late::afterRelocation ? 2 : 0);
            play (host, 4096, 512);
        }

        if (c.late == Late::afterRelocation || c.late == Late::withItAtOnce)
        {
            if (c.late == Late::afterRelocation)
                host += 48000;
            else
                table->setPosition (t, 1000);
            play (host, 512, 512);
            record = load (file);
            setTrack (t, T::trackSync, 2);
        }
        else
        {
            setTrack (t, T::trackSync, 2);
            record = c.late == Late::handedOver ? nullptr : load (file, false);
            play (host, 512 * c.blocks, 512);
            if (c.late == Late::handedOver)
                record = load (file);
            record->setLoaded();
        }

        const auto heard = play (host, 512, 512);
        EXPECT_EQ (table->getSourcePosition (t), table->getSlot (t)->convertHostPosition (host));
        if (c.fileRate == hostRate)
            EXPECT_EQ (fixtures::frameOf (heard.back(), base), host - 1) << "the block's last frame";
    }
}

TEST_F (SlotTable, HostFramesBecomeFileFramesExactly)
{
    auto& slot = *table->getSlot (0);
    EXPECT_EQ (slot.convertHostPosition (12345), 12345) << "no sample: unchanged";

    struct Case
    {
        double fileRate, hostRate;
        std::int64_t host, file;
    };
    const Case cases[] = { { 48000, 44100, 44100, 48000 }, { 44100, 48000, 48000, 44100 }, { 44100, 48000, 1000, 918 }, { 44100, 48000, -1000, -918 } };
    for (const auto& c : cases)
    {
        table->setHostSampleRate (c.hostRate);
        slot.setSample (load (positionFile (c.fileRate, "slot" + juce::String (c.fileRate) + ".wav")));
        EXPECT_EQ (slot.convertHostPosition (c.host), c.file) << c.fileRate << " in " << c.hostRate;
    }

    // At equal rates every host frame is its own file frame (host / R x r would miss some by one).
    table->setHostSampleRate (44100.0);
    slot.setSample (load (positionFile (44100, "slot44100.wav")));
    for (std::int64_t h = -5000; h < 300000; ++h)
        ASSERT_EQ (slot.convertHostPosition (h), h);
}

TEST_F (SlotTable, FadeInAfterATrackChangeRisesOver480FramesWhateverTheBlockSize)
{
    samples[0] = load (constantFile (0.25f, "quarter.wav"));
    samples[1] = load (constantFile (0.5f, "half.wav"));

    select (0);
    std::int64_t host = 0;
    EXPECT_EQ (play (host, 64, 64).front(), 0.25f) << "no fade-in for the first track ever";

    for (const int blockSize : { 32, 100, 480, 512, 4096 })
    {
        select (0);
        play (host, 2000, blockSize);

        select (1);
        const auto after = play (host, 2000, blockSize);
        for (int k = 0; k < 2000; ++k)
        {
            const float expected = 0.5f * (k < 480 ? (float) k / 480.0f : 1.0f);
            ASSERT_NEAR (after[(size_t) k], expected, 1e-7f) << "frame " << k << " after the change, block " << blockSize;
        }
    }
}

TEST_F (SlotTable, ASyncTrackSelectedWhilePlayingJumpsToTheHostAndFadesIn)
{
    samples[0] = load (positionFile (hostRate, "slot48000.wav"));
    samples[1] = load (positionFile (hostRate, "slot48000.wav"));
    setTrack (1, T::trackSync, 2);
    select (0);

    std::int64_t host = 30000;
    play (host, 4096, 512);
    select (1);
    const auto after = play (host, 1024, 256);
    for (int k = 0; k < 1024; ++k)
    {
        const float file = (float) ((double) (base + 30000 + 4096 + k) * fixtures::positionUnit);
        ASSERT_NEAR (after[(size_t) k], file * (k < 480 ? (float) k / 480.0f : 1.0f), 1e-9f) << k;
    }
}

TEST_F (SlotTable, OnlyJumpsOfMoreThanOneHostFrameResyncSyncSlots)
{
    setTrack (2, T::trackSync, 2);
    setTrack (3, T::trackSync, 2);
    select (5);
    auto& a = *table->getSlot (2);
    auto& b = *table->getSlot (3);
    const auto clear = [&] { a.takePendingPosition (1e12); b.takePendingPosition (1e12); };

    block (100, true, 1000); // the mode change itself asks for the host position
    EXPECT_EQ (table->getPosition (2), 1000);
    clear();

    block (100, true, 1101); // 1 frame off the expected 1100
    EXPECT_FALSE (a.hasPendingPosition());
    block (100, true, 1203); // 2 frames off the expected 1201
    EXPECT_EQ (table->getPosition (2), 1203);
    EXPECT_EQ (table->getPosition (3), 1203);
    EXPECT_FALSE (table->getSlot (5)->hasPendingPosition()) << "LATCH ignores host jumps";
    clear();

    block (100, false, 1303); // the play state changes
    EXPECT_EQ (table->getPosition (3), 1303);
    clear();

    // Hosts may report any frame: from the last one an int64 holds to the first is a jump too.
    block (100, false, std::numeric_limits<std::int64_t>::max() - 100);
    clear();
    block (100, false, std::numeric_limits<std::int64_t>::min());
    EXPECT_TRUE (a.hasPendingPosition());
    EXPECT_LT (table->getPosition (2), 0);
}

// A request as far as an int64 goes plays as any past the end: LATCH rewinds to the top.
TEST_F (SlotTable, ARequestAtTheLastFrameRewindsLikeAnyPastTheEnd)
{
    samples[0] = load (positionFile (hostRate, "slot48000.wav"));
    table->useStreamingSources(); // the voice that adds block lengths to the frame it seeks
    select (0);

    std::int64_t host = 0;
    play (host, 2048, 512);
    table->setPosition (0, std::numeric_limits<std::int64_t>::max());
    const auto after = play (host, 2048, 512);
    for (std::int64_t k = 0; k < 2048; ++k)
        ASSERT_EQ (fixtures::frameOf (after[(size_t) k], base), k) << k;
}

TEST_F (SlotTable, RestartsSendEachModeWhereItBelongs)
{
    // Tracks without records keep their requests pending, so they can be read back.
    select (15);
    for (int t = 0; t < 15; ++t)
    {
        setTrack (t, T::selectedCue, 1);
        setTrack (t, T::cue1Active + 1, 1);
        setTrack (t, T::cue1Frame + 1, 5000);
    }

    struct Case
    {
        int track;
        int mode;
        double cue;
        bool active;
        std::int64_t afterRestart;
    };
    const Case cases[] = {
        { 0, 0, 1, true, 5000 }, // LATCH to its active cue
        { 1, 1, 1, true, 5000 }, // CUE
        { 2, 3, 1, true, 5000 }, // MANUAL
        { 3, 0, 1, false, 0 },   // an inactive cue sends it to frame 0
        { 4, 2, 1, true, -1 },   // SYNC ignores restarts
        { 5, 1, 7, true, 0 },    // a cue outside 0..4 counts as no cue
        { 6, 1, -1, true, 0 },
        { 7, 1, 1e300, true, 0 },
    };
    for (const auto& c : cases)
    {
        setTrack (c.track, T::trackSync, c.mode);
        setTrack (c.track, T::selectedCue, c.cue);
        setTrack (c.track, T::cue1Active + 1, c.active ? 1 : 0);
    }

    block (64, false, 0);
    for (const auto& c : cases)
        table->getSlot (c.track)->takePendingPosition (1e12);

    block (64, false, 64, true);
    for (const auto& c : cases)
    {
        auto& slot = *table->getSlot (c.track);
        EXPECT_EQ (slot.hasPendingPosition(), c.afterRestart >= 0) << "track " << c.track;
        if (c.afterRestart >= 0)
            EXPECT_EQ (table->getPosition (c.track), c.afterRestart) << "track " << c.track;
        slot.takePendingPosition (1e12);
    }

    // The restart request of a state restore moves only LATCH tracks with an active cue.
    EXPECT_FALSE (table->requestRestart());
    block (64, false, 128);
    for (const auto& c : cases)
        EXPECT_EQ (table->getSlot (c.track)->hasPendingPosition(), c.track == 0) << "track " << c.track;
}

TEST_F (SlotTable, ASelectionOutsideTheTracksRendersNothing)
{
    const auto sample = load (positionFile (hostRate, "slot48000.wav"));
    samples.fill (sample);

    for (const double selected : { 16.0, -1.0, 99.0, 1e300, -1e300 })
    {
        select (selected);
        std::int64_t host = 0;
        for (const float x : play (host, 2048, 512))
            ASSERT_EQ (x, 0.0f) << selected;
        EXPECT_EQ (table->firstActiveSlot(), -1);
    }

    select (3);
    std::int64_t host = 0;
    EXPECT_NE (play (host, 512, 512)[100], 0.0f);
    EXPECT_EQ (table->firstActiveSlot(), 3);
}

TEST_F (SlotTable, OutputIsGuardedAndMonoPlaysOnBothChannels)
{
    fixtures::Signal hot;
    hot.sampleRate = hostRate;
    hot.channels.assign (1, std::vector<float> (4800, 0.5f));
    hot.channels[0][1] = 12.0f;
    hot.channels[0][2] = -9.0f;
    hot.channels[0][3] = std::numeric_limits<float>::quiet_NaN();
    hot.channels[0][4] = std::numeric_limits<float>::infinity();
    hot.channels[0][5] = 1.0e-40f; // a denormal passes
    samples[0] = load (fixtures::writeWav (hot, 32, "hot.wav"));
    select (0);

    const auto b = block (8, true, 0);
    const float g = 7.943282f;
    const float expected[] = { 0.5f, g, -g, 0.0f, 0.0f, 1.0e-40f, 0.5f, 0.5f };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (b.left[(size_t) i], expected[i]) << i;
        EXPECT_EQ (b.right[(size_t) i], expected[i]) << i;
    }
}

TEST_F (SlotTable, SyncLoopsAreTheHostLoopInFileFrames)
{
    // A 96 kHz file in a 48 kHz host: the host loop 48000..96000 is 96000..192000 in the file.
    samples[0] = load (positionFile (96000, "slot96000.wav"));
    setTrack (0, T::trackSync, 2);
    select (0);
    table->setSyncOffset (0);
    table->setHostLoop (true, 48000, 96000);

    std::int64_t host = 90000;
    play (host, 5000, 500);
    EXPECT_EQ (table->getSourcePosition (0), 190000);
    play (host, 2000, 500);
    EXPECT_EQ (table->getSourcePosition (0), 96000 + 2000) << "wrapped at the file frame of the host loop's end";

    // With a sync offset both ends move with it.
    table->setSyncOffset (-1000);
    play (host, 500, 500);                    // the slot takes the offset
    table->getSlot (0)->setPosition (188000); // in SYNC: less the offset, added back on render
    juce::Thread::sleep (160);
    play (host, 2000, 500);
    EXPECT_EQ (table->getSourcePosition (0), 188000 + 2000 * 2 - 96000) << "loop 95000..191000";
}
