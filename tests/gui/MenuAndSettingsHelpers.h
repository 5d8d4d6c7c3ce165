#pragma once

// What the pane tests with menus and user defaults share.

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace korvix::gui
{

// The texts of a menu's items as "<id> <text>", separators as "-".
inline std::vector<std::string> menuItemTexts (const juce::PopupMenu& menu)
{
    std::vector<std::string> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back (item.isSeparator ? "-" : std::to_string (item.itemID) + " " + item.text.toStdString());
    }
    return items;
}

// A value of the settings file as the preference manager keeps it; -12345 when absent.
inline double settingsFileValue (const juce::String& key)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    const juce::File config (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", "~/.config"));
    juce::PropertiesFile file (config.getChildFile ("ZARVO/Korvidan/Korvidan.settings"), options);
    return file.getDoubleValue (key, -12345.0);
}

} // namespace korvix::gui
