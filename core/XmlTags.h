#pragma once

// Tag names of state documents, presets and archives compare without regard to case.

#include <juce_core/juce_core.h>

namespace korvix
{
inline bool isTag (const juce::XmlElement& element, const char* tag)
{
    return element.getTagName().equalsIgnoreCase (tag);
}
} // namespace korvix
