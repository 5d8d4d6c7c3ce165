#include "ui/services/ImageTable.h"

#include "ui/services/EmbeddedFile.h"

#include <KorvidanImages.h>
#include <png.h>

#include <cstring>
#include <vector>

namespace korvix
{

namespace
{
const juce::Identifier highResolutionProperty ("2xResolution");

struct ImageFiles
{
    int id;
    const char* normal;
    const char* doubleResolution;
};

// One embedded file per distinct picture: where two ids or both sets show the same picture
// they name the same file, which the image cache decodes once.
const ImageFiles imageFiles[] = {
    { 0, "main_913x722.png", "main_1826x1444.png" },
    { 1, "left_287x722.png", "left_574x1444.png" },
    { 3, "main_1826x1444.png", "main_2174x1719.png" },
    { 4, "left_574x1444.png", "left_681x1719.png" },
    { 5, "logo_180x55.png", "logo_360x109.png" },
    { 6, "logo_921x294.png", "logo_921x294.png" },
    { 7, "ornament_43x113.png", "ornament_85x226.png" },
    { 8, "ornament_85x226.png", "ornament_85x226.png" },
    { 9, "box_61x24.png", "box_120x46.png" },
    { 10, "box_87x24.png", "box_172x46.png" },
    { 11, "box_107x24.png", "box_214x46.png" },
    { 48, "abswitch_186x372.png", "abswitch_372x744.png" },
    { 49, "abswitch_372x744.png", "abswitch_558x1116.png" },
};

juce::Image decodeEmbeddedImage (const char* fileName)
{
    const auto file = findEmbeddedFile (KorvidanImages::namedResourceList, KorvidanImages::originalFilenames,
                                        KorvidanImages::namedResourceListSize, KorvidanImages::getNamedResource,
                                        fileName);
    if (file.data == nullptr)
        return {};
    // Cached under the key the framework's getFromMemory uses, so that ids sharing a file share
    // its pixels.
    const auto key = (juce::int64) (juce::pointer_sized_int) file.data;
    auto image = juce::ImageCache::getFromHashCode (key);
    if (image.isNull())
    {
        image = decodePng (file.data, (size_t) file.size);
        if (image.isValid())
            juce::ImageCache::addImageToCache (image, key);
    }
    return image;
}

struct PngReader
{
    const png_byte* data;
    size_t size, position = 0;
};

void readPngBytes (png_structp png, png_bytep out, png_size_t length)
{
    auto& reader = *static_cast<PngReader*> (png_get_io_ptr (png));
    if (length > reader.size - reader.position)
        png_error (png, "truncated");
    std::memcpy (out, reader.data + reader.position, length);
    reader.position += length;
}

void failPng (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

void ignorePngWarning (png_structp, png_const_charp) {}

enum class PngKind
{
    damaged,
    byRows,
    other
};

// Reads the header. Only plain values live across the jump a libpng error makes back here.
PngKind readPngHeader (png_structp png, png_infop info, png_uint_32& width, png_uint_32& height, bool& alpha)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return PngKind::damaged;
    png_read_info (png, info);
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR (png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (depth != 8 || (colour != PNG_COLOR_TYPE_RGB && colour != PNG_COLOR_TYPE_RGB_ALPHA)
        || interlace != PNG_INTERLACE_NONE || png_get_valid (png, info, PNG_INFO_tRNS) != 0 || width > 0x7fff
        || height > 0x7fff)
        return PngKind::other;
    alpha = colour == PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    return PngKind::byRows;
}

// Every row into the image through one row buffer, converted as the framework converts (by the
// channels of the image it was given).
bool readPngRows (png_structp png, png_infop info, const juce::Image::BitmapData& pixels, png_bytep row, bool alpha)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;
    for (int y = 0; y < pixels.height; ++y)
    {
        png_read_row (png, row, nullptr);
        const png_byte* src = row;
        auto* dest = pixels.getLinePointer (y);
        for (int x = 0; x < pixels.width; ++x, src += 4, dest += pixels.pixelStride)
        {
            if (alpha)
            {
                auto* p = reinterpret_cast<juce::PixelARGB*> (dest);
                p->setARGB (src[3], src[0], src[1], src[2]);
                p->premultiply();
            }
            else
                reinterpret_cast<juce::PixelRGB*> (dest)->setARGB (0, src[0], src[1], src[2]);
        }
    }
    png_read_end (png, info);
    return true;
}
} // namespace

juce::Image decodePng (const void* data, size_t size)
{
    png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, failPng, ignorePngWarning);
    png_infop info = png != nullptr ? png_create_info_struct (png) : nullptr;
    if (info == nullptr)
    {
        png_destroy_read_struct (&png, nullptr, nullptr);
        return {};
    }

