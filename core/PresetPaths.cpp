/*
 * The constructor fixes the root and the default preset from the app-data folder once; later calls
 * change only the current preset, its flag and the current folder, which starts at the root.
 */
#include "core/PresetPaths.h"

#include "core/Platform.h"

namespace korvix
{

PresetPaths::PresetPaths (const juce::String& brand, const juce::String& product, const juce::String& extension_)
    : extension (extension_)
{
    const auto appData = platform::getUserAppDataFolder();
    // A default-constructed File stands for no app-data folder, and returning here leaves
    // presetRoot, currentFolder and defaultPreset all empty.
    if (appData == juce::File())
        return;

    const auto root = appData.getChildFile ("VST3 Presets").getChildFile ("Halvoria").getChildFile (brand + " " + product);
    presetRoot = root.getFullPathName();
    // The folder a preset menu opens first is the root until setCurrentFolder moves it.
    currentFolder = presetRoot;
    defaultPreset = root.getChildFile ("Default." + extension).getFullPathName();
}

bool PresetPaths::hasCurrentPreset() const
{
    // Each accessor returns the value by copy while holding the lock.
    const juce::ScopedLock scope (lock);
    return hasCurrent;
}

juce::String PresetPaths::getCurrentPreset() const
{
    const juce::ScopedLock scope (lock);
    return currentPreset;
}

void PresetPaths::setCurrentPreset (const juce::String& path)
{
    const juce::ScopedLock scope (lock);
    hasCurrent = true;
    currentPreset = path;
}

void PresetPaths::clearCurrentPreset()
{
    const juce::ScopedLock scope (lock);
    hasCurrent = false;
    currentPreset.clear();
}

juce::String PresetPaths::getCurrentFolder() const
{
    const juce::ScopedLock scope (lock);
    return currentFolder;
}

void PresetPaths::setCurrentFolder (const juce::String& folder)
{
    const juce::ScopedLock scope (lock);
    currentFolder = folder;
}

juce::String PresetPaths::getDefaultPreset() const
{
    const juce::ScopedLock scope (lock);
    return defaultPreset;
}

juce::String PresetPaths::getPresetRoot() const
{
    const juce::ScopedLock scope (lock);
    return presetRoot;
}

} // namespace korvix
