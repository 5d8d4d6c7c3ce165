#pragma once

#include <juce_core/juce_core.h>

namespace korvix
{

// Stand-in until presets land.
class PresetPaths
{
public:
    PresetPaths (const juce::String& brand, const juce::String& product, const juce::String& extension)
        : brandName (brand), productName (product), fileExtension (extension) {}

private:
    juce::String brandName, productName, fileExtension;
};

} // namespace korvix
