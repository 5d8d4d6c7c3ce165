#pragma once

#include "core/ParameterManager.h"

#include <juce_data_structures/juce_data_structures.h>

namespace korvix
{

// The user's own settings: the parameters of one scope, each stored in the per-user settings
// file under its name and written as soon as it changes. The file is opened on first use.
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

    juce::File getSettingsFile();

    // Where the settings file lives: the per-user application-data folder, beside the log.
    static juce::File settingsFileFor (const juce::String& brand, const juce::String& product);

protected:
    ParameterManager& parameterManager;
    const std::string scopeName;

private:
    juce::PropertiesFile& settings();

    juce::PropertiesFile::Options options;
    const juce::File settingsFile;
    std::unique_ptr<juce::PropertiesFile> properties;

    JUCE_DECLARE_NON_COPYABLE (PreferenceManager)
};

} // namespace korvix
