#pragma once

#include "core/Platform.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <set>
#include <vector>

namespace korvix
{

/** The folders one walk of the user's folders has entered, by their identity on disk: links are
    followed, but every real folder is entered once per walk, however many links reach it. Links
    to a parent would otherwise recurse without end, and a farm of links to one folder multiply
    the work at every level. */
class VisitedFolders
{
public:
    /** True the first time folder (through any link or spelling) is met. */
    bool firstVisit (const juce::File& folder);

private:
    std::set<platform::FileIdentity> identities;
    std::set<juce::String> paths; // folders whose identity cannot be read, by their resolved path
};

/** Walks the files below a folder, depth first, in the file system's listing order, hidden ones
    included, entering every real folder once (VisitedFolders). */
class FolderWalker
{
public:
    /** shouldStop is asked before every folder and file: a walk through folders without files
        ends as soon as it says so. */
    explicit FolderWalker (const juce::File& folder, std::function<bool()> shouldStop = {});

    /** Moves to the next file; false when none is left or the walk was stopped. */
    bool next();
    const juce::File& getFile() const noexcept { return current; }
    /** How much of the walk is done, 0 to 1, judged by the entries listed so far. */
    float getEstimatedProgress() const noexcept;
    /** Folders entered so far, the start included. */
    int getFoldersEntered() const noexcept { return foldersEntered; }

    /** The folder's path with every link and "." or ".." resolved; the path as given when it
        cannot be resolved. */
    static juce::String resolvedPath (const juce::File& file);

    /** Every file below folder, in walking order. */
    static juce::Array<juce::File> findAllFiles (const juce::File& folder);

private:
    struct Level
    {
        juce::Array<juce::File> entries;
        int index = 0;
    };

    bool stopped() const { return shouldStop != nullptr && shouldStop(); }
    void enter (const juce::File& folder);

    std::function<bool()> shouldStop;
    VisitedFolders visited;
    std::vector<Level> levels;
    int foldersEntered = 0;
    juce::File current;
};

} // namespace korvix
