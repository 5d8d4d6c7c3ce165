#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace korvix
{

// The per-user settings file as this process sees it: one store per file, shared by every
// instance in the process. Instances in other processes, and the other build of the plug-in in
// the same host process, keep stores of their own on the same file, so every change is saved at
// once under the lock file beside it: the file is read again and only the keys changed here are
// set in it. Nobody's change is lost; changes made elsewhere are seen when the file is read again.
//
// Thread-safe; the file is read and written on the calling thread.
class SettingsStore
{
public:
    // The process's store for the file, made on first use. `earlier` is where earlier builds
    // kept the file: it is read once into a file that does not exist yet, and left as it is.
    static std::shared_ptr<SettingsStore> forFile (const juce::File& file, const juce::PropertiesFile::Options& options,
                                                   const juce::File& earlier = {});

    SettingsStore (const juce::File& file, const juce::PropertiesFile::Options& options, const juce::File& earlier);
    ~SettingsStore(); // saves what is still unsaved

    const juce::File& getFile() const noexcept { return file; }

    // Reads the file again. Changes made here that could not be saved yet keep their values.
    void reload();

    // The key's text as last read or set here; none when the file has no such key.
    std::optional<juce::String> getText (const juce::String& key) const;

    // Sets the key and saves at once; false when the file could not be written (the change is
    // then written with the next save that succeeds).
    bool setValue (const juce::String& key, const juce::var& value);

    // The same, but only while the key still holds the text a caller read earlier (none: it had
    // no such key), so that a value derived from that reading never replaces a newer one.
    bool setValueIfUnchanged (const juce::String& key, const juce::var& value, const std::optional<juce::String>& read);

    bool saveIfNeeded();

    static juce::File lockFileFor (const juce::File& settingsFile);

private:
    struct Change
    {
        juce::String text;
        bool conditional = false;
        std::optional<juce::String> expected; // conditional: the text read (none: no key)
    };

    bool change (const juce::String& key, const juce::var& value, bool conditional, const std::optional<juce::String>& read);
    bool save();
    void readLocked();
    juce::PropertiesFile::Options fileOptions() const;

    const juce::File file, earlierFile;
    const juce::PropertiesFile::Options options;
    mutable std::mutex mutex;
    juce::StringPairArray values { false }; // as last read, with the unsaved changes on top
    std::map<juce::String, Change> unsaved;

    JUCE_DECLARE_NON_COPYABLE (SettingsStore)
};

} // namespace korvix
