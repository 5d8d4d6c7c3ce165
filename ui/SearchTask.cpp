/*
 * Keeps a lock-guarded map from track to found path, and runs a search thread that sleeps until
 * start() raises the generation counter. On each pass the thread copies the folder under the lock,
 * walks it matching file names against the missing paths, and publishes its progress through a
 * lock-guarded state. A newer start() ends a running walk because the walk compares its own pass
 * number with the current generation; the loop then runs the new pass.
 */
#include "ui/SearchTask.h"

#include "core/FolderWalker.h"
#include "tracks/AudioFormats.h"

namespace korvix
{

bool LocatedFiles::addIfAbsent (int track, const juce::String& path)
{
    const juce::ScopedLock scope (lock);
    // emplace leaves an existing entry alone, so the first path found for a track stays and
    // .second is false for a repeat.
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
    // The path is returned by value, so callers never refer into the map after the lock is
    // released.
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
SearchTask::SearchTask (std::map<int, juce::String> missingFiles, LocatedFiles& locatedFiles)
    : juce::Thread ("Missing File Search"), missing (std::move (missingFiles)), located (locatedFiles)
{
    // Runs at once: generation is 0 and run() starts with finished at -1, so one pass runs with
    // the still-empty folder, is skipped as not absolute, and the thread then waits.
    startThread();
}

SearchTask::~SearchTask()
{
    cancelled = true;
    signalThreadShouldExit();
    // Wakes wait (-1) in run(); without it, stopThread (-1), which has no timeout, could block
    // while the thread sleeps.
    notify();
    stopThread (-1);
}

void SearchTask::setFolder (const juce::String& newFolder)
{
    const juce::ScopedLock scope (lock);
    folder = newFolder;
}

void SearchTask::start()
{
    // Raised before notify() so the woken loop sees a new pass, and a running search sees its own
    // pass go stale and stops.
    ++generation;
    cancelled = false;
    notify();
}

SearchTask::State SearchTask::getState() const
{
    const juce::ScopedLock scope (lock);
    return state;
}

void SearchTask::setState (bool running, float progress, const juce::String& status)
{
    const juce::ScopedLock scope (lock);
    state = { running, progress, status };
}

void SearchTask::run()
{
    // -1 never equals a generation, so the first loop always runs one pass.
    int finished = -1;
    while (! threadShouldExit())
    {
        const int pass = generation.load();
        if (pass == finished)
        {
            wait (-1); // until start() or the end
            continue;
        }
        finished = pass;

        juce::String where;
        {
            const juce::ScopedLock scope (lock);
            where = folder;
        }

        if (juce::File::isAbsolutePath (where) && ! cancelled)
            search (where, pass);

        // Reached after every pass, whether it searched, was skipped for a relative or empty
        // folder, or was stopped, so the state always ends idle.
        setState (false, 0.0f, {});
    }
}

void SearchTask::search (const juce::String& where, int pass)
{
    filesExamined = 0;
    FolderWalker walker { juce::File (where) };
    // True on cancel(), on a newer start() and on thread exit; checked before each file.
    const auto stopped = [&] { return cancelled.load() || generation.load() != pass || threadShouldExit(); };

    while (! stopped() && walker.next())
    {
        ++filesExamined;
        const auto name = getPathFileName (walker.getFile().getFullPathName());
        for (const auto& [track, path] : missing)
            if (name == getPathFileName (path))
                located.addIfAbsent (track, walker.getFile().getFullPathName());

        // Compares every located entry with the missing map's size; reaching it ends the walk
        // early.
        if (located.size() >= missing.size())
        {
            cancelled = true; // everything found
            break;
        }
        setState (true, walker.getEstimatedProgress(), name);
    }
}

} // namespace korvix
