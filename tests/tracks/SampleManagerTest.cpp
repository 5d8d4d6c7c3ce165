/*
 * Tests SampleManager, which gives sample files to tracks 0..15, publishes them through a
 * versioned SampleTable, queues disk tasks on the two DiskTaskManager workers, and posts
 * EventSampleManager events to its listeners. The fixture starts the workers only when a test
 * wants completions to run. It pumps the message queue by hand so that events reach EventLog,
 * which keeps them as (kind, track) pairs. The tests cover loading every container format with
 * tags, check and load codes, event order for move, swap, remove and clear, and dropping
 * completions of replaced loads. They also cover loudness requests from other threads, restores,
 * releasing records only on the message thread, and a stress run across several threads.
 */
#include "TrackFixtures.h"

#include "core/EventListener.h"
#include "tracks/DiskTaskManager.h"
#include "tracks/SampleManager.h"
#include "tracks/SampleTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace juce
{
// Declared here so the tests can dispatch pending messages themselves. With true it returns false
// instead of waiting when the queue is empty, which ends the loop in pump().
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace korvix;
namespace fx = korvix::fixtures;

namespace
{
using Kind = EventSampleManager::Kind;
using Seen = std::pair<int, int>; // kind, track

// Delivers every message posted so far on the calling thread, which is the thread the tests treat
// as the message thread.
void pump()
{
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}
}

// Pumps the message queue until the condition holds.
bool waitUntil (const std::function<bool()>& condition, int milliseconds = 30000)
{
    // The default deadline is 30 seconds, which leaves room for slow decodes under a sanitizer.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    for (;;)
    {
        // Pumps before each check, so a condition that depends on delivered events or on deferred
        // requests can become true.
        pump();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
}

// Records each event posted to listener channel 0, in the order it is delivered.
struct EventLog : EventListener
{
    // Subscribes in the constructor and unsubscribes in the destructor, so the subscription lasts
    // exactly as long as the log.
    explicit EventLog (SampleManager& m) : manager (m) { manager.addListener (0, this); }
    ~EventLog() override { manager.removeListener (0, this); }

    void handleEvent (const Event& e) override
    {
        // A failed ASSERT here returns from the handler without recording anything, and the test
        // still fails.
        const auto* s = dynamic_cast<const EventSampleManager*> (&e);
        EXPECT_EQ (e.type, 0);
        ASSERT_NE (s, nullptr);
        // The pair is (event value, track), where the value is the event's kind.
        seen.emplace_back (e.value, s->track);
    }

    // Pumps first so that events already posted are included, then returns the log and leaves it
    // empty.
    std::vector<Seen> take()
    {
        pump();
        return std::exchange (seen, {});
    }

    // Does not pump; callers such as waitUntil do the pumping.
    int count (int kind, int track) const
    {
        return (int) std::count (seen.begin(), seen.end(), Seen { kind, track });
    }

    SampleManager& manager;
    std::vector<Seen> seen;
};

// The non-ASCII artist and title written into every tagged file and compared after loading, to
// check that tags come through as UTF-8.
const juce::String artist (juce::CharPointer_UTF8 ("Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m"));                         // Zoë Ångström
const juce::String title (juce::CharPointer_UTF8 ("\xd0\x9d\xd0\xbe\xd1\x87\xd1\x8c \xe2\x80\x94 \xe5\xa4\x9c")); // Ночь — 夜

// One reference file per format, encoded by the ffmpeg command with artist and title tags.
juce::File tagged (const juce::String& name, juce::StringArray arguments, double rate = 44100.0, int channels = 2)
{
    // One second of 16-bit chirps at the given rate and channel count, used as the encoder's
    // input.
    const auto source = fx::writeWav (fx::chirps (rate, channels, 1.0, 16), 16, name + ".source.wav");
    // The tag options are appended after the codec arguments supplied by the caller.
    arguments.addArray ({ "-metadata", "artist=" + artist, "-metadata", "title=" + title });
    return fx::encode (source, name, arguments);
}

juce::File smallWav (const juce::String& name, double rate = 44100.0, int channels = 2, double seconds = 0.3)
{
    return fx::writeWav (fx::chirps (rate, channels, seconds, 16), 16, name);
}

// A worker is idle when it has read every task written to it; both workers must be idle.
bool workersIdle (DiskTaskManager& disk)
{
    return disk.getWorkerA().getReadCount() == disk.getWorkerA().getWriteCount()
           && disk.getWorkerB().getReadCount() == disk.getWorkerB().getWriteCount();
}

// Workers start only when a test asks, so that what the message thread posts can be told
// apart from what the completions post later.
class SampleManagerTest : public ::testing::Test
{
protected:
    // The destructor body runs before any member is destroyed, so the workers stop before a
    // completion could reach a manager or log that is being torn down.
    ~SampleManagerTest() override { disk.stopWorkers(); }

    void startWorkers() { disk.start(); }

    // Waits until the workers are idle, then pumps once more to deliver what the last completions
    // posted. The pump runs only if the wait succeeded.
    bool settle()
    {
        return waitUntil ([this] { return workersIdle (disk); }) && (pump(), true);
    }

    bool waitLoaded (int track)
    {
        return waitUntil ([this, track] { return manager.isSampleReady (track); });
    }

    // Declaration order matters: the manager uses the disk manager and the log listens to the
    // manager, so destruction unsubscribes the log first and destroys the disk manager last.
    DiskTaskManager disk;
    SampleManager manager { disk };
    EventLog events { manager };
};
} // namespace

//==============================================================================
TEST (SampleTable, ReplacedSnapshotsLiveWhileReadAndGoOnceNoReaderHoldsThem)
{
    SampleTable table;
    std::array<SampleTableSnapshot::Entry, 16> entries;
    // Track 3 gets a record with id 7 and load id 7; the other fifteen entries stay default.
    entries[3] = { std::make_shared<SampleInfo> (7, "", 1, 0.15f), nullptr, 7 };

    {
        // The reader keeps the table's version 0 alive for as long as it is in scope.
        const SampleTable::Reader first (table);
        EXPECT_EQ (first->getVersion(), 0u);
        EXPECT_EQ (first->getSample (3), nullptr);

        table.publish (entries);
        // collect() reports one snapshot still kept, the replaced version 0 that `first` is
        // reading.
        EXPECT_EQ (table.collect(), 1u); // still read

        const SampleTable::Reader second (table);
        EXPECT_EQ (second->getVersion(), 1u);
        EXPECT_EQ (second->findTrack (7), 3);
        EXPECT_EQ (second->getLoadId (3), 7);
        EXPECT_EQ (second->findTrack (8), -1);
        EXPECT_EQ (first->getSample (3), nullptr); // the old one is unchanged
        // Indexes outside 0..15 give an empty entry with a null sample and load id -1.
        EXPECT_EQ ((*second)[16].sample, nullptr);
        EXPECT_EQ ((*second)[-1].loadId, -1);
        EXPECT_NE (second->getLoadedSample (3), nullptr); // a missing-file record counts as loaded
    }

    // Once both readers have left scope, nothing replaced is kept any longer.
    EXPECT_EQ (table.collect(), 0u);
}

//==============================================================================
TEST_F (SampleManagerTest, LoadsEveryFormatWithItsRecordsTagsAndWaveform)
{
    struct Case
    {
        juce::File file;
        double rate;
        int channels;
        bool lossless;
        juce::String extension;
    };

    // One case per container. `lossless` decides whether the decoded length must match exactly or
    // only to within two frames.
    const std::vector<Case> cases {
        { tagged ("tags.wav", { "-c:a", "pcm_s16le" }), 44100, 2, true, "WAV" },
        { tagged ("tags.aif", { "-c:a", "pcm_s16be", "-write_id3v2", "1" }, 48000), 48000, 2, true, "AIF" },
        { tagged ("tags.aiff", { "-c:a", "pcm_s24be", "-write_id3v2", "1" }, 44100, 1), 44100, 1, true, "AIFF" },
        { tagged (juce::String (juce::CharPointer_UTF8 ("n\xc3\xa4me \xe5\xa4\x9c.flac")), { "-c:a", "flac" }, 96000), 96000, 2, true, "FLAC" },
        { tagged ("tags.ogg", { "-c:a", "libvorbis", "-q:a", "6" }), 44100, 2, false, "OGG" },
        { tagged ("tags.mp3", { "-c:a", "libmp3lame", "-b:a", "192k" }), 44100, 2, false, "MP3" },
        { tagged ("tags.m4a", { "-c:a", "alac" }, 48000), 48000, 2, true, "M4A" },
        { tagged ("aac.M4A", { "-c:a", "aac", "-b:a", "192k" }), 44100, 2, false, "M4A" },
    };

    // Workers start before loading, so the preload and overview tasks run alongside the loads.
    startWorkers();
    for (int t = 0; t < (int) cases.size(); ++t)
        ASSERT_EQ (manager.addSample (t, cases[(size_t) t].file.getFullPathName()), SampleManager::fileOk) << cases[(size_t) t].file.getFileName();

    EXPECT_EQ (manager.getNumSamples(), (int) cases.size());

    for (int t = 0; t < (int) cases.size(); ++t)
    {
        const auto& c = cases[(size_t) t];
        SCOPED_TRACE (c.file.getFileName());
        // The load and the waveform finish separately, so the test waits for each.
        ASSERT_TRUE (waitLoaded (t));
        ASSERT_TRUE (waitUntil ([&] { auto w = manager.getWaveformInfo (t); return w != nullptr && w->getState() == WaveformInfo::stateReady; }));

        const auto sample = manager.getSampleInfo (t);
        EXPECT_EQ (sample->getPath(), c.file.getFullPathName());
        EXPECT_EQ (sample->getExtension(), c.extension);
        // Every added file gets stream mode 1, lossless or not.
        EXPECT_EQ (sample->getStreamMode(), 1);
        EXPECT_EQ (sample->getSampleRate(), c.rate);
        EXPECT_EQ (sample->getChannels(), c.channels);
        // Loudness stays unmeasured until someone asks for it.
        EXPECT_EQ (sample->getLoudness(), SampleInfo::notMeasured);
        // The table's load id for the track is the id of the record it holds.
        EXPECT_EQ (manager.readTable()->getLoadId (t), sample->getId());

        // Artist and title come through as UTF-8, whatever the container's tag format.
        EXPECT_EQ (sample->getArtist(), artist);
        EXPECT_EQ (sample->getTitle(), title);

        const auto source = (int64_t) c.rate; // one second
        // Lossy: the encoder's delay and padding removed, to within the decoders' frame or two.
        if (c.lossless)
            EXPECT_EQ (sample->getLength(), source);
        else
            EXPECT_LE (std::abs (sample->getLength() - source), 2);

        // The preload task filled the buffer with the file's first 0.15 s.
        const auto decoded = fx::decode (c.file);
        const auto* buffer = sample->getBuffer();
        ASSERT_NE (buffer, nullptr);
        // The preload length in frames is 0.15 s times the rate: 6615 at 44100, 7200 at 48000 and
        // 14400 at 96000.
        const auto preload = (int64_t) (0.15f * c.rate);
        ASSERT_TRUE (buffer->hasLength (preload));
        // Checks every 97th frame of each channel for exact equality with the reference decoder's
        // output.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int64_t i = 0; i < preload; i += 97)
                ASSERT_EQ (buffer->getSamplePointer (ch, 0)[i], decoded.samples[(size_t) ch][(size_t) i]) << "frame " << i;

        const auto waveform = manager.getWaveformInfo (t);
        EXPECT_EQ (waveform->getLength(), sample->getLength());
        EXPECT_GT (waveform->getDetailCount(), 0);
    }

    // Every load got its own id, and each track saw its events.
    EXPECT_EQ (manager.peekNextId(), (int) cases.size());
    // Lets every completion post its event before the counts are taken.
    ASSERT_TRUE (settle());
    for (int t = 0; t < (int) cases.size(); ++t)
    {
        EXPECT_EQ (events.count (Kind::sampleChanged, t), 2) << t;   // addSample, preload
        EXPECT_EQ (events.count (Kind::overviewChanged, t), 2) << t; // queued, ready
    }
}

TEST_F (SampleManagerTest, CheckCodesAndWhatEachLeavesInTheTable)
{
    // The held file is reloaded into track 5 before each case, so each case starts from a fresh
    // record.
    const auto held = smallWav ("held.wav");
    const auto upper = smallWav ("UPPER.WAV");
    const auto fastest = smallWav ("192k.wav", 192000.0, 2, 0.05);
    const auto threeChannels = smallWav ("three.wav", 44100.0, 3);
    // A header claiming 192001 Hz, one above the 192 kHz file that loads, gives code 5.
    const auto tooFast = fx::writeBytes ("192001.wav", fx::wavBytes (2, 192001, 16, 4000));
    const auto garbage = fx::writeBytes ("garbage.wav", juce::MemoryBlock ("not a riff file at all", 22));
    // A 200 Hz header gives code 2, the same as bytes that are not a RIFF file.
    const auto lowRate = fx::writeBytes ("low-rate.wav", fx::wavBytes (1, 200, 16, 4000));
    const auto text = fx::writeBytes ("notes.txt", juce::MemoryBlock ("x", 1));

    struct Case
    {
        juce::String path;
        // What checkSampleFile returns for the path.
        int check;
        // What addSample returns for the path, which can differ from the check code.
        int load;
        bool replaces; // the track's previous record goes
    };

    // Missing files, whether absolute or relative, check as 1 but load with 0 and replace the
    // record. The empty path is refused with 3, like the text file.
    const std::vector<Case> cases {
        { upper.getFullPathName(), 0, 0, true },
        { fastest.getFullPathName(), 0, 0, true },
        { text.getFullPathName(), 3, 3, false },
        { threeChannels.getFullPathName(), 4, 4, false },
        { tooFast.getFullPathName(), 5, 5, false },
        { garbage.getFullPathName(), 2, 2, false },
        { lowRate.getFullPathName(), 2, 2, false },
        { fx::folder().getChildFile ("gone.wav").getFullPathName(), 1, 0, true },
        { "relative/gone.wav", 1, 0, true },
        { "", 3, 3, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // loadSample returns 0 here; its events are discarded next, so the case sees only its own.
        ASSERT_EQ (manager.loadSample (5, held.getFullPathName()), 0);
        const auto before = manager.readTable()->getSample (5);
        events.take();

        EXPECT_EQ (manager.checkSampleFile (c.path), c.check);
        EXPECT_EQ (manager.addSample (5, c.path), c.load);

        const auto after = manager.readTable()->getSample (5);
        // A refused load keeps the same record in the table.
        EXPECT_EQ (after != before, c.replaces);
        if (c.replaces)
        {
            EXPECT_EQ (after->getPath(), c.path);
            // A replacing load posts kind 2 for the old record, then kind 3, then kind 1. A
            // missing file (check code 1) posts no kind 3.
            EXPECT_EQ (events.take(), (c.check == 1 ? std::vector<Seen> { { 2, 5 }, { 1, 5 } }
                                                    : std::vector<Seen> { { 2, 5 }, { 3, 5 }, { 1, 5 } }));
        }
        else
        {
            // Refused: nothing changes, and addSample still reports the track.
            EXPECT_EQ (events.take(), (std::vector<Seen> { { 1, 5 } }));
        }
    }

    // A missing file keeps its track and path: loaded, not ready, no waveform, no tasks.
    const auto queued = disk.getWorkerA().getWriteCount() + disk.getWorkerB().getWriteCount();
    // Track 2 gets a path that does not exist; the checks below show what such a record holds.
    manager.addSample (2, fx::folder().getChildFile ("missing.wav").getFullPathName());
    ASSERT_NE (manager.getSampleInfo (2), nullptr);
    EXPECT_FALSE (manager.getSampleInfo (2)->isAvailable());
    EXPECT_FALSE (manager.isSampleReady (2));
    EXPECT_EQ (manager.getWaveformInfo (2), nullptr);
    // A missing file queues no task on either worker.
    EXPECT_EQ (disk.getWorkerA().getWriteCount() + disk.getWorkerB().getWriteCount(), queued);

    // Tracks outside 0..15 are ignored.
    events.take();
    // The version is recorded so the test can show that out-of-range calls do not republish the
    // table.
    const auto tableVersion = manager.readTable()->getVersion();
    // Tracks 16 and -1 are refused with fileUnreadable.
    EXPECT_EQ (manager.addSample (16, held.getFullPathName()), SampleManager::fileUnreadable);
    EXPECT_EQ (manager.addSample (-1, held.getFullPathName()), SampleManager::fileUnreadable);
    manager.removeSample (16);
    EXPECT_FALSE (manager.moveSample (2, 16));
    EXPECT_FALSE (manager.swapSamples (-1, 2));
    manager.measureLoudness (99);
    EXPECT_EQ (manager.getSampleInfo (16), nullptr);
    // The table keeps its version, so none of these calls published anything.
    EXPECT_EQ (manager.readTable()->getVersion(), tableVersion);
    EXPECT_TRUE (events.take().empty());
}

TEST_F (SampleManagerTest, EventsOfLoadMoveSwapRemoveAndClearInOrder)
{
    const auto a = smallWav ("a.wav"), b = smallWav ("b.wav"), c = smallWav ("c.wav");

    // The workers are not running, so the load stays pending after posting kind 3 and kind 1.
    manager.addSample (0, a.getFullPathName());
    EXPECT_EQ (events.take(), (std::vector<Seen> { { 3, 0 }, { 1, 0 } }));

    // A track that is still loading can be neither moved nor swapped.
    EXPECT_FALSE (manager.moveSample (0, 1));
    EXPECT_FALSE (manager.swapSamples (0, 1));
    EXPECT_FALSE (manager.moveSample (9, 1)); // empty
    // A record that is still loading is not handed out.
    EXPECT_EQ (manager.getSampleInfo (0), nullptr);
    // The pending load already counts as a sample.
    EXPECT_EQ (manager.getNumSamples(), 1);

    manager.addSample (1, b.getFullPathName());
    manager.addSample (2, c.getFullPathName());
    // All three loads are queued before the workers start.
    startWorkers();
    for (int t = 0; t < 3; ++t)
        ASSERT_TRUE (waitLoaded (t));
    ASSERT_TRUE (settle());
    events.take();

    const auto recordA = manager.getSampleInfo (0);
    const auto recordB = manager.getSampleInfo (1);
    const auto recordC = manager.getSampleInfo (2);

    // Move onto an empty track.
    EXPECT_TRUE (manager.moveSample (0, 7));
    // The source track gets kind 2 and the target gets kind 1.
    EXPECT_EQ (events.take(), (std::vector<Seen> { { 2, 0 }, { 1, 7 } }));
    EXPECT_EQ (manager.getSampleInfo (7), recordA);
    EXPECT_EQ (manager.getSampleInfo (0), nullptr);
    EXPECT_NE (manager.getWaveformInfo (7), nullptr); // the waveform moves with it

    // Move onto a loaded track replaces it.
    EXPECT_TRUE (manager.moveSample (7, 1));
    // Replacing posts kind 2 for the target's old record, kind 2 for the source, then kind 1 for
    // the target.
    EXPECT_EQ (events.take(), (std::vector<Seen> { { 2, 1 }, { 2, 7 }, { 1, 1 } }));
    EXPECT_EQ (manager.getSampleInfo (1), recordA);
    // Only A on track 1 and C on track 2 remain; B was replaced.
    EXPECT_EQ (manager.getNumSamples(), 2);

    // Onto itself: nothing changes.
    EXPECT_TRUE (manager.moveSample (1, 1));
    EXPECT_TRUE (manager.swapSamples (1, 1));
    // Track 7 is empty now, so moving it onto itself fails, while the loaded track 1 succeeds.
    EXPECT_FALSE (manager.moveSample (7, 7));
    EXPECT_TRUE (events.take().empty());
    EXPECT_EQ (manager.getSampleInfo (1), recordA);

    // Swap two loaded tracks.
    EXPECT_TRUE (manager.swapSamples (1, 2));
    // Both tracks get kind 2, then only track 2 gets kind 1.
    EXPECT_EQ (events.take(), (std::vector<Seen> { { 2, 2 }, { 2, 1 }, { 1, 2 } }));
    EXPECT_EQ (manager.getSampleInfo (1), recordC);
    EXPECT_EQ (manager.getSampleInfo (2), recordA);
    EXPECT_NE (manager.getWaveformInfo (1), nullptr);
    EXPECT_NE (manager.getWaveformInfo (2), nullptr);

    // Swap with an empty track is a move.
    EXPECT_TRUE (manager.swapSamples (2, 12));
    EXPECT_EQ (events.take(), (std::vector<Seen> { { 2, 2 }, { 1, 12 } }));
    EXPECT_EQ (manager.getSampleInfo (12), recordA);

    manager.removeSample (4); // empty: nothing
    manager.removeSample (1);
    // Removing track 4 posts nothing, and removing the loaded track 1 posts only kind 2.
    EXPECT_EQ (events.take(), (std::vector<Seen> { { 2, 1 } }));

    manager.addSample (3, b.getFullPathName());
    ASSERT_TRUE (waitLoaded (3));
    ASSERT_TRUE (settle());
    events.take();

    manager.notifyAllSamples();
    // notifyAllSamples posts kind 6 for each loaded track, in track order.
    EXPECT_EQ (events.take(), (std::vector<Seen> { { 6, 3 }, { 6, 12 } }));

    manager.clear();
    // clear() posts kind 2 for each loaded track in track order, and leaves no samples.
    EXPECT_EQ (events.take(), (std::vector<Seen> { { 2, 3 }, { 2, 12 } }));
    EXPECT_EQ (manager.getNumSamples(), 0);
    (void) recordB;
}

TEST_F (SampleManagerTest, CompletionsOfAReplacedLoadPostNothing)
{
    const auto first = smallWav ("first.wav"), second = smallWav ("second.wav");

    manager.addSample (4, first.getFullPathName());
    // The first load's id, kept so stale completions can be sent with it later.
    const int oldId = manager.readTable()->getLoadId (4);
    manager.addSample (4, second.getFullPathName());
    // The first load's kind 3 and kind 1, then kind 2 as it is replaced, then the second load's
    // kind 3 and kind 1.
    EXPECT_EQ (events.take(), (std::vector<Seen> { { 3, 4 }, { 1, 4 }, { 2, 4 }, { 3, 4 }, { 1, 4 } }));

    // Both loads' tasks run; only the current load's completions are reported.
    startWorkers();
    ASSERT_TRUE (waitLoaded (4));
    ASSERT_TRUE (settle());
    // Extra time for any late completion of the replaced load to post, if it were going to.
    std::this_thread::sleep_for (std::chrono::milliseconds (60));
    auto later = events.take();
    // Sorted, because the two workers can finish in either order.
    std::sort (later.begin(), later.end());
    EXPECT_EQ (later, (std::vector<Seen> { { 1, 4 }, { 3, 4 } }));

    // A completion for an id that no track holds, of any type, is ignored.
    const auto stale = std::make_shared<SampleInfo> (oldId, first.getFullPathName(), 1, 0.15f);
    stale->setLoudness (-3.0f);
    for (auto type : { DiskTaskType::loadWhole, DiskTaskType::preload, DiskTaskType::streamBlock,
                       DiskTaskType::buildOverview, DiskTaskType::measureLoudness })
    {
        // Sends each task type with the replaced load's id and with an id never issued; none of
        // them may post or change the track.
        manager.diskTaskFinished (stale, type, oldId);
        manager.diskTaskFinished (stale, type, 1000);
    }
    EXPECT_TRUE (events.take().empty());
    // The stale record's loudness of -3 is not copied into track 4's record.
    EXPECT_EQ (manager.getSampleInfo (4)->getLoudness(), SampleInfo::notMeasured);
}

TEST_F (SampleManagerTest, MeasuresLoudnessAndHandsRequestsFromOtherThreadsToTheMessageThread)
{
    // The measurement itself is checked against libebur128 with the disk tasks: here the value
    // the track gets must be the one a measuring task finds.
    const auto tone = fx::writeWav (fx::sine (48000, 2, 4.0, 997.0, std::pow (10.0, -23.0 / 20.0)), 32, "tone.wav");
    // Runs a measuring task directly on this thread to get the reference value the track must
    // receive.
    const float expected = [&] {
        DiskTask task;
        task.setMeasureLoudness (std::make_shared<SampleInfo> (0, tone.getFullPathName(), 1, 0.15f));
        const auto sample = task.getSample();
        task.run();
        return sample->getLoudness();
    }();
    ASSERT_NEAR (expected, -23.0f, 0.2f);

    // An empty track queues no task.
    manager.measureLoudness (0); // empty: nothing queued
    EXPECT_TRUE (workersIdle (disk));

    startWorkers();
    manager.addSample (0, tone.getFullPathName());
    manager.addSample (1, tone.getFullPathName());
    ASSERT_TRUE (waitLoaded (0) && waitLoaded (1));
    ASSERT_TRUE (settle());
    events.take();

    manager.measureLoudness (0);
    ASSERT_TRUE (waitUntil ([this] { return events.count (Kind::loudnessMeasured, 0) == 1; }));
    // The exact value the direct task found.
    EXPECT_EQ (manager.getSampleInfo (0)->getLoudness(), expected);

    // From another thread (the host's automation thread may be the audio thread) the request is
    // noted and carried out on the message thread.
    std::thread ([this] { manager.measureLoudness (1); }).join();
    // Nothing is pumped during the wait, so the request made from the other thread has queued no
    // task and left loudness unmeasured.
    std::this_thread::sleep_for (std::chrono::milliseconds (150));
    EXPECT_TRUE (workersIdle (disk));
    EXPECT_EQ (manager.getSampleInfo (1)->getLoudness(), SampleInfo::notMeasured);
    // Pumping inside waitUntil carries out the noted request on this thread, which then completes
    // like the first one.
    ASSERT_TRUE (waitUntil ([this] { return events.count (Kind::loudnessMeasured, 1) == 1; }));
    EXPECT_EQ (manager.getSampleInfo (1)->getLoudness(), expected);
}

TEST_F (SampleManagerTest, RestoresRunOnTheMessageThreadUnderTheLockAndDropCompletions)
{
    const auto file = smallWav ("restored.wav");

    bool ran = false;
    // runRestore is called from a host thread, and the restore has not run by the time that thread
    // is joined.
    std::thread host ([&] {
        manager.runRestore ([&] {
            ran = juce::MessageManager::existsAndIsCurrentThread();
            manager.addSample (6, file.getFullPathName());

            // A completion arriving meanwhile finds the lock busy and is dropped.
            const int id = manager.readTable()->getLoadId (6);
            std::thread ([&] { manager.diskTaskFinished (manager.readTable()->getSample (6), DiskTaskType::preload, id); }).join();
        });
    });
    host.join();
    EXPECT_FALSE (ran);

    // Pumping runs the restore on this thread, which is the message thread.
    ASSERT_TRUE (waitUntil ([&] { return ran; }));
    // Started only now, so that no genuine completion can meet the held lock.
    startWorkers();
    ASSERT_TRUE (waitLoaded (6));
    ASSERT_TRUE (settle());
    auto seen = events.take();
    // addSample's own events, then only the workers' completions.
    ASSERT_GE (seen.size(), 2u);
    // The first two events are addSample's kind 3 and kind 1.
    EXPECT_EQ (std::vector<Seen> (seen.begin(), seen.begin() + 2), (std::vector<Seen> { { 3, 6 }, { 1, 6 } }));
    // Exactly two kind 1 events: one from addSample and one from a worker's completion. The
    // completion sent during the restore added none.
    EXPECT_EQ (std::count (seen.begin(), seen.end(), Seen { 1, 6 }), 2);
}

TEST_F (SampleManagerTest, RecordsHandedOutAreReleasedOnlyOnTheMessageThread)
{
    const auto file = smallWav ("kept.wav");
    startWorkers();
    manager.addSample (0, file.getFullPathName());
    ASSERT_TRUE (waitLoaded (0));
    ASSERT_TRUE (settle());

    // What a playback slot does: take the record on the audio thread and hold it.
    std::shared_ptr<SampleInfo> slot;
    // Takes the loaded record on another thread, as a playback slot would on the audio thread.
    std::thread ([&] { slot = manager.readTable()->getLoadedSample (0); }).join();
    // Watches the record without keeping it alive.
    std::weak_ptr<SampleInfo> watch = slot;

    manager.removeSample (0);
    manager.releaseUnusedRecords();
    // The slot still holds the record, so releasing unused records leaves it alive.
    EXPECT_FALSE (watch.expired());

    // The audio thread lets go of it: still alive, freed by the manager on the message thread.
    std::thread ([&] { slot.reset(); }).join();
    // Dropping the slot's reference does not free the record, because the manager still keeps one.
    EXPECT_FALSE (watch.expired());
    manager.releaseUnusedRecords();
    EXPECT_TRUE (watch.expired());
    // Nothing is left in the manager's keep list.
    EXPECT_EQ (manager.getNumKeptRecords(), 0u);
}

//==============================================================================
// Loads, removes, moves and swaps on the message thread while an audio-thread loop reads the
// table every "block" and holds records as playback slots do, the disk workers complete the
// loads' tasks, and a host thread queues restores. Run under both sanitizers.
TEST (SampleManagerThreads, MessageThreadChangesWhileTheAudioThreadReadsAndWorkersComplete)
{
    // Includes a path that does not exist, so missing-file records are part of the mix.
    const std::vector<juce::String> files {
        smallWav ("s1.wav").getFullPathName(),
        smallWav ("s2.wav", 48000.0, 1).getFullPathName(),
        fx::encode (smallWav ("s3.source.wav"), "s3.flac", { "-c:a", "flac" }).getFullPathName(),
        fx::encode (smallWav ("s4.source.wav"), "s4.mp3", { "-c:a", "libmp3lame" }).getFullPathName(),
        fx::encode (smallWav ("s5.source.wav"), "s5.m4a", { "-c:a", "aac" }).getFullPathName(),
        fx::folder().getChildFile ("absent.wav").getFullPathName(),
    };

    // Declared outside the manager's scope, so the workers outlive the manager and are stopped
    // only after it is gone.
    DiskTaskManager disk;
    disk.start();
    {
        SampleManager manager (disk);
        int delivered = 0;
        struct Counter : EventListener
        {
            explicit Counter (int& n) : count (n) {}
            void handleEvent (const Event&) override { ++count; }
            int& count;
        } counter (delivered);
        manager.addListener (0, &counter);

        std::atomic<bool> stop { false };
        // Counts the times the audio thread held the only remaining reference to a record it
        // dropped. The test expects zero.
        std::atomic<int> lastReferenceOnAudioThread { 0 };
        std::atomic<int64_t> blocks { 0 };

        std::thread audio ([&] {
            std::array<std::shared_ptr<SampleInfo>, 16> slots;
            float sum = 0.0f;
            while (! stop.load())
            {
                {
                    // The reader is held only for one simulated block.
                    const auto table = manager.readTable();
                    for (int t = 0; t < 16; ++t)
                    {
                        const auto& record = table->getLoadedSample (t);
                        if (record != slots[(size_t) t])
                        {
                            // A use count below 2 means the slot owned the record alone, so
                            // reassigning it would free the record on the audio thread.
                            if (slots[(size_t) t] != nullptr && slots[(size_t) t].use_count() < 2)
                                ++lastReferenceOnAudioThread;
                            slots[(size_t) t] = record;
                        }
                        // Reads a sample and the rate so that the sanitizers see the audio thread
                        // touching record data.
                        if (record != nullptr && record->getBuffer() != nullptr && record->getBuffer()->hasLength (1))
                            sum += record->getBuffer()->getSamplePointer (0, 0)[0] + (float) record->getSampleRate();
                    }
                }
                // fetch_add returns the old count, so one loudness request goes out every 64
                // blocks, each for a different track.
                if ((blocks.fetch_add (1) & 63) == 0)
                    manager.measureLoudness ((int) (blocks.load() % 16));
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
            // Repeats the sole-owner check for each slot when the audio loop ends.
            for (auto& s : slots)
            {
                if (s != nullptr && s.use_count() < 2)
                    ++lastReferenceOnAudioThread;
                s.reset();
            }
            (void) sum;
        });

        std::thread host ([&] {
            for (int i = 0; i < 20 && ! stop.load(); ++i)
            {
                // Each restore loads the file at i modulo the list size onto track i modulo 16.
                manager.runRestore ([&manager, &files, i] { manager.addSample (i % 16, files[(size_t) i % files.size()]); });
                std::this_thread::sleep_for (std::chrono::milliseconds (40));
            }
        });

        // A fixed seed makes the operation sequence the same on every run.
        std::mt19937 random (7);
        const auto pick = [&random] (int n) { return (int) (random() % (unsigned) n); };
        // A count rather than a duration: under a sanitizer one load can take a second.
        for (int operation = 0; operation < 300; ++operation)
        {
            // Out of ten picks: add 3, swap 2, and 1 each for remove, move, loudness and notify.
            // The default case clears only one time in eight.
            switch (pick (10))
            {
                case 0:
                case 1:
                case 2: manager.addSample (pick (16), files[(size_t) pick ((int) files.size())]); break;
                case 3: manager.removeSample (pick (16)); break;
                case 4: manager.moveSample (pick (16), pick (16)); break;
                case 5:
                case 6: manager.swapSamples (pick (16), pick (16)); break;
                case 7: manager.measureLoudness (pick (16)); break;
                case 8: manager.notifyAllSamples(); break;
                default:
                    if (pick (8) == 0) manager.clear();
                    break;
            }
            // Delivers events, restores and deferred requests between operations.
            pump();
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }

        stop = true;
        host.join();
        audio.join();

        // Waits for the last tasks to finish, then pumps to deliver what they posted.
        ASSERT_TRUE (waitUntil ([&] { return workersIdle (disk); }));
        pump();
        manager.clear();
        // Records released by the manager can still be in use by running tasks, so the loop
        // retries the release until nothing is kept.
        ASSERT_TRUE (waitUntil ([&] { manager.releaseUnusedRecords(); return workersIdle (disk) && manager.getNumKeptRecords() == 0; }));

        EXPECT_EQ (lastReferenceOnAudioThread.load(), 0);
        // Confirms the audio loop actually ran for more than 100 blocks.
        EXPECT_GT (blocks.load(), 100);
        EXPECT_GT (delivered, 0);
        // Unsubscribes before the counter and the manager go out of scope.
        manager.removeListener (0, &counter);
    }
    disk.stopWorkers();
}
