#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace korvix
{

struct EditorSizePreset
{
    juce::String name;
    float scaleFactor = 1.0f;
};

// The editor's default size and its UI size presets, in the order of the "UI Scale" choices.
struct EditorSizePresets
{
    EditorSizePresets (float width_, float height_)
        : width (width_), height (height_), aspect (width_ / height_), presets { { "Default", 1.0f } }
    {
    }

    float width, height, aspect;
    std::vector<EditorSizePreset> presets;
};

} // namespace korvix
