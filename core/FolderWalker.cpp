/*
 * Walks a folder tree depth first without recursion: each Level holds one folder's listing and a
 * read index, and next pops finished levels and pushes a new one for each subfolder. Symlinks are
 * followed, so VisitedFolders records each folder by file identity, or by canonical path when no
 * identity is available, and a folder seen before is skipped, which ends link cycles. The stop
 * callback is checked before each entry is taken.
 */
#include "core/FolderWalker.h"

#include <algorithm>
#include <filesystem>

namespace korvix
{

bool VisitedFolders::firstVisit (const juce::File& folder)
{
    if (const auto identity = platform::getFileIdentity (folder))
        return identities.insert (*identity).second;
    return paths.insert (FolderWalker::resolvedPath (folder)).second;
}

//==============================================================================
FolderWalker::FolderWalker (const juce::File& folder, std::function<bool()> stop) : shouldStop (std::move (stop))
{
    // A non-folder or an early stop leaves the stack empty, so next returns false at once.
    if (folder.isDirectory() && ! stopped() && visited.firstVisit (folder))
        enter (folder);
}

juce::String FolderWalker::resolvedPath (const juce::File& file)
{
    std::error_code error;
    const auto resolved = std::filesystem::canonical (std::filesystem::path (file.getFullPathName().toStdString()), error);
    // A path that cannot be resolved, such as one that no longer exists, is compared as given.
    return error ? file.getFullPathName() : juce::String (resolved.string());
}

void FolderWalker::enter (const juce::File& folder)
{
    ++foldersEntered;
    Level level;
    level.entries = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::yes);
    levels.push_back (std::move (level));
}

bool FolderWalker::next()
{
    current = juce::File();
    while (! levels.empty())
    {
        if (stopped())
        {
            // Dropping all levels makes later calls return false as well.
            levels.clear();
            return false;
        }

        auto& level = levels.back();
        if (level.index >= level.entries.size())
        {
            levels.pop_back();
            continue;
        }

        const auto entry = level.entries.getReference (level.index++);
        if (entry.isDirectory())
        {
            if (visited.firstVisit (entry))
                enter (entry);
            continue;
        }

        if (entry.existsAsFile())
        {
            current = entry;
            return true;
        }
    }
    return false;
}

float FolderWalker::getEstimatedProgress() const noexcept
{
    double progress = 0.0, share = 1.0;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const auto& level = levels[i];
        const auto count = (double) std::max (1, level.entries.size());
        // A level above the deepest is inside the entry it took last.
        const auto done = i + 1 < levels.size() ? std::max (0, level.index - 1) : level.index;
        // Each level adds its finished share weighted by its parent's: 4 entries at index 2 with a
        // 2-entry child at index 1 give 1/4 + 1/4 * 1/2 = 0.375.
        progress += share * done / count;
        share /= count;
    }
    return (float) juce::jlimit (0.0, 1.0, progress);
}

juce::Array<juce::File> FolderWalker::findAllFiles (const juce::File& folder)
{
    juce::Array<juce::File> files;
    FolderWalker walker (folder);
    while (walker.next())
        files.add (walker.getFile());
    return files;
}

} // namespace korvix
