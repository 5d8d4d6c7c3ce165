#pragma once

#include "tools/host/HostedPlugin.h"

#include <memory>

namespace korvix::host
{
/** The plug-in's editor opened on the X display as a DAW opens it, for pictures. */
class EditorSnapshot
{
public:
    /** Fails without an X display (hosted editors crash there) or without an editor. */
    static std::unique_ptr<EditorSnapshot> open (HostedPlugin& plugin, juce::String& error);
    ~EditorSnapshot();

    /** Runs the message loop so that the editor can lay itself out and paint. */
    static void pump (double seconds);

    juce::Rectangle<int> getBounds() const { return editor->getBounds(); }
    juce::AudioProcessorEditor& getEditor() { return *editor; }

    /** The pixels on screen, embedded plug-in windows included; with an area (in the editor's
        coordinates, clipped to it), only that part, from its top left. */
    juce::Image grab (juce::String& error, juce::Rectangle<int> area = {});

    static bool writePng (const juce::Image& image, const juce::File& file, juce::String& error);

private:
    EditorSnapshot() = default;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace korvix::host
