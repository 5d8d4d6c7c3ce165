/*
 * Gives the audio callback value arrays to read: its own default tables at first, and after bind
 * the arrays of the parameter manager's scopes.
 */
#include "core/CallbackParameters.h"

#include "core/Constants.h"
#include "core/ParameterManager.h"

namespace korvix
{

CallbackParameters::CallbackParameters() noexcept
{
    // Only these entries have non-zero defaults.
    analysisDefaults[filterMode] = 1.0;
    analysisDefaults[filterLowFreq] = 10.0;
    analysisDefaults[filterHighFreq] = 22050.0;
    analysisDefaults[pdcSwitch] = 1.0;
    trackDefaults[29] = 10000.0; // "Cue 5 Loop Frame"

    // Every pointer starts at its table, so reads made before bind stay inside valid storage.
    globalValues = globalDefaults.data();
    analysisValues = analysisDefaults.data();
    loudnessValues = loudnessDefaults.data();
    preferenceValues = preferenceDefaults.data();
    trackValues.fill (trackDefaults.data());
}

void CallbackParameters::bind (ParameterManager& manager)
{
    // A scope too short for the indices read here keeps the defaults rather than be read past its end.
    auto use = [&manager] (const double*& target, const std::string& name, int size) {
        if (const auto* scope = manager.findScope (name); scope != nullptr && scope->size() >= size)
            target = manager.getValues (name);
    };

    use (globalValues, globalSection, (int) globalDefaults.size());
    use (analysisValues, analysisSection, (int) analysisDefaults.size());
    use (loudnessValues, loudnessSection, (int) loudnessDefaults.size());
    // Preferences are read only up to graphicsLatency, so a scope of 2 values is enough.
    use (preferenceValues, preferencesSection, graphicsLatency + 1);
    // Each track binds on its own: a track scope of 30 values keeps the 31-entry defaults while
    // the other tracks bind.
    for (int t = 0; t < numTracks; ++t)
        use (trackValues[(size_t) t], trackScopeName (t), (int) trackDefaults.size());
}

} // namespace korvix
