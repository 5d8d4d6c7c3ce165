/*
 * Keeps images by integer id and marks each valid one with a bool property that is true when the
 * table was built for a display scale of exactly 2.0. isHighResolutionImage reads that mark back.
 * ResizingImageComponent uses it to size itself to half a marked image's pixel size, and it tells
 * its listeners on mouse-up.
 */
#include "ui/ImageTable.h"

namespace korvix
{

namespace
{
const juce::Identifier highResolutionProperty { "2xResolution" };
}

// Only exactly 2.0 counts: a scale of 1.5 or 3.0 gives false.
ImageTable::ImageTable (double displayScale)
    : doubleResolution (displayScale == 2.0)
{
}

// Invalid images are stored without a mark, and an existing id is replaced.
void ImageTable::add (int id, juce::Image image)
{
    if (image.isValid())
        image.getProperties()->set (highResolutionProperty, doubleResolution);
    entries[id] = std::move (image);
}

const juce::Image& ImageTable::get (int id) const
{
    // It is static, so the returned reference stays valid for unknown ids.
    static const juce::Image none;
    const auto found = entries.find (id);
    return found != entries.end() ? found->second : none;
}

double ImageTable::getPrimaryDisplayScale()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->scale;
    return 1.0;
}

bool isHighResolutionImage (const juce::Image& image)
{
    if (! image.isValid())
        return false;
    const auto* value = image.getProperties()->getVarPointer (highResolutionProperty);
    return value != nullptr && value->isBool() && (bool) *value;
}

ResizingImageComponent::ResizingImageComponent() = default;

void ResizingImageComponent::setImageAt (int x, const juce::Image& image)
{
    // For example, a marked 200 by 100 image gives bounds of 100 by 50 at (x, 0).
    const int d = isHighResolutionImage (image) ? 2 : 1;
    setBounds (x, 0, image.getWidth() / d, image.getHeight() / d);
    setImage (image);
}

void ResizingImageComponent::addListener (Listener* listener)
{
    listeners.add (listener);
}

void ResizingImageComponent::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void ResizingImageComponent::mouseUp (const juce::MouseEvent&)
{
    listeners.call ([this] (Listener& l) { l.imageClicked (this); });
}

} // namespace korvix
