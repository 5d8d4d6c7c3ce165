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
    if (store != nullptr)
        store->saveIfNeeded();
}

juce::File PreferenceManager::settingsFileFor (const juce::String& brand, const juce::String& product)
{
    const auto folder = platform::getUserAppDataFolder();
    if (folder == juce::File())
        return {};
    return folder.getChildFile (brand).getChildFile (product).getChildFile (product + ".settings");
}

SettingsStore& PreferenceManager::settings()
{
    if (store != nullptr)
        return *store;

    // Without an application-data folder the framework's own place for these options is used.
    // Earlier builds kept the file where the framework puts it on Linux, a folder of its own in
    // the home folder: it is read once when there is nothing here yet, and stays untouched.
    const auto target = settingsFile != juce::File() ? settingsFile : options.getDefaultFile();
    store = SettingsStore::forFile (target, options, options.getDefaultFile());

    // Another instance may have opened the store long ago: a new one starts from the file as it is now.
    store->reload();
    return *store;
}

juce::File PreferenceManager::getSettingsFile()
{
    return settings().getFile();
}

namespace
{
// Kind-1 listeners are told values rounded to single precision.
bool sameStoredValue (double a, double b) noexcept
{
    return a == b || (double) (float) a == b || a == (double) (float) b;
}

// Outside input: a non-finite number would reach defaults and the host as NaN.
std::optional<double> storedNumber (const std::optional<juce::String>& text)
{
    if (! text)
        return std::nullopt;
    const double value = text->getDoubleValue();
    return std::isfinite (value) ? std::optional (value) : std::nullopt;
}
} // namespace

double PreferenceManager::getValue (const juce::String& key, double fallback)
{
    const auto text = settings().getText (key);
    readTexts[key] = text;
    return storedNumber (text).value_or (fallback);
}

void PreferenceManager::addPreference (const ParameterAddress& address, ParameterSpec spec)
{
    spec.setFlags (spec.getFlags() & ~ParameterSpec::hostFlag);
    parameterManager.setSpec (address, spec);
    agreed[address.index] = spec.getDefaultValue();

    // Registering calls back at once with the value, which writes it to the file.
    const juce::ScopedValueSetter<bool> registration (registering, true);
    parameterManager.addListener (address, this, changeSourceUserInterface);
}

void PreferenceManager::takeStoredValue (const ParameterAddress& address, double value)
{
    agreed[address.index] = value;
    parameterManager.setValue (address, value, this, changeSourceModel);
}

void PreferenceManager::parameterChanged (ParameterAddress address, double value)
{
    if (address.scope != scopeName)
        return;

    const auto key = parameterManager.getSpec (address).getName();
    auto& file = settings();

    // The value at registration comes from the file as read a moment ago (or is its fallback,
    // or the reading clamped): it must not replace what another writer saved since.
    if (registering)
    {
        const auto read = readTexts.contains (key) ? readTexts[key] : file.getText (key);
        if (! sameStoredValue (storedNumber (read).value_or (std::nan ("")), value))
            file.setValueIfUnchanged (key, value, read);
        return;
    }

    const auto known = agreed.find (address.index);
    if (known != agreed.end() && sameStoredValue (known->second, value))
        return;

    agreed[address.index] = value;
    file.setValue (key, value);
}

void PreferenceManager::refresh()
{
    auto& file = settings();
    file.reload();

    auto* scope = parameterManager.findScope (scopeName);
    if (scope == nullptr)
        return;

    for (int index = 0; index < scope->size(); ++index)
    {
        const auto known = agreed.find (index);
        const auto stored = storedNumber (file.getText (scope->getSpec (index).getName()));
        if (known == agreed.end() || ! stored)
            continue;

        // A value changed here that has not reached the file yet (the model's changes wait for
        // the editor's next notices) is newer than the file's.
        const double current = scope->getValue (index);
        if (! sameStoredValue (known->second, current) || sameStoredValue (*stored, current))
            continue;

        takeStoredValue ({ scopeName, index }, *stored);
    }
}

} // namespace korvix
