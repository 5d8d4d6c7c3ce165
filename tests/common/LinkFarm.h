#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace korvix::test
{

// Folders level0 .. levelN inside root, each holding the given number of links to the next
// level, so the last level is reached by linksPerLevel^levels link paths. Returns level0, or no
// file when a link cannot be made.
inline juce::File makeLinkFarm (const juce::File& root, int levels, int linksPerLevel = 2)
{
    const auto level = [&] (int n) { return root.getChildFile ("level" + juce::String (n)); };
    for (int n = 0; n <= levels; ++n)
        if (! level (n).createDirectory())
            return {};
    for (int n = 0; n < levels; ++n)
        for (int link = 0; link < linksPerLevel; ++link)
            if (symlink (level (n + 1).getFullPathName().toRawUTF8(),
                         level (n).getChildFile ("link" + juce::String (link)).getFullPathName().toRawUTF8())
                != 0)
                return {};
    return level (0);
}

inline juce::File lastLevelOf (const juce::File& root, int levels)
{
    return root.getChildFile ("level" + juce::String (levels));
}

} // namespace korvix::test
