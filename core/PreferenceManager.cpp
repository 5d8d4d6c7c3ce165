#include "core/PreferenceManager.h"

#include <cmath>

namespace korvix
{

PreferenceManager::PreferenceManager (ParameterManager& manager, std::string scope, juce::String brand,
                                      juce::String product)
    : parameterManager (manager), scopeName (std::move (scope))
{
    juce::PropertiesFile::Options options;
    options.applicationName = product;
    options.filenameSuffix = ".settings";
    options.folderName = brand + "/" + product + "/";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    properties.setStorageParameters (options);

    // Preferences belong to the user: never part of a state or preset.
    parameterManager.addScope (scopeName, false);
}

PreferenceManager::~PreferenceManager()
{
    properties.saveIfNeeded();
    properties.closeFiles();
}

juce::PropertiesFile& PreferenceManager::settings()
{
    return *properties.getUserSettings();
}

juce::File PreferenceManager::getSettingsFile()
{
    return settings().getFile();
}

double PreferenceManager::getValue (const juce::String& key, double fallback)
{
    auto& file = settings();

    if (! file.containsKey (key))
        return fallback;

    // Outside input: a non-finite number would reach defaults and the host as NaN.
    const double value = file.getDoubleValue (key, fallback);
    return std::isfinite (value) ? value : fallback;
}

void PreferenceManager::addPreference (const ParameterAddress& address, ParameterSpec spec)
{
    spec.setFlags (spec.getFlags() & ~ParameterSpec::hostFlag);
    parameterManager.setSpec (address, spec);

    // Registering calls back at once with the value, which writes it to the file.
    parameterManager.addListener (address, this, changeSourceUserInterface);
}

void PreferenceManager::parameterChanged (ParameterAddress address, double value)
{
    if (address.scope != scopeName)
        return;

    const auto key = parameterManager.getSpec (address).getName();
    auto& file = settings();
    file.setValue (key, value);
    file.saveIfNeeded();
}

} // namespace korvix
