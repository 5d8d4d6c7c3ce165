#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace korvix
{

class ParameterManager;
class ParameterScope;
class PresetPaths;
class SampleManager;

// Hosts mark a project modified only for what a plug-in tells them: a host parameter's change
// reaches them as a value, anything else only as a notice that the state changed. Most of what
// the user edits here is no host parameter (playback modes, cues, loops, track gains, the loaded
// files, the pages' settings), so the watch compares the rest of the state document, as the host
// would save it, with the state the host last knew of: restored by it, or reported to it.
// Comparing, rather than hearing of each write, keeps writes that change nothing (a pane setting
// what it shows while it opens) and edits undone within one look from reaching the host.
class SavedStateWatch
{
public:
    SavedStateWatch (const ParameterManager& parameters, const SampleManager& samples, const PresetPaths& presets);

    /** Starts watching, once the model has made its parameters; the state as it stands is the one
        the host knows. */
    void start();

    /** The state as it stands is the one the host knows. */
    void accept();

    /** Held while the host restores a state, on the host's thread; the restored state is then the
        one the host knows, and no look in between sees it half applied. */
    class Restore
    {
    public:
        explicit Restore (SavedStateWatch& w) : watch (w), lock (w.lock) {}
        ~Restore() { watch.acceptLocked(); }

    private:
        SavedStateWatch& watch;
        const juce::ScopedLock lock;
        JUCE_DECLARE_NON_COPYABLE (Restore)
    };

    /** True once for each change to the state since the host last knew it; that state is then the
        one it knows. False while the host restores a state on another thread: the next look
        finds what that left. Message thread. */
    bool takeChange();

private:
    struct Fingerprint
    {
        std::vector<uint64_t> values; // bit patterns, so that a NaN equals itself
        juce::String tracks;
        juce::String currentPreset;
        bool operator== (const Fingerprint&) const = default;
    };

    Fingerprint read() const;
    void acceptLocked();

    const ParameterManager& parameters;
    const SampleManager& samples;
    const PresetPaths& presets;
    // Every saved parameter that is no host parameter: the scopes are complete once the model is
    // built.
    std::vector<std::pair<const ParameterScope*, int>> watched;

    juce::CriticalSection lock;
    Fingerprint known;
};

} // namespace korvix
