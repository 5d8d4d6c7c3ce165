/*
 * Keeps a fingerprint of the saved state that is no host parameter. start picks the parameters to
 * watch, and read takes their values, the track list as XML text and the current preset path.
 * accept, or the end of a Restore, stores a reading as the known one. takeChange compares a fresh
 * reading with it and stores the fresh one when they differ.
 */
#include "core/SavedStateWatch.h"

#include "core/ParameterManager.h"
#include "core/PresetPaths.h"
#include "tracks/SampleManager.h"

#include <bit>

namespace korvix
{

SavedStateWatch::SavedStateWatch (const ParameterManager& parameters_, const SampleManager& samples_, const PresetPaths& presets_)
    : parameters (parameters_), samples (samples_), presets (presets_)
{
}

void SavedStateWatch::start()
{
    // Cleared first, so a second start does not watch a parameter twice.
    watched.clear();
    for (const auto& name : parameters.getScopeNames())
        if (const auto* scope = parameters.findScope (name); scope != nullptr && scope->isSaved())
            for (int index = 0; index < scope->size(); ++index)
                if (! scope->getSpec (index).isHostParameter())
                    watched.emplace_back (scope, index);
    accept();
}

SavedStateWatch::Fingerprint SavedStateWatch::read() const
{
    Fingerprint print;
    // Values follow the order of watched, so two readings compare position by position.
    print.values.reserve (watched.size());
    for (const auto& [scope, index] : watched)
        print.values.push_back (std::bit_cast<uint64_t> (scope->getValue (index)));

    // The track list as the document holds it, a restore still queued included.
    juce::XmlElement document ("Korvidan");
    samples.saveState (document);
    print.tracks = document.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    print.currentPreset = presets.getCurrentPreset();
    return print;
}

void SavedStateWatch::accept()
{
    const juce::ScopedLock scope (lock);
    acceptLocked();
}

void SavedStateWatch::acceptLocked()
{
    known = read();
}

bool SavedStateWatch::takeChange()
{
    const juce::ScopedTryLock scope (lock);
    if (! scope.isLocked())
        return false;

    auto now = read();
    if (known == now)
        return false;

    // The new reading becomes the known one, so one change is reported only once.
    known = std::move (now);
    return true;
}

} // namespace korvix
