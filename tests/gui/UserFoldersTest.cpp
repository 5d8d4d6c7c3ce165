#include "gui/GuiHarness.h"

#include "core/Korvidan.h"
#include "core/ParameterTestSupport.h"

#include <cstdlib>

using namespace korvix::gui;

namespace user_folders_test
{
// A desktop session has a runtime folder; without one the system's settings library (dconf,
// loaded through GIO by the media libraries) keeps its runtime file in ~/.cache instead.
struct ScopedRuntimeFolder
{
    ScopedRuntimeFolder()
    {
        old = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
        folder.getFile().createDirectory();
        setenv ("XDG_RUNTIME_DIR", folder.getFile().getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedRuntimeFolder()
    {
        if (old.isEmpty())
            unsetenv ("XDG_RUNTIME_DIR");
        else
            setenv ("XDG_RUNTIME_DIR", old.toRawUTF8(), 1);
        folder.getFile().deleteRecursively();
    }

    juce::String old;
    juce::TemporaryFile folder;
};
} // namespace user_folders_test

// Settings, log and presets all live under the configuration folder (presets in its
// "VST3 Presets" folder); a whole session leaves nothing else at the top of the home folder.
TEST (UserFolders, ASessionLeavesOnlyTheConfigurationFolderInHome)
{
    korvix::test::ScopedHome home;
    const user_folders_test::ScopedRuntimeFolder runtime;
    const auto config = home.configFolder();
    {
        auto processor = std::make_unique<KorvidanAudioProcessor>();
        auto& model = processor->getModel();
        {
            auto editor = std::make_unique<KorvidanAudioProcessorEditor> (*processor);
            showOnDesktop (*editor);
            // A preference written from the editor, as the settings page does.
            model.getParameterManager().setValue ({ "Preferences", 3 }, 1.0, nullptr, korvix::changeSourceUserInterface);
            pump (100);
        }
        juce::MemoryBlock state;
        processor->getStateInformation (state);

        juce::XmlElement root ("Korvidan");
        const auto preset = juce::File (model.getPresetPaths().getPresetRoot()).getChildFile ("Song.kvd");
        ASSERT_TRUE (model.getState (root, preset.getFullPathName(), korvix::Korvidan::presetFile));
        EXPECT_TRUE (preset.isAChildOf (config));
        pump (100);
    }

    const auto folder = config.getChildFile ("ZARVO/Korvidan");
    EXPECT_TRUE (home.settingsFile().existsAsFile());
    EXPECT_EQ (home.settingsFile().getParentDirectory(), folder);
    EXPECT_TRUE (folder.getChildFile ("Korvidan.log").existsAsFile());

    juce::StringArray top;
    for (const auto& entry : juce::RangedDirectoryIterator (home.folder, false, "*", juce::File::findFilesAndDirectories))
        top.add (entry.getFile().getFileName());
    EXPECT_EQ (top.joinIntoString (" "), ".config");
}