    PngReader reader { static_cast<const png_byte*> (data), size };
    png_set_read_fn (png, &reader, readPngBytes);
    png_uint_32 width = 0, height = 0;
    bool alpha = false;
    const auto kind = readPngHeader (png, info, width, height, alpha);
    if (kind == PngKind::byRows)
    {
        juce::Image image (alpha ? juce::Image::ARGB : juce::Image::RGB, (int) width, (int) height, alpha);
        image.getProperties()->set ("originalImageHadAlpha", image.hasAlphaChannel());
        std::vector<png_byte> row ((size_t) width * 4);
        bool read = false;
        {
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
            read = readPngRows (png, info, pixels, row.data(), image.hasAlphaChannel());
        }
        png_destroy_read_struct (&png, &info, nullptr);
        return read ? image : juce::Image();
    }
    png_destroy_read_struct (&png, &info, nullptr);
    // The framework's decoder is not given a damaged file: its error handler returns to libpng,
    // which then crashes.
    if (kind == PngKind::damaged)
        return {};
    juce::MemoryInputStream in (data, size, false);
    return juce::PNGImageFormat().decodeImage (in);
}

double ImageTable::getPrimaryDisplayScale()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->scale;
    return 1.0;
}

ImageTable::ImageTable (double displayScale) : doubleResolution (displayScale == 2.0) {}

juce::Image ImageTable::marked (juce::Image image) const
{
    if (image.isValid())
    {
        // The flag lives in the pixel data that the image cache shares. A picture that a table of
        // the other set marked already (the normal set's 3 is the double set's 0) gets its own copy,
        // so both tables keep their flag while both exist.
        auto* properties = image.getProperties();
        if (const auto* flag = properties->getVarPointer (highResolutionProperty);
            flag != nullptr && (bool) *flag != doubleResolution)
        {
            image = image.createCopy();
            properties = image.getProperties();
        }
        properties->set (highResolutionProperty, doubleResolution);
    }
    return image;
}

void ImageTable::add (int id, juce::Image image)
{
    undecoded.erase (id);
    entries[id] = marked (std::move (image));
}

const juce::Image& ImageTable::get (int id) const
{
    if (const auto file = undecoded.find (id); file != undecoded.end())
    {
        // The cache hands out the same pixel data for ids that share a file while either is held.
        entries[id] = marked (decodeEmbeddedImage (file->second));
        undecoded.erase (file);
    }
    static const auto& none = *new juce::Image(); // never destroyed: painting may outlast the statics at exit
    const auto it = entries.find (id);
    return it != entries.end() ? it->second : none;
}

void ImageTable::loadEmbeddedImages()
{
    for (const auto& f : imageFiles)
    {
        entries.erase (f.id);
        undecoded[f.id] = doubleResolution ? f.doubleResolution : f.normal;
    }
}

bool isHighResolutionImage (const juce::Image& image)
{
    if (image.isNull())
        return false;
    const auto* flag = image.getProperties()->getVarPointer (highResolutionProperty);
    return flag != nullptr && flag->isBool() && (bool) *flag;
}

//==============================================================================
ResizingImageComponent::ResizingImageComponent() : juce::ImageComponent (juce::String()) {}

void ResizingImageComponent::setImageAt (int x, const juce::Image& image)
{
    // A missing image keeps the component's size, so the children it carries stay in place.
    if (image.isNull())
        setTopLeftPosition (x, 0);
    else
    {
        const int d = isHighResolutionImage (image) ? 2 : 1;
        setBounds (x, 0, image.getWidth() / d, image.getHeight() / d);
    }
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

namespace
{
// Leaves out of the clip the bounds of every visible opaque component inside `component` (offset:
// where component's origin lies in g's coordinates), each cut to the bounds of the components
// holding it, as the framework paints it. Transformed or translucent branches are kept.
void excludeOpaqueDescendants (juce::Graphics& g, const juce::Component& component, juce::Point<int> offset,
                               juce::Rectangle<int> visibleArea)
{
    for (auto* child : component.getChildren())
    {
        if (! child->isVisible() || child->isTransformed() || child->getAlpha() < 1.0f)
            continue;
        const auto area = (child->getBounds() + offset).getIntersection (visibleArea);
        if (area.isEmpty())
            continue;
        if (child->isOpaque())
            g.excludeClipRegion (area);
        else
            excludeOpaqueDescendants (g, *child, offset + child->getPosition(), area);
    }
}
} // namespace

void ResizingImageComponent::paint (juce::Graphics& g)
{
    // The framework leaves out opaque siblings painted later, but not opaque components inside
    // them (an analysis display inside its pane): without this, every frame of a display redraws
    // the background under it, resampled at most UI scales.
    if (auto* parent = getParentComponent())
        for (int i = parent->getIndexOfChildComponent (this) + 1; i < parent->getNumChildComponents(); ++i)
        {
            auto& sibling = *parent->getChildComponent (i);
            if (sibling.isVisible() && ! sibling.isOpaque() && ! sibling.isTransformed() && sibling.getAlpha() >= 1.0f)
                excludeOpaqueDescendants (g, sibling, sibling.getPosition() - getPosition(), sibling.getBounds() - getPosition());
        }
    if (! g.isClipEmpty())
        juce::ImageComponent::paint (g);
}

void ResizingImageComponent::mouseUp (const juce::MouseEvent&)
{
    // Listeners may delete this component (a pane closing itself): stop calling them then.
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this] (Listener& l) { l.imageClicked (this); });
}

} // namespace korvix
