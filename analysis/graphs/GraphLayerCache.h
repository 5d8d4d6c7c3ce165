#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace zanalysis
{

// Part of what a graph paints, kept as an image in the device pixels of the context it was drawn
// for: what lies under the data (its background, the axis strips and the plot backgrounds, which
// change only with the size, the scale, the layout or the labels), or a whole frame while its data
// stays the same (the spectra change about 15 times a second, the graphs repaint up to 60 times).
class GraphLayerCache
{
public:
    // keepAtOnce: a part drawn anew is drawn into the image at once and copied from it (a frame
    // whose data change several times a second but stay for a few frames); otherwise only once
    // its key comes twice in a row, so that a part that changes in every frame (labels that move
    // with the time) is drawn directly and costs no image.
    explicit GraphLayerCache (bool keepAtOnce_) : keepAtOnce (keepAtOnce_) {}

    // Draws `draw` into g over bounds. The image is drawn instead when key (whatever `draw` draws
    // from) and g's device transform are those it was made with. A context that is not the
    // software renderer's, or whose transform is more than a scale and a shift, always gets the
    // part drawn directly.
    void paint (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::MemoryBlock& key,
                const std::function<void (juce::Graphics&)>& draw);

    // Lets the image go (the next paints draw directly and make it again).
    void clear();

    bool hasImage() const noexcept { return image.isValid(); }

    // The device transform of g when it is the software renderer's, else nothing.
    static std::optional<juce::AffineTransform> deviceTransform (juce::Graphics& g);

private:
    juce::Image image;
    juce::MemoryBlock imageKey, previousKey, currentKey;
    const bool keepAtOnce;
};

} // namespace zanalysis
