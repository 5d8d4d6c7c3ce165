/*
 * Finds files for missing tracks by walking a folder on a detached thread, and keeps the paths
 * found in a locked map that the message thread also reads. SearchTask and its thread share one
 * Shared object through a shared_ptr that the thread holds too, so Shared outlives the task until
 * the thread ends. start bumps a generation number and wakes the thread, which runs one search per
 * generation, reads the folder under the lock and reports progress through a locked State. A
 * search ends when it is cancelled, superseded by a newer generation, told to exit, or when the
 * located count reaches the missing count.
 */
#include "tracks/SearchTask.h"

#include "core/FolderWalker.h"
#include "tracks/AudioFormats.h"

#include <thread>

namespace korvix
{

bool LocatedFiles::addIfAbsent (int track, const juce::String& path)
{
    const juce::ScopedLock scope (lock);
    // emplace leaves an existing entry untouched, so the first path found for a track wins, and
    // .second tells whether this one was stored.
    return files.emplace (track, path).second;
}

void LocatedFiles::erase (int track)
{
    const juce::ScopedLock scope (lock);
    files.erase (track);
}

void LocatedFiles::clear()
{
    const juce::ScopedLock scope (lock);
    files.clear();
}

std::optional<juce::String> LocatedFiles::find (int track) const
{
    const juce::ScopedLock scope (lock);
    const auto found = files.find (track);
    return found != files.end() ? std::optional<juce::String> (found->second) : std::nullopt;
}

size_t LocatedFiles::size() const
{
    const juce::ScopedLock scope (lock);
    return files.size();
}

std::map<int, juce::String> LocatedFiles::copy() const
{
    const juce::ScopedLock scope (lock);
    return files;
}

//==============================================================================
struct SearchTask::Shared
{
    Shared (std::map<int, juce::String> m, std::shared_ptr<LocatedFiles> l) : missing (std::move (m)), located (std::move (l)) {}

    void setState (bool running, float progress, const juce::String& status)
    {
        const juce::ScopedLock scope (lock);
        state = { running, progress, status };
    }

    void run();
    void search (const juce::String& folder, int pass);

    const std::map<int, juce::String> missing;
    const std::shared_ptr<LocatedFiles> located;
    std::atomic<bool> cancelled { false }, exiting { false };
    std::atomic<int> generation { 0 };
    std::atomic<int> filesExamined { 0 };
    juce::WaitableEvent wake;

    mutable juce::CriticalSection lock;
    juce::String folder; // guarded by lock
    State state;         // guarded by lock

    static inline std::atomic<int> threads { 0 };
};

void SearchTask::Shared::run()
{
    // Starting at -1 makes generation 0 run one pass at once; with no folder set, that pass fails
    // the absolute-path check and only resets the state.
    int finished = -1;
    while (! exiting)
    {
        const int pass = generation.load();
        if (pass == finished)
        {
            // A signal sent between the generation load and this wait stays set on the event, so
            // the wake is not lost.
            wake.wait (-1); // until start() or the end
            continue;
        }
        finished = pass;

        // Copied under the lock because setFolder may change it from the message thread meanwhile.
        juce::String where;
        {
            const juce::ScopedLock scope (lock);
            where = folder;
        }

        if (juce::File::isAbsolutePath (where) && ! cancelled)
            search (where, pass);

        setState (false, 0.0f, {});
    }
}

void SearchTask::Shared::search (const juce::String& where, int pass)
{
    filesExamined = 0;
    // A later start makes generation differ from pass, so the running walk stops and run moves on
    // to the new pass.
    const auto stopped = [this, pass] { return cancelled.load() || generation.load() != pass || exiting.load(); };
    FolderWalker walker { juce::File (where), stopped };

    while (walker.next())
    {
        ++filesExamined;
        const auto name = getPathFileName (walker.getFile().getFullPathName());
        // Several missing tracks that share a file name each receive the same found path.
        for (const auto& [track, path] : missing)
            if (name == getPathFileName (path))
                located->addIfAbsent (track, walker.getFile().getFullPathName());

        if (located->size() >= missing.size())
        {
            cancelled = true; // everything found
            break;
        }
        setState (true, walker.getEstimatedProgress(), name);
    }
}

SearchTask::SearchTask (std::map<int, juce::String> missingFiles, std::shared_ptr<LocatedFiles> locatedFiles)
    : shared (std::make_shared<Shared> (std::move (missingFiles), std::move (locatedFiles)))
{
    // Counted before the thread exists so that getNumThreads includes it at once; the lambda's
    // copy of shared keeps Shared alive until run returns.
    ++Shared::threads;
    std::thread ([state = shared] {
        juce::Thread::setCurrentThreadName ("Missing File Search");
        state->run();
        --Shared::threads;
    }).detach();
}

SearchTask::~SearchTask()
{
    shared->cancelled = true;
    // exiting ends both run's loop and the walk's stop check, and the signal releases a thread
    // blocked in wait; the thread is never joined.
    shared->exiting = true;
    shared->wake.signal();
}

void SearchTask::setFolder (const juce::String& newFolder)
{
    const juce::ScopedLock scope (shared->lock);
    shared->folder = newFolder;
}

void SearchTask::start()
{
    // The new generation stops any walk in progress and gives run a pass it has not finished yet.
    ++shared->generation;
    shared->cancelled = false;
    shared->wake.signal();
}

void SearchTask::cancel() noexcept
{
    shared->cancelled = true;
}

SearchTask::State SearchTask::getState() const
{
    const juce::ScopedLock scope (shared->lock);
    return shared->state;
}

int SearchTask::getFilesExamined() const noexcept
{
    return shared->filesExamined.load();
}

int SearchTask::getNumThreads() noexcept
{
    return Shared::threads.load();
}

} // namespace korvix
