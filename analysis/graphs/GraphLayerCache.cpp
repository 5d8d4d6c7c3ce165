#include "analysis/graphs/GraphLayerCache.h"

#include <cmath>
#include <cstring>

namespace zanalysis
{

namespace
{
// The software renderer keeps its state stack protected; a class derived from it may form a
// pointer to that member and read it through any renderer.
struct RendererState : juce::LowLevelGraphicsSoftwareRenderer
{
    using State = juce::RenderingHelpers::SoftwareRendererSavedState;

    static State& of (juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        constexpr auto stack = &RendererState::stack;
        return *(renderer.*stack);
    }

    static juce::AffineTransform transformOf (juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        return of (renderer).transform.getTransform();
    }
};

juce::Image::PixelFormat targetFormatOf (juce::Graphics& g)
{
    if (auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()))
        if (RendererState::of (*renderer).image.getFormat() == juce::Image::ARGB)
            return juce::Image::ARGB;
    return juce::Image::RGB;
}

// Copies the image's rows onto g's target at the device pixel `at` within g's clip, where the clip
// is a list of rectangles and the target has the image's pixel format. The image is opaque, so this
// is what drawing it pixel for pixel does, without the renderer's blending of every pixel; returns
// false when it cannot (the image is then drawn).
bool copyOntoTarget (juce::Graphics& g, const juce::Image& image, juce::Point<int> at)
{
    using Region = juce::RenderingHelpers::ClipRegions<RendererState::State>::RectangleListRegion;
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
    if (renderer == nullptr)
        return false;
    auto& state = RendererState::of (*renderer);
    if (state.clip == nullptr)
        return true; // nothing of the target is drawable
    auto* region = dynamic_cast<Region*> (state.clip.get());
    if (region == nullptr || state.image.getFormat() != image.getFormat())
        return false;

    const juce::Image::BitmapData from (image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (state.image, juce::Image::BitmapData::readWrite);
    const auto placed = image.getBounds() + at;
    for (const auto& r : region->clip)
    {
        const auto area = r.getIntersection (placed).getIntersection (state.image.getBounds());
        const auto rowBytes = (size_t) (area.getWidth() * from.pixelStride);
        for (int y = area.getY(); y < area.getBottom(); ++y)
            std::memcpy (to.getPixelPointer (area.getX(), y), from.getPixelPointer (area.getX() - at.x, y - at.y), rowBytes);
    }
    return true;
}
} // namespace

std::optional<juce::AffineTransform> GraphLayerCache::deviceTransform (juce::Graphics& g)
{
    if (auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()))
        return RendererState::transformOf (*renderer);
    return {};
}

void GraphLayerCache::clear()
{
    image = {};
    imageKey.reset();
    previousKey.reset();
}

void GraphLayerCache::paint (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::MemoryBlock& key,
                             const std::function<void (juce::Graphics&)>& draw)
{
    const auto transform = deviceTransform (g);
    const bool scaleAndShift = transform.has_value() && transform->mat01 == 0.0f && transform->mat10 == 0.0f
                               && transform->mat00 > 0.0f && transform->mat00 == transform->mat11;
    if (! scaleAndShift || bounds.isEmpty())
    {
        draw (g);
        return;
    }

    // The device pixel grid seen from the graph: its scale, the whole pixels of its shift (where the
    // image goes) and the fraction left over (which the image is drawn with, so that every edge and
    // glyph falls on the device pixels as it would directly).
    const float scale = transform->mat00;
    const auto origin = juce::Point<float> (transform->mat02, transform->mat12) + bounds.getPosition().toFloat() * scale;
    const juce::Point<int> whole ((int) std::floor (origin.x), (int) std::floor (origin.y));
    const juce::Point<float> fraction (origin.x - (float) whole.x, origin.y - (float) whole.y);

    currentKey = key;
    for (const float v : { scale, fraction.x, fraction.y })
        currentKey.append (&v, sizeof (v));
    for (const int v : { bounds.getWidth(), bounds.getHeight(), (int) targetFormatOf (g) })
        currentKey.append (&v, sizeof (v));

    if (! (image.isValid() && currentKey == imageKey))
    {
        const bool steady = currentKey == previousKey;
        previousKey = currentKey;
        if (! steady && ! keepAtOnce)
        {
            draw (g);
            return;
        }

        // Opaque like the graph, in the pixel format of the target, whose rows it is copied onto
        // as they stand. One of the same size is drawn over (the graph's background covers all of it).
        const int width = (int) std::ceil ((float) bounds.getWidth() * scale + fraction.x);
        const int height = (int) std::ceil ((float) bounds.getHeight() * scale + fraction.y);
        const auto format = targetFormatOf (g);
        if (! (image.isValid() && image.getWidth() == width && image.getHeight() == height && image.getFormat() == format))
            image = juce::Image (format, width, height, true, juce::SoftwareImageType());
        {
            juce::Graphics ig (image);
            ig.addTransform (juce::AffineTransform (scale, 0.0f, fraction.x, 0.0f, scale, fraction.y));
            ig.setOrigin (-bounds.getPosition());
            draw (ig);
        }
        imageKey = currentKey;
    }

    // Each image pixel onto one device pixel: the shift left is whole, give or take rounding,
    // which the low resampling quality rounds away instead of resampling.
    if (copyOntoTarget (g, image, whole))
        return;
    const juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImageTransformed (image, juce::AffineTransform::translation (-fraction.x, -fraction.y)
                                       .scaled (1.0f / scale)
                                       .translated (bounds.getPosition().toFloat()));
}

} // namespace zanalysis
