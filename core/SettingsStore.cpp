#include "core/SettingsStore.h"

#include "core/Platform.h"

namespace korvix
{

namespace
{
// A writer holds the lock only to read and write the small file. When another one keeps it
// longer (a stopped process) the change stays unsaved and goes with the next save.
constexpr int settingsLockTimeoutMs = 2000;

// The framework's createDirectory fails where another writer (an instance starting beside this
// one) made one of the folders on the way at the same moment, and the first change of both then
// waited for the next save. Each failed attempt leaves at least that folder made.
bool makeFolder (const juce::File& folder)
{
    for (int attempt = 0; attempt < 8; ++attempt)
        if (folder.createDirectory() || folder.isDirectory())
            return true;
    return false;
}

std::optional<juce::String> textOfKey (const juce::StringPairArray& values, const juce::String& key)
{
    const int index = values.getAllKeys().indexOf (key, false);
    if (index < 0)
        return std::nullopt;
    return values.getAllValues()[index];
}
} // namespace

std::shared_ptr<SettingsStore> SettingsStore::forFile (const juce::File& file, const juce::PropertiesFile::Options& options,
                                                       const juce::File& earlier)
{
    // One registry per copy of this library: the other build loaded beside it has its own.
    static std::mutex registryMutex;
    static std::map<juce::String, std::weak_ptr<SettingsStore>> stores;

    const std::lock_guard<std::mutex> lock (registryMutex);
    std::erase_if (stores, [] (const auto& entry) { return entry.second.expired(); });

    auto& slot = stores[file.getFullPathName()];
    if (auto existing = slot.lock())
        return existing;

    auto made = std::make_shared<SettingsStore> (file, options, earlier);
    slot = made;
    return made;
}

SettingsStore::SettingsStore (const juce::File& file_, const juce::PropertiesFile::Options& options_, const juce::File& earlier)
    : file (file_), earlierFile (earlier), options (options_)
{
}

SettingsStore::~SettingsStore()
{
    saveIfNeeded();
}

juce::File SettingsStore::lockFileFor (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".lock");
}

juce::PropertiesFile::Options SettingsStore::fileOptions() const
{
    // Used only to read and write the file here, under the lock: never on its own timer.
    auto o = options;
    o.millisecondsBeforeSaving = -1;
    o.processLock = nullptr;
    return o;
}

void SettingsStore::reload()
{
    const std::lock_guard<std::mutex> lock (mutex);

    if (! file.exists() && earlierFile != juce::File() && earlierFile != file && earlierFile.existsAsFile())
    {
        file.getParentDirectory().createDirectory();
        const platform::ScopedFileLock shared (lockFileFor (file), settingsLockTimeoutMs);

        if (! file.exists()) // nobody else has copied it meanwhile
        {
            auto readOnly = fileOptions();
            readOnly.doNotSave = true;
            juce::PropertiesFile old (earlierFile, readOnly);
            juce::PropertiesFile fresh (file, fileOptions());
            fresh.addAllPropertiesFrom (old);
            fresh.saveIfNeeded();
            fresh.setNeedsToBeSaved (false);
        }
        readLocked();
        return;
    }

    // Should the lock be missing (no folder yet), the file reads the same: writers replace it whole.
    const platform::ScopedFileLock shared (lockFileFor (file), settingsLockTimeoutMs);
    readLocked();
}

void SettingsStore::readLocked()
{
    // A file that cannot be parsed reads as empty, as the framework treats it.
    juce::PropertiesFile fresh (file, fileOptions());
    values = fresh.getAllProperties();
    fresh.setNeedsToBeSaved (false);

    for (const auto& [key, c] : unsaved)
        if (! c.conditional || textOfKey (values, key) == c.expected)
            values.set (key, c.text);
}

std::optional<juce::String> SettingsStore::getText (const juce::String& key) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return textOfKey (values, key);
}

bool SettingsStore::setValue (const juce::String& key, const juce::var& value)
{
    return change (key, value, false, {});
}

bool SettingsStore::setValueIfUnchanged (const juce::String& key, const juce::var& value,
                                         const std::optional<juce::String>& read)
{
    return change (key, value, true, read);
}

bool SettingsStore::change (const juce::String& key, const juce::var& value, bool conditional,
                            const std::optional<juce::String>& read)
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto text = value.toString();

    // Changed already (by another instance of this process, or in a reading since).
    if (conditional && textOfKey (values, key) != read)
        return true;

    unsaved[key] = { text, conditional, read };
    values.set (key, text);
    return save();
}

bool SettingsStore::saveIfNeeded()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return save();
}

bool SettingsStore::save()
{
    if (unsaved.empty())
        return true;
    if (file == juce::File() || ! makeFolder (file.getParentDirectory()))
        return false;

    const platform::ScopedFileLock shared (lockFileFor (file), settingsLockTimeoutMs);
    if (shared.timedOut())
        return false;

    // Read again under the lock: keys that other writers changed since are kept as they are now.
    juce::PropertiesFile fresh (file, fileOptions());
    for (const auto& [key, c] : unsaved)
        if (! c.conditional || textOfKey (fresh.getAllProperties(), key) == c.expected)
            fresh.setValue (key, c.text);

    const bool saved = fresh.saveIfNeeded();
    fresh.setNeedsToBeSaved (false);

    if (saved)
        unsaved.clear();

    values = fresh.getAllProperties();
    return saved;
}

} // namespace korvix
