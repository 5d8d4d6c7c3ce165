#include "core/PreferenceManager.h"

#include "core/Platform.h"

#include <cmath>

namespace korvix
{

PreferenceManager::PreferenceManager (ParameterManager& manager, std::string scope, juce::String brand,
                                      juce::String product)
    : parameterManager (manager), scopeName (std::move (scope)), settingsFile (settingsFileFor (brand, product))
{
    options.applicationName = product;
    options.filenameSuffix = ".settings";
    options.folderName = brand + "/" + product + "/";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;

    // Preferences belong to the user: never part of a state or preset.
    parameterManager.addScope (scopeName, false);
}

PreferenceManager::~PreferenceManager()
{
    if (properties != nullptr)
        properties->saveIfNeeded();
    properties.reset();
}

juce::File PreferenceManager::settingsFileFor (const juce::String& brand, const juce::String& product)
{
    const auto folder = platform::getUserAppDataFolder();
    if (folder == juce::File())
        return {};
    return folder.getChildFile (brand).getChildFile (product).getChildFile (product + ".settings");
}

juce::PropertiesFile& PreferenceManager::settings()
{
    if (properties != nullptr)
        return *properties;

    // Without an application-data folder the framework's own place for these options is used.
    const auto target = settingsFile != juce::File() ? settingsFile : options.getDefaultFile();
    properties = std::make_unique<juce::PropertiesFile> (target, options);

    // Earlier builds kept the file where the framework puts it on Linux, a folder of its own in
    // the home folder. Read once when there is nothing here yet; the old file stays untouched.
    const auto earlier = options.getDefaultFile();
    if (! target.exists() && earlier.existsAsFile() && earlier != target)
    {
        auto readOnly = options;
        readOnly.doNotSave = true;
        juce::PropertiesFile old (earlier, readOnly);
        properties->addAllPropertiesFrom (old);
        properties->saveIfNeeded();
    }

    return *properties;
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
