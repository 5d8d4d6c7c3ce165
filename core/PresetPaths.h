#pragma once

#include <juce_core/juce_core.h>

namespace korvix
{

/** Where presets live and which preset is current. The host's thread (state save and restore)
    and the editor's preset menu both use it, so every member is read and written under a lock. */
class PresetPaths
{
public:
    /** The preset root is <app-data folder>/VST3 Presets/Halvoria/<brand> <product>, the default
        preset "Default.<extension>" in it. Without an app-data folder both stay empty: a root
        made of the bare suffix would name a folder at the top of the file system. */
    PresetPaths (const juce::String& brand, const juce::String& product, const juce::String& extension);

    bool hasCurrentPreset() const;
    juce::String getCurrentPreset() const;
    /** Makes path the current preset (an empty path keeps the flag but clears the path). */
    void setCurrentPreset (const juce::String& path);
    /** No preset is current any more (a new, unsaved preset). */
    void clearCurrentPreset();

    juce::String getCurrentFolder() const;
    void setCurrentFolder (const juce::String& folder);

    juce::String getDefaultPreset() const;
    juce::String getPresetRoot() const;
    juce::String getExtension() const { return extension; }

private:
    mutable juce::CriticalSection lock;
    bool hasCurrent = false;
    juce::String currentPreset;
    juce::String currentFolder;
    juce::String defaultPreset;
    juce::String presetRoot;
    const juce::String extension;
};

} // namespace korvix
