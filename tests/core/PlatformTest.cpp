#include <gtest/gtest.h>

#include "core/Platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace korvix;

// Archive copies go through this: whatever happens, the file at the destination is either the
// one that was there or a complete copy, and a track's own file is never written.
TEST (Platform, CopyReplacesTheDestinationOnlyWithACompleteCopy)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getNonexistentChildFile ("korvidan-copy", "", false);
    ASSERT_TRUE (folder.createDirectory());
    const auto source = folder.getChildFile ("source.wav"), destination = folder.getChildFile ("copy.wav");
    ASSERT_TRUE (source.replaceWithText ("new"));
    ASSERT_TRUE (destination.replaceWithText ("old"));

    EXPECT_FALSE (platform::copyFile (source, destination, true));
    EXPECT_EQ (destination.loadFileAsString(), "old");

    EXPECT_TRUE (platform::copyFile (source, destination, false));
    EXPECT_EQ (destination.loadFileAsString(), "new");

    // A source that cannot be copied (not a regular file) leaves the previous copy whole.
    const auto pipe = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (platform::copyFile (pipe, destination, false));
    EXPECT_EQ (destination.loadFileAsString(), "new");

    // The same file, by its own name or through a link, is not copied onto itself.
    const auto link = folder.getChildFile ("link.wav");
    ASSERT_EQ (symlink (source.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE (platform::copyFile (source, source, false));
    EXPECT_FALSE (platform::copyFile (source, link, false));
    EXPECT_EQ (source.loadFileAsString(), "new");
    EXPECT_TRUE (link.isSymbolicLink());

    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "no temporary copy is left";
    folder.deleteRecursively();
}

// The VST3 and VST2 builds loaded into one host process share no memory: their locks on a shared
// file are two locks of one process, and must keep each other out as they keep other processes out.
TEST (Platform, FileLocksOfOneProcessExcludeEachOther)
{
    const auto folder = juce::File::createTempFile ("file-locks");
    ASSERT_TRUE (folder.createDirectory());
    const auto lockFile = folder.getChildFile ("Korvidan.settings.lock");
    {
        const platform::ScopedFileLock held (lockFile, 0);
        ASSERT_TRUE (held.isLocked());

        const platform::ScopedFileLock second (lockFile, 30);
        EXPECT_FALSE (second.isLocked());
        EXPECT_TRUE (second.timedOut());

        bool lockedOnAnotherThread = true;
        std::thread ([&] { lockedOnAnotherThread = platform::ScopedFileLock (lockFile, 30).isLocked(); }).join();
        EXPECT_FALSE (lockedOnAnotherThread);

        // Closing some other descriptor of the file (as any reader of it may) keeps the lock.
        ::close (::open (lockFile.getFullPathName().toRawUTF8(), O_RDONLY));
        EXPECT_FALSE (platform::ScopedFileLock (lockFile, 0).isLocked());
    }
    EXPECT_TRUE (platform::ScopedFileLock (lockFile, 0).isLocked()) << "released with its holder";

    // No place for the lock file: not held, and not for want of waiting.
    const platform::ScopedFileLock nowhere (folder.getChildFile ("missing/x.lock"), 30);
    EXPECT_FALSE (nowhere.isLocked());
    EXPECT_FALSE (nowhere.timedOut());
    folder.deleteRecursively();
}
