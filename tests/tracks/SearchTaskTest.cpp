#include "tracks/SearchTask.h"
#include "common/LinkFarm.h"
#include "core/FolderWalker.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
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

bool searchThreadsEnded()
{
    for (int i = 0; i < 2000 && korvix::SearchTask::getNumThreads() > 0; ++i)
        juce::Thread::sleep (5);
    return korvix::SearchTask::getNumThreads() == 0;
}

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
    const auto shared = std::make_shared<korvix::LocatedFiles>();
    auto& located = *shared;
    korvix::SearchTask task (missing, shared);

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

// Thirteen levels of two links each reach the last level's file by 8,192 link paths; every walk
// of the user's folders enters each real folder once and so meets the file once.
TEST (FolderWalking, ALinkFarmIsWalkedOncePerRealFolder)
{
    SearchFolder folder;
    const auto start = korvix::test::makeLinkFarm (folder.root, 13);
    ASSERT_NE (start, juce::File());
    folder.add ("level13/only.wav");

    korvix::FolderWalker walker (start);
    int files = 0;
    while (walker.next())
        ++files;
    EXPECT_EQ (files, 1);
    EXPECT_EQ (walker.getFoldersEntered(), 14);
    EXPECT_EQ (korvix::FolderWalker::findAllFiles (start).size(), 1);

    // The search looks at it once too (nothing matches, so it walks everything).
    const auto located = std::make_shared<korvix::LocatedFiles>();
    korvix::SearchTask task ({ { 0, "/old/absent.wav" } }, located);
    task.setFolder (start.getFullPathName());
    task.start();
    ASSERT_TRUE (searchTaskFinished (task));
    EXPECT_EQ (task.getFilesExamined(), 1);
}

// A walk through folders without files ends as soon as it is told to, not at its next file.
TEST (FolderWalking, AStopIsReadBetweenFolders)
{
    SearchFolder folder;
    juce::String deep;
    for (int level = 0; level < 40; ++level)
        deep << "d" << level << "/";
    ASSERT_TRUE (folder.root.getChildFile (deep).createDirectory());

    int asked = 0;
    korvix::FolderWalker walker (folder.root, [&] { return ++asked > 5; });
    EXPECT_FALSE (walker.next());
    EXPECT_LE (walker.getFoldersEntered(), 6);

    korvix::FolderWalker whole (folder.root);
    EXPECT_FALSE (whole.next());
    EXPECT_EQ (whole.getFoldersEntered(), 41);
}

// The search thread is held inside its walk (another thread holds the located files' lock); the
// task still goes at once, and the thread ends by itself once it can go on.
TEST (SearchTaskThreads, DeletingTheTaskNeverWaitsForItsThread)
{
    SearchFolder folder;
    folder.add ("a/song.wav");
    const auto located = std::make_shared<korvix::LocatedFiles>();
    auto task = std::make_unique<korvix::SearchTask> (std::map<int, juce::String> { { 0, "/old/song.wav" } }, located);

    juce::WaitableEvent held, release;
    // Lets go by itself after a while: a deletion that waited for the search would end then.
    std::thread holder ([&] {
        const juce::ScopedLock hold (located->getLock());
        held.signal();
        release.wait (1500);
    });
    ASSERT_TRUE (held.wait (5000));

    task->setFolder (folder.root.getFullPathName());
    task->start();
    for (int i = 0; i < 5000 && task->getFilesExamined() == 0; ++i)
        juce::Thread::sleep (1);
    ASSERT_EQ (task->getFilesExamined(), 1) << "the search is at the file, waiting for the lock";

    const auto before = std::chrono::steady_clock::now();
    task.reset();
    const auto took = std::chrono::steady_clock::now() - before;
    release.signal();
    holder.join();

    EXPECT_LT (took, std::chrono::milliseconds (500));
    EXPECT_TRUE (searchThreadsEnded());
}
