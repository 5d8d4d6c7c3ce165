#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace korvix
{

/** Walks the files below a folder, depth first, in the file system's listing order, hidden ones
    included. Symbolic links are followed, but never into a folder already on the way down from
    the start: a link to a parent would otherwise recurse without end. */
class FolderWalker
{
public:
    explicit FolderWalker (const juce::File& folder);

    /** Moves to the next file; false when none is left. */
    bool next();
    const juce::File& getFile() const noexcept { return current; }
    /** How much of the walk is done, 0 to 1, judged by the entries listed so far. */
    float getEstimatedProgress() const noexcept;

    /** The folder's path with every link and "." or ".." resolved; the path as given when it
        cannot be resolved. */
    static juce::String resolvedPath (const juce::File& file);

    /** Every file below folder, in walking order. */
    static juce::Array<juce::File> findAllFiles (const juce::File& folder);

private:
    struct Level
    {
        juce::String resolved;
        juce::Array<juce::File> entries;
        int index = 0;
    };

    void enter (const juce::File& folder, juce::String resolved);

    std::vector<Level> levels;
    juce::File current;
};

} // namespace korvix
