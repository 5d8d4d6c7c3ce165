/*
 * Tests the disk task machinery. It covers the DiskTaskFIFO ring with its wrapping write and read
 * counters, DiskTaskManager handing tasks to its two workers, and DiskTask's work: streaming ring
 * blocks, preloading, measuring loudness and building overviews. Recorder is the completion
 * receiver: it stores each call's record, type, id and calling thread under a mutex, and its
 * atomic count lets the test thread wait with a timeout. Tasks are built with the task and
 * missingRecord helpers. Measured loudness is held against libebur128, and the out-of-memory
 * overview case runs in a forked child with a capped address space.
 */
#include "TrackFixtures.h"

#include "tracks/DiskTaskFIFO.h"
#include "tracks/DiskTaskManager.h"
#include "tracks/SampleInfo.h"
#include "tracks/WaveformInfo.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <tuple>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvix;
namespace fx = korvix::fixtures;

namespace
{
// One completion as Recorder received it; thread shows which worker ran the task.
struct Call
{
    SampleInfo* sample;
    DiskTaskType type;
    int id;
    juce::Thread* thread;
};

class Recorder : public DiskTaskCallable
{
public:
    // Runs on the worker thread. The count is raised only after the call is stored, so once
    // waitFor sees n, snapshot holds at least n calls.
    void diskTaskFinished (std::shared_ptr<SampleInfo> sample, DiskTaskType type, int id) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        calls.push_back ({ sample.get(), type, id, juce::Thread::getCurrentThread() });
        count.fetch_add (1, std::memory_order_release);
    }

    // Polls every millisecond until n completions have arrived or the timeout, 20 s by default,
    // has passed. It returns false on timeout, so a stuck worker fails the test instead of hanging
    // it.
    bool waitFor (int n, int milliseconds = 20000) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        while (count.load (std::memory_order_acquire) < n)
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return true;
    }

    // Returns a copy taken under the lock, so it can be called while workers are still adding
    // calls.
    std::vector<Call> snapshot()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return calls;
    }

    std::atomic<int> count { 0 };

private:
    std::mutex mutex;
    std::vector<Call> calls;
};

// Builds a measureLoudness task with the given id that reports to receiver. By default its record
// is an empty pointer.
DiskTask task (int id, DiskTaskCallable& receiver, std::shared_ptr<SampleInfo> sample = {})
{
    DiskTask t;
    t.setMeasureLoudness (std::move (sample));
    t.setId (id);
    t.setCompletion (&receiver);
    return t;
}

std::shared_ptr<SampleInfo> missingRecord (int id)
{
    // A record with id as its id and no path.
    return std::make_shared<SampleInfo> (id, juce::String(), 1, 0.15f);
}
} // namespace

// capacity + 1 tasks are queued before the thread starts, so the last one finds the ring full and
// the write count stops at capacity. The 1 ms poll interval keeps the wait short, and the
// completions must arrive as ids 0 to capacity - 1 in order.
TEST (DiskTaskFIFO, AFullRingDropsTheNextTaskAndRunsTheRestInOrder)
{
    Recorder recorder;
    DiskTaskFIFO worker;
    for (int id = 0; id <= DiskTaskFIFO::capacity; ++id)
        worker.addTask (task (id, recorder));

    EXPECT_EQ (worker.getWriteCount(), (uint32_t) DiskTaskFIFO::capacity);
    worker.setPollInterval (1);
    worker.startThread();
    ASSERT_TRUE (recorder.waitFor (DiskTaskFIFO::capacity));
    worker.stop();

    const auto calls = recorder.snapshot();
    ASSERT_EQ ((int) calls.size(), DiskTaskFIFO::capacity);
    for (int i = 0; i < DiskTaskFIFO::capacity; ++i)
        ASSERT_EQ (calls[(size_t) i].id, i);

    worker.addTask (task (99, recorder)); // a stopped worker takes nothing
    EXPECT_EQ (worker.getWriteCount(), (uint32_t) DiskTaskFIFO::capacity);
}

