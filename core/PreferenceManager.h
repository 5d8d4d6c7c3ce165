#pragma once

#include "core/ParameterManager.h"
#include "core/SettingsStore.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <memory>
#include <optional>

namespace korvix
{

// The user's own settings: the parameters of one scope, each stored in the per-user settings
// file under its name and written as soon as it changes. The file is opened on first use and
// shared with every other instance (SettingsStore); a change writes only its own key.
class PreferenceManager : public ParameterListener
{
public:
    PreferenceManager (ParameterManager& parameterManager, std::string scopeName, juce::String brand,
                       juce::String product);
    ~PreferenceManager() override;

    void parameterChanged (ParameterAddress address, double value) override;
    virtual void createPreferences() = 0;

    // The key's value, or the fallback when the file lacks it or holds no finite number.
    double getValue (const juce::String& key, double fallback);

    void addPreference (const ParameterAddress& address, ParameterSpec spec);

    // Reads the file again and sets each preference to the value other instances or processes
    // saved since, unless it was changed here and is still on its way to the file. Message
    // thread (the editor calls it when it opens).
    void refresh();

    juce::File getSettingsFile();

    // Where the settings file lives: the per-user application-data folder, beside the log.
    static juce::File settingsFileFor (const juce::String& brand, const juce::String& product);

protected:
    // Sets a preference to a value read from the file, without writing it back.
    void takeStoredValue (const ParameterAddress& address, double value);

    ParameterManager& parameterManager;
    const std::string scopeName;

private:
    SettingsStore& settings();

    juce::PropertiesFile::Options options;
    const juce::File settingsFile;
    std::shared_ptr<SettingsStore> store;

    // Per index, the value the file and this instance last agreed on: a call with it is an echo
    // of a reading (a registration, a deferred notice, a refresh), not a change to write.
    std::map<int, double> agreed;
    // Per key, the text read from the file for a preference's value (none: no such key).
    std::map<juce::String, std::optional<juce::String>> readTexts;
    bool registering = false;

    JUCE_DECLARE_NON_COPYABLE (PreferenceManager)
};

} // namespace korvix
