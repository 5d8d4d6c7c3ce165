#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>

namespace korvix
{

// The files found for missing tracks (track -> path), shared by the folder search's thread and
// the message thread: every access takes the lock.
class LocatedFiles
{
public:
    // Adds the track's file unless it already has one; returns whether it was added.
    bool addIfAbsent (int track, const juce::String& path);
    void erase (int track);
    void clear();
    std::optional<juce::String> find (int track) const;
    size_t size() const;
    std::map<int, juce::String> copy() const;
    // Tests hold it to keep the search thread waiting inside the walk.
    juce::CriticalSection& getLock() const noexcept { return lock; }

private:
    mutable juce::CriticalSection lock;
    std::map<int, juce::String> files;
};

// The folder search of the missing-files dialog, on its own thread ("Missing File Search"): walks
// a folder for files named like the missing ones (the last path component, case-sensitive) and
// adds the first one found for each track. It waits for a folder from its start on, and stops
// as soon as every missing track has a file. The thread shares only what it reads and fills
// with the task, so the task can go at once while a search still ends on its thread (a slow
// folder listing never holds up whoever closes the dialog).
class SearchTask
{
public:
    struct State
    {
        bool running = false;
        float progress = 0.0f;
        juce::String status;
    };

    SearchTask (std::map<int, juce::String> missing, std::shared_ptr<LocatedFiles> located);
    // Asks the search to end and returns without waiting for its thread.
    ~SearchTask();

    void setFolder (const juce::String& folder);
    // Begins a search of the folder set (ending one that runs).
    void start();
    void cancel() noexcept;

    State getState() const;
    // Files looked at by the last search (tests).
    int getFilesExamined() const noexcept;
    // Search threads of every task that have not ended yet (tests).
    static int getNumThreads() noexcept;

private:
    struct Shared;
    std::shared_ptr<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (SearchTask)
};

} // namespace korvix
