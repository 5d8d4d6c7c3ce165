#include <gtest/gtest.h>

#include "core/Platform.h"

#include <sys/stat.h>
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
