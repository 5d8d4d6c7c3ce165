#pragma once

#include "core/ParameterScope.h"

#include <map>
#include <string>
#include <vector>

namespace korvix
{

class PreferenceManager;

// "Track" followed by the decimal index: the scope of one reference track.
std::string trackScopeName (int index);

// The track index of a scope name; a malformed name gives 0 (the conversion's message goes to the log).
int trackIndexFromName (const std::string& name);

// Owns every parameter scope and forwards operations addressed by {scope, index}.
// The map is complete before the audio thread, the editor or the host can reach the manager and
// never changes afterwards: lookups never insert.
class ParameterManager
{
public:
    explicit ParameterManager (juce::AudioProcessorValueTreeState* treeState);

    // Builds the "Global", "Analysis", "Loudness" and track scopes; two defaults come from the
    // settings file.
    void createParameters (PreferenceManager& preferences);

    void addScope (const std::string& name, bool saved);
    void setSpec (const ParameterAddress& address, const ParameterSpec& spec);
    const ParameterSpec& getSpec (const ParameterAddress& address) const;
    void setDefaultValue (const ParameterAddress& address, double value);
    void setValue (const ParameterAddress& address, double plain, ParameterListener* source, int changeSource);

    // Throws std::out_of_range when no scope has the address's name.
    double getValue (const ParameterAddress& address) const;

    // The scope's plain values, for lock-free reads with readParameterValue(); null for an unknown scope.
    double* getValues (const std::string& scopeName);

    void addListener (const ParameterAddress& address, ParameterListener* listener, int kind);
    void removeListener (const ParameterAddress& address, ParameterListener* listener);
    void revert (const ParameterAddress& address);
    void restoreFactoryDefault (const ParameterAddress& address);
    void restoreDefaults (const std::string& scopeName);
    void restoreDefaults();
    void flushPendingNotifications();
    void swapScopes (const std::string& first, const std::string& second);
    void copyScope (const std::string& source, const std::string& destination);

    ParameterScopeInfo getScopeInfo (const std::string& scopeName) const;
    std::vector<std::string> getScopeNames() const;
    bool hasScope (const std::string& scopeName) const;

    void writeXml (juce::XmlElement& parent) const;
    void readXml (const juce::XmlElement& root);

    // Direct access for code that needs a scope's own operations; null for an unknown name.
    ParameterScope* findScope (const std::string& scopeName);
    const ParameterScope* findScope (const std::string& scopeName) const;

private:
    void createAnalysisParameters (PreferenceManager& preferences);
    void installRows (const std::string& scope, const std::vector<ParameterSpec>& rows, int first, int last);

    juce::AudioProcessorValueTreeState* treeState;
    std::map<std::string, ParameterScope> scopes;

    JUCE_DECLARE_NON_COPYABLE (ParameterManager)
};

} // namespace korvix