TEST (DiskTaskFIFO, CountersWrapAtTwoToTheThirtyTwo)
{
    Recorder recorder;
    DiskTaskFIFO worker;
    // The counters start 701 short of 2^32. After 5000 tasks the read count is 2^32 - 701 + 5000
    // mod 2^32, which is 4299.
    worker.startCountersAt (0xFFFFFFFFu - 700);
    worker.setPollInterval (1);
    worker.startThread();

    for (int id = 0; id < 5000; ++id)
    {
        // The unsigned difference of the two counters is the fill level even after the counters
        // wrap. The writer waits while the ring is full, so no task is dropped.
        while (worker.getWriteCount() - worker.getReadCount() >= (uint32_t) DiskTaskFIFO::capacity)
            std::this_thread::yield();
        worker.addTask (task (id, recorder));
    }

    ASSERT_TRUE (recorder.waitFor (5000));
    worker.stop();
    EXPECT_EQ (worker.getReadCount(), (uint32_t) (5000 - 701));
    const auto calls = recorder.snapshot();
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ (calls[(size_t) i].id, i);
}

// The message thread and the audio thread queue on worker A at once: every task that fit runs
// once, whole, in each writer's order.
TEST (DiskTaskFIFOThreads, TwoWritersLoseAndDuplicateNothing)
{
    constexpr int perWriter = 200000;
    Recorder recorder;
    DiskTaskFIFO worker;
    worker.setPollInterval (1);
    worker.startThread();

    auto messageRecord = missingRecord (1);
    auto audioRecord = missingRecord (2);
    Audio ring (1, 3, 64);

    // One DiskTask is reused and set afresh for each id. The audio writer queues stream blocks
    // cycling through blocks 0 to 2 of the ring, while the message writer queues loudness tasks.
    auto writer = [&] (bool audio) {
        DiskTask t;
        for (int id = 0; id < perWriter; ++id)
        {
            if (audio)
                t.setStreamBlock (audioRecord, &ring, id % 3, id);
            else
                t.setMeasureLoudness (messageRecord);
            t.setId (id);
            t.setCompletion (&recorder);

            // Keep the ring short of full so that nothing is dropped, yet often nearly full.
            while ((std::int32_t) (worker.getWriteCount() - worker.getReadCount()) >= DiskTaskFIFO::capacity - 2)
                std::this_thread::yield();
            worker.addTask (t);
        }
    };

    std::thread message (writer, false), audio (writer, true);
    message.join();
    audio.join();
    ASSERT_TRUE (recorder.waitFor (2 * perWriter));
    worker.stop();

    const auto calls = recorder.snapshot();
    ASSERT_EQ (calls.size(), (size_t) (2 * perWriter));
    // next holds each writer's next expected id. The two writers' tasks may interleave freely, but
    // each writer's own ids must arrive in order.
    int next[2] = { 0, 0 };
    for (const auto& call : calls)
    {
        const bool isAudio = call.sample == audioRecord.get();
        ASSERT_TRUE (isAudio || call.sample == messageRecord.get());
        ASSERT_EQ (call.type, isAudio ? DiskTaskType::streamBlock : DiskTaskType::measureLoudness);
        ASSERT_EQ (call.id, next[isAudio ? 1 : 0]++);
    }
    EXPECT_EQ (audioRecord.use_count(), 1); // every finished task dropped its reference
}

