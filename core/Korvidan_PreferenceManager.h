#pragma once

#include <juce_core/juce_core.h>

namespace korvix
{

class ParameterManager;

// Stand-in until the preferences land.
class Korvidan_PreferenceManager
{
public:
    Korvidan_PreferenceManager (ParameterManager&, const juce::String& scopeName, const juce::String& brand,
                                const juce::String& product)
        : scope (scopeName), brandName (brand), productName (product) {}

    bool isGraphicsLatencyOn() const noexcept { return false; }

private:
    juce::String scope, brandName, productName;
};

} // namespace korvix
