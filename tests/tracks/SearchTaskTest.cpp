#include "core/FolderWalker.h"
#include "ui/SearchTask.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

namespace
{
struct SearchFolder
{
    SearchFolder() { root.createDirectory(); }
    ~SearchFolder() { root.deleteRecursively(); }

    juce::File add (const juce::String& relative)
    {
        const auto file = root.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("x");
        return file;
    }

    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("korvidan-search", "");
};

bool searchTaskFinished (const korvix::SearchTask& task)
{
    for (int i = 0; i < 2000; ++i)
    {
        if (! task.getState().running && task.getFilesExamined() > 0)
            return true;
        juce::Thread::sleep (5);
    }
    return false;
}
} // namespace

// The search thread fills the located files while this thread reads, empties and refills them,
// as the dialog's report and buttons do; the walk meets a link back to its own start.
TEST (SearchTaskThreads, LocatedFilesAreSharedSafelyAndALinkLoopEnds)
{
    SearchFolder folder;
    for (int i = 0; i < 300; ++i)
        folder.add ("many/f" + juce::String (i) + ".wav");
    const auto song = folder.add ("deep/er/song.wav");
    folder.add ("Take.wav");
    ASSERT_EQ (symlink (folder.root.getFullPathName().toRawUTF8(), folder.root.getChildFile ("deep/er/up").getFullPathName().toRawUTF8()), 0);

    const std::map<int, juce::String> missing { { 1, "/old/song.wav" }, { 2, "C:\\old\\take.wav" } };
    korvix::LocatedFiles located;
    korvix::SearchTask task (missing, located);

    for (int round = 0; round < 3; ++round)
    {
        located.clear();
        task.setFolder (folder.root.getFullPathName());
        task.start();
        for (int i = 0; i < 200; ++i)
        {
            juce::ignoreUnused (located.copy(), located.find (1), task.getState());
            if (i % 50 == 0)
                located.erase (1);
        }
        ASSERT_TRUE (searchTaskFinished (task));
    }

    // Only song.wav matches ("Take.wav" is not "take.wav"); the walk ended without reaching all.
    EXPECT_EQ (located.find (2), std::nullopt);
    located.clear();
    task.start();
    for (int i = 0; i < 2000 && ! located.find (1).has_value(); ++i)
        juce::Thread::sleep (5);
    ASSERT_TRUE (searchTaskFinished (task));
    EXPECT_EQ (located.copy(), (std::map<int, juce::String> { { 1, song.getFullPathName() } }));
    EXPECT_EQ (korvix::FolderWalker::findAllFiles (folder.root).size(), 302);
}
