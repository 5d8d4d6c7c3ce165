#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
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

private:
    mutable juce::CriticalSection lock;
    std::map<int, juce::String> files;
};

// The folder search of the missing-files dialog, on its own thread ("Missing File Search"): walks
// a folder for files named like the missing ones (the last path component, case-sensitive) and
// adds the first one found for each track. It waits for a folder from its start on, and stops
// as soon as every missing track has a file.
class SearchTask : private juce::Thread
{
public:
    struct State
    {
        bool running = false;
        float progress = 0.0f;
        juce::String status;
    };

    SearchTask (std::map<int, juce::String> missing, LocatedFiles& located);
    // Stops the search and waits for its thread.
    ~SearchTask() override;

    void setFolder (const juce::String& folder);
    // Begins a search of the folder set (ending one that runs).
    void start();
    void cancel() noexcept { cancelled = true; }

    State getState() const;
    // Files looked at by the last search (tests).
    int getFilesExamined() const noexcept { return filesExamined.load(); }

private:
    void run() override;
    void setState (bool running, float progress, const juce::String& status);
    void search (const juce::String& folder, int generation);

    const std::map<int, juce::String> missing;
    LocatedFiles& located;
    std::atomic<bool> cancelled { false };
    std::atomic<int> generation { 0 };
    std::atomic<int> filesExamined { 0 };

    mutable juce::CriticalSection lock;
    juce::String folder; // guarded by lock
    State state;         // guarded by lock

    JUCE_DECLARE_NON_COPYABLE (SearchTask)
};

} // namespace korvix