// With the worker keeping up, the ring is almost always empty, and a task's slot is often run
// before its writer has counted it: no queued task may be taken for a full ring then.
TEST (DiskTaskFIFOThreads, NoTaskIsDroppedWhileTheWorkerKeepsUp)
{
    // Only counts completions; there is no lock and nothing is recorded.
    struct Counter : DiskTaskCallable
    {
        void diskTaskFinished (std::shared_ptr<SampleInfo>, DiskTaskType, int) override { count.fetch_add (1); }
        std::atomic<int> count { 0 };
    } counter;

    constexpr int writers = 3, perWriter = 300000;
    DiskTaskFIFO worker;
    worker.startThread();
    auto record = missingRecord (3);

    auto writer = [&] {
        DiskTask t;
        for (int id = 0; id < perWriter; ++id)
        {
            t.setMeasureLoudness (record);
            t.setId (id);
            t.setCompletion (&counter);
            // Each writer waits while the ring is half full or more; with three writers checking
            // at once, that keeps the ring short of full.
            while ((std::int32_t) (worker.getWriteCount() - worker.getReadCount()) >= DiskTaskFIFO::capacity / 2)
                std::this_thread::yield();
            worker.addTask (t);
        }
    };

    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back (writer);
    for (auto& t : threads)
        t.join();

    // Waits up to about 20 s, a millisecond at a time, for every completion to arrive.
    for (int i = 0; i < 20000 && counter.count.load() < writers * perWriter; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    worker.stop();
    EXPECT_EQ (counter.count.load(), writers * perWriter);
    // A write count equal to every task queued shows that no addTask was turned away as a full
    // ring.
    EXPECT_EQ (worker.getWriteCount(), (std::uint32_t) (writers * perWriter));
}

TEST (DiskTaskManager, RoutesTasksToTheirWorkerAndReportsThroughTheCallable)
{
    Recorder recorder;
    DiskTaskManager manager;
    manager.setCallable (&recorder);
    manager.start();
    EXPECT_EQ (manager.getWorkerA().getPollInterval(), 10);
    EXPECT_EQ (manager.getWorkerB().getPollInterval(), 50);
    // 6615 frames is 0.15 s at 44100 Hz.
    EXPECT_EQ (manager.getBufferSamples (44100.0), 6615);

    auto sample = missingRecord (5);
    Audio ring (1, 3, 100);
    // One task of each type is queued, with id 40 plus its type's value, so every completion's id
    // can be checked against its type.
    const DiskTaskType types[] = { DiskTaskType::loadWhole, DiskTaskType::preload, DiskTaskType::streamBlock,
                                   DiskTaskType::buildOverview, DiskTaskType::measureLoudness };
    for (auto type : types)
    {
        DiskTask t;
        switch (type)
        {
            case DiskTaskType::loadWhole: t.setLoadWhole (sample, nullptr); break;
            case DiskTaskType::preload: t.setPreload (sample, 10); break;
            case DiskTaskType::streamBlock: t.setStreamBlock (sample, &ring, 1, 0); break;
            case DiskTaskType::buildOverview: t.setBuildOverview (sample, std::make_shared<WaveformInfo> (*sample)); break;
            case DiskTaskType::measureLoudness: t.setMeasureLoudness (sample); break;
        }
        t.setId (40 + (int) type);
        manager.addTask (t);
    }

    ASSERT_TRUE (recorder.waitFor (5));
    for (const auto& call : recorder.snapshot())
    {
        EXPECT_EQ (call.id, 40 + (int) call.type);
        EXPECT_EQ (call.sample, sample.get());
        // loadWhole, preload and streamBlock must run on worker A; buildOverview and
        // measureLoudness on worker B.
        const bool onA = call.type == DiskTaskType::loadWhole || call.type == DiskTaskType::preload || call.type == DiskTaskType::streamBlock;
        EXPECT_EQ (call.thread, onA ? (juce::Thread*) &manager.getWorkerA() : (juce::Thread*) &manager.getWorkerB());
    }

    // Without a callable the completions are discarded.
    manager.setCallable (nullptr);
    DiskTask t;
    t.setPreload (sample, 10);
    manager.addTask (t);
    // After 100 ms the count must still be 5: no completion reached the recorder once the callable
    // was cleared.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_EQ (recorder.count.load(), 5);
}

TEST (DiskTask, StreamBlocksSetTheirFlagOnlyForABlockOfTheRing)
{
    const auto source = fx::chirps (44100, 2, 0.5, 0);
    // The chirps are written as a 32-bit float WAV, so the streamed samples can be compared with
    // the source exactly.
    const auto sample = std::make_shared<SampleInfo> (1, fx::writeWav (source, 32, "blocks.wav").getFullPathName(), 1, 0.15f);
    Audio ring (1, 3, 256);

    // Only block 1 lies inside the ring's three blocks; -1 and 3 do not. Each pass clears the
    // ring, marks block 1 not ready and streams from source frame 1000.
    for (int block : { 1, -1, 3 })
    {
        ring.clearAll();
        ring.setBlockReady (1, false);
        DiskTask t;
        t.setStreamBlock (sample, &ring, block, 1000);
        t.run();
        EXPECT_EQ (ring.isBlockReady (1), block == 1);
        // Index 10 of the pointer taken at 256 is the tenth frame of block 1. For block 1 it must
        // hold source frame 1010, on channel 1 too.
        const bool written = ring.getSamplePointer (0, 256)[10] != 0.0f;
        EXPECT_EQ (written, block == 1) << block; // an index outside the ring writes nothing
        if (block == 1)
            EXPECT_EQ (ring.getSamplePointer (1, 256)[10], source.channels[1][1010]);
    }

    // The file vanishes: the block stays not ready; the preload still counts as loaded.
    const auto doomedFile = fx::writeWav (source, 32, "vanishing.wav");
    auto doomed = std::make_shared<SampleInfo> (2, doomedFile.getFullPathName(), 1, 0.15f);
    doomedFile.deleteFile();
    DiskTask stream;
    stream.setStreamBlock (doomed, &ring, 0, 0);
    // Block 0 is marked ready before the run, so the test can see the failed stream clear the
    // flag.
    ring.setBlockReady (0, true);
    stream.run();
    EXPECT_FALSE (ring.isBlockReady (0));
    DiskTask preload;
    preload.setPreload (doomed, 100);
    preload.run();
    EXPECT_TRUE (doomed->isLoaded());
    // The record counts as loaded but not available, so the preload finishes even though the file
    // is gone.
    EXPECT_FALSE (doomed->isAvailable());
}

namespace
{
// Interleaves the channels frame by frame, as libebur128 expects, feeds every frame in one call in
// integrated mode and reads the global loudness.
double libebur128Loudness (const fx::Signal& s)
{
    auto* state = ebur128_init ((unsigned) s.getNumChannels(), (unsigned long) s.sampleRate, EBUR128_MODE_I);
    std::vector<float> interleaved;
    for (int64_t i = 0; i < s.getLength(); ++i)
        for (auto& channel : s.channels)
            interleaved.push_back (channel[(size_t) i]);
    ebur128_add_frames_float (state, interleaved.data(), (size_t) s.getLength());
    double lufs = 0.0;
    ebur128_loudness_global (state, &lufs);
    ebur128_destroy (&state);
    return lufs;
}

float measureFile (const juce::File& file)
{
    // Builds a record for the file, runs a loudness task directly on the calling thread and
    // returns the loudness it stored.
    auto sample = std::make_shared<SampleInfo> (1, file.getFullPathName(), 1, 0.15f);
    DiskTask t;
    t.setMeasureLoudness (sample);
    t.run();
    return sample->getLoudness();
}
} // namespace

TEST (DiskTask, MeasuresIntegratedLoudnessOfWholeFiles)
{
    // -23 dBFS 997 Hz on both channels is -23.0 LUFS; 40 s spans several read chunks.
    const auto tone = fx::sine (48000, 2, 40.0, 997.0, std::pow (10.0, -23.0 / 20.0));
    EXPECT_FLOAT_EQ (measureFile (fx::writeWav (tone, 32, "tone.wav")), -23.0f);
    EXPECT_NEAR (-23.0, libebur128Loudness (tone), 0.05);

    // Material with a loud and a quiet part: agrees with libebur128 within 0.1 LU.
    auto mixed = fx::chirps (44100, 2, 20.0, 0);
    // The first third of each channel is scaled by 0.05, about -26 dB, so the gated measurement
    // has both a quiet and a loud part to weigh.
    for (size_t i = 0; i < mixed.channels[0].size() / 3; ++i)
        for (auto& channel : mixed.channels)
            channel[i] *= 0.05f;
    const auto mixedFile = fx::writeWav (mixed, 32, "mixed.wav");
    EXPECT_NEAR (measureFile (mixedFile), libebur128Loudness (mixed), 0.1);

    // A one-second file: no gated window may reach past either end of the audio.
    const auto shortChirps = fx::chirps (48000, 2, 1.0, 0);
    EXPECT_NEAR (measureFile (fx::writeWav (shortChirps, 32, "one-second.wav")), libebur128Loudness (shortChirps), 0.1);

    // The whole-buffer measurement gives the same.
    SampleInfo whole (1, mixedFile.getFullPathName(), 0, 0.15f);
    // Reads the whole file into the record's buffer. Measuring that buffer must give exactly the
    // task's value, since EXPECT_EQ allows no tolerance.
    ASSERT_TRUE (whole.read (*whole.getBuffer(), 0, 0, whole.getLength()));
    EXPECT_EQ (measureIntegratedLoudness (*whole.getBuffer(), 44100.0, whole.getLength()), measureFile (mixedFile));

    // Mono plays on both channels of B, so it measures as the same signal in stereo.
    const auto monoTone = fx::sine (48000, 1, 10.0, 997.0, 0.1);
    const auto stereoTone = fx::sine (48000, 2, 10.0, 997.0, 0.1);
    EXPECT_EQ (measureFile (fx::writeWav (monoTone, 32, "tone-mono.wav")), measureFile (fx::writeWav (stereoTone, 32, "tone-stereo.wav")));

    // Silence and nothing at all give no value.
    EXPECT_EQ (measureFile (fx::writeWav (fx::sine (44100, 2, 3.0, 997.0, 0.0), 16, "silence.wav")), SampleInfo::notMeasured);
    // A WAV header with no frames at all.
    EXPECT_EQ (measureFile (fx::writeBytes ("empty-loudness.wav", fx::wavBytes (2, 44100, 16, 0))), SampleInfo::notMeasured);
    Audio empty (1, 0);
    EXPECT_EQ (measureIntegratedLoudness (empty, 44100.0, 0), SampleInfo::notMeasured);
    // A sample rate of zero gives no value, even with 1000 frames present.
    EXPECT_EQ (measureIntegratedLoudness (*whole.getBuffer(), 0.0, 1000), SampleInfo::notMeasured);

    // A file gone before its measurement keeps its value, and the completion still comes.
    const auto doomedFile = fx::writeWav (tone, 32, "gone-before-measuring.wav");
    auto doomed = std::make_shared<SampleInfo> (3, doomedFile.getFullPathName(), 1, 0.15f);
    doomedFile.deleteFile();
    Recorder recorder;
    DiskTask t;
    t.setMeasureLoudness (doomed);
    t.setCompletion (&recorder);
    t.run();
    EXPECT_EQ (doomed->getLoudness(), SampleInfo::notMeasured);
    EXPECT_EQ (recorder.count.load(), 1);
}

// Task 1's completion sleeps for 300 ms. stop is called while it is running, must return only
// after it has finished, and task 2 queued behind it must never run, either on stop or when the
// worker is destroyed.
TEST (DiskTaskFIFO, StopWaitsForTheRunningTaskAndQueuedTasksNeverRun)
{
    class SlowReceiver : public DiskTaskCallable
    {
    public:
        void diskTaskFinished (std::shared_ptr<SampleInfo>, DiskTaskType, int id) override
        {
            if (id == 1)
            {
                entered = true;
                std::this_thread::sleep_for (std::chrono::milliseconds (300));
                finished = true;
            }
            else
            {
                others++;
            }
        }
        std::atomic<bool> entered { false }, finished { false };
        std::atomic<int> others { 0 };
    } receiver;

    auto worker = std::make_unique<DiskTaskFIFO>();
    worker->setPollInterval (1);
    worker->addTask (task (1, receiver));
    worker->addTask (task (2, receiver));
    worker->startThread();
    while (! receiver.entered)
        std::this_thread::yield();

    worker->stop();
    EXPECT_TRUE (receiver.finished);
    EXPECT_EQ (receiver.others.load(), 0);
    worker.reset();
    EXPECT_EQ (receiver.others.load(), 0);
}

// A failing task never takes the host down: the worker goes on and the completion still comes.
TEST (DiskTaskFIFO, ATaskThatThrowsIsCaughtOnTheWorker)
{
    class ThrowingReceiver : public DiskTaskCallable
    {
    public:
        void diskTaskFinished (std::shared_ptr<SampleInfo>, DiskTaskType, int id) override
        {
            // ids is filled without a lock, and it is read only after stop has ended the worker.
            ids.push_back (id);
            count++;
            if (id == 1)
                throw std::runtime_error ("receiver failed");
        }
        std::vector<int> ids;
        std::atomic<int> count { 0 };
    } receiver;

    DiskTaskFIFO worker;
    worker.setPollInterval (1);
    worker.addTask (task (1, receiver));
    worker.addTask (task (2, receiver));
    worker.startThread();
    while (receiver.count < 2)
        std::this_thread::yield();
    worker.stop();
    // Both ids arrive in order: the exception thrown from task 1's completion stopped neither the
    // worker nor task 2.
    EXPECT_EQ (receiver.ids, (std::vector<int> { 1, 2 }));
}

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
// A header that claims weeks of audio makes the overview's arrays too big to allocate: the
// task fails like a failed read (state stays computing) and still reports. Runs in a child
// process with a capped address space, so the allocation fails rather than swapping.
TEST (DiskTask, AnOverviewThatCannotBeAllocatedFailsCleanly)
{
    // 8-bit mono at 1000 Hz claiming 4 GB: about 50 days.
    const auto file = fx::writeBytes ("fifty-days.wav", fx::wavBytes (1, 1000, 8, 0xFFFFFF00u, 1000));

    // The child process limits its own address space, so an allocation can fail there without
    // touching the test process.
    const pid_t child = fork();
    ASSERT_NE (child, -1);
    if (child == 0)
    {
        // One more gigabyte than the process maps now.
        long pages = 0;
        // The first field of /proc/self/statm is the process's total size in pages. The limit is
        // that size plus 1 GiB.
        if (FILE* statm = fopen ("/proc/self/statm", "r"))
        {
            if (fscanf (statm, "%ld", &pages) != 1)
                pages = 0;
            fclose (statm);
        }
        const auto bytes = (rlim_t) pages * (rlim_t) sysconf (_SC_PAGESIZE) + ((rlim_t) 1 << 30);
        const rlimit limit { bytes, bytes };
        // Exit 4 means the limit could not be measured or set.
        if (pages <= 0 || setrlimit (RLIMIT_AS, &limit) != 0)
            _exit (4);

        // The exit codes are: 5, the header's length was not read as claimed; 2, the task ended
        // wrongly; 3, an exception escaped; 0, the case passed. _exit leaves the child without
        // running the parent's exit handlers.
        int result = 1;
        try
        {
            auto sample = std::make_shared<SampleInfo> (1, file.getFullPathName(), 1, 0.15f);
            if (sample->getLength() != 0xFFFFFF00)
                _exit (5);
            auto waveform = std::make_shared<WaveformInfo> (*sample);
            // The state is set to computing first, so the check afterwards can tell that the
            // failed build left it unchanged.
            waveform->setState (WaveformInfo::stateComputing);
            Recorder recorder;
            DiskTask t;
            t.setBuildOverview (sample, waveform);
            t.setCompletion (&recorder);
            t.run();
            result = recorder.count.load() == 1 && waveform->getState() == WaveformInfo::stateComputing ? 0 : 2;
        }
        catch (...)
        {
            result = 3;
        }
        _exit (result);
    }

    // The parent waits for the child and requires a normal exit with status 0; any other status
    // shows which step failed.
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0);
}
#endif
