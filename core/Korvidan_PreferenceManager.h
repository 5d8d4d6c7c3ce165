#pragma once

#include "core/PreferenceManager.h"

namespace korvix
{

// The "Preferences" table: own settings, and mirrors that hold the user's defaults of parameters
// of other scopes.
class Korvidan_PreferenceManager : public PreferenceManager
{
public:
    Korvidan_PreferenceManager (ParameterManager& parameterManager, std::string scopeName, juce::String brand,
                                juce::String product);

    void createPreferences() override;

    // The preference becomes a copy of the source's parameter description whose default is the stored
    // user default; both take the stored value.
    void mirrorParameter (const ParameterAddress& source, const ParameterAddress& preference);

private:
    void mirrorTrackSync (const ParameterAddress& preference);
    double mirrorDefaults (const ParameterAddress& source, const ParameterAddress& preference);
};

} // namespace korvix
