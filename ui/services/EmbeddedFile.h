#pragma once

#include <juce_core/juce_core.h>

namespace korvix
{

// A file embedded by juce_add_binary_data, found by the name it had on disk: the generated
// resource names mangle dots and dashes, the original names don't.
struct EmbeddedFile
{
    const char* data = nullptr;
    int size = 0;
};

template <typename Getter>
EmbeddedFile findEmbeddedFile (const char* const* resourceNames, const char* const* originalNames, int count,
                               Getter getNamedResource, const juce::String& fileName)
{
    for (int i = 0; i < count; ++i)
    {
        if (fileName == originalNames[i])
        {
            EmbeddedFile file;
            file.data = getNamedResource (resourceNames[i], file.size);
            return file;
        }
    }
    jassertfalse; // a file the code names is missing from the binary-data target
    return {};
}

} // namespace korvix
