#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#ifdef KORVIDAN_TEST_PREPARE_X11
#include "tools/host/X11Support.h"
#endif

#include <cstdlib>
#include <string>
#include <sys/stat.h>

// Every test process gets its own empty HOME and XDG_CONFIG_HOME before anything is created, so
// settings, presets and the log never touch a real user folder.
static void useFreshUserFolders()
{
    const char* tmp = std::getenv ("TMPDIR");
    std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/korvidan-test-XXXXXX";
    if (char* dir = mkdtemp (pattern.data()))
    {
        const std::string home (dir);
        const std::string config = home + "/.config";
        mkdir (config.c_str(), 0700);
        setenv ("HOME", home.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
    }
}

int main (int argc, char** argv)
{
    useFreshUserFolders();
    ::testing::InitGoogleTest (&argc, argv);
#ifdef KORVIDAN_TEST_PREPARE_X11
    // Before JUCE opens the display: Xlib's default handler ends the process on harmless errors.
    korvix::host::prepareX11();
#endif
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
