#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <map>

namespace korvix
{

// The editor's raster images by id, from one of two embedded sets: the normal set, or the
// double-resolution set when the primary display's scale is exactly 2.0. Every image carries the
// property "2xResolution" saying which set it came from, so widgets sized from an image can halve
// it and keep the layout.
class ImageTable
{
public:
    // displayScale: the primary display's scale factor; exactly 2.0 selects the double-resolution set.
    explicit ImageTable (double displayScale);

    // Marks the image with this table's set and stores it under id, replacing what was there.
    void add (int id, juce::Image image);
    // The image stored under id, or a null image. An embedded image is decoded here, when first
    // asked for.
    const juce::Image& get (int id) const;
    bool isDoubleResolution() const noexcept { return doubleResolution; }

    // Makes every id of this table's set available from the embedded files. Each is decoded when
    // first asked for: the images of the other UI scales (16 MB of the 20) are often never shown.
    void loadEmbeddedImages();

    // The primary display's scale factor; 1.0 when there is no display (a headless X server can
    // report none).
    static double getPrimaryDisplayScale();

    // The ids the editor's images use (there is no image 2).
    static constexpr std::array<int, 13> ids { 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 48, 49 };

private:
    juce::Image marked (juce::Image image) const;

    mutable std::map<int, juce::Image> entries;
    // Embedded files not decoded yet, by id.
    mutable std::map<int, const char*> undecoded;
    bool doubleResolution;
};

// Decodes a PNG file held in memory as the framework's PNG decoder does, to the same pixels. An
// 8-bit RGB or RGBA picture that is not interlaced is read row by row straight into the image: the
// framework's decoder first reads the whole picture into a buffer of its own, which doubled the
// memory a background took while it was decoded. Other kinds go through the framework's decoder.
// A file whose header is damaged gives a null image; damage in the rows too.
juce::Image decodePng (const void* data, size_t size);

// True when the image is not null and carries "2xResolution" = true.
bool isHighResolutionImage (const juce::Image& image);

// The image component of the two backgrounds and the logo: sized from its image (halved for a
// double-resolution one) and clickable.
class ResizingImageComponent : public juce::ImageComponent
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void imageClicked (ResizingImageComponent*) {}
    };

    ResizingImageComponent();

    // Bounds (x, 0, image size, halved when the image is double-resolution), then the image; the
    // placement stays as it was.
    void setImageAt (int x, const juce::Image& image);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void mouseUp (const juce::MouseEvent&) override;
    // Draws the image, leaving out what visible opaque components above it cover.
    void paint (juce::Graphics& g) override;

private:
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResizingImageComponent)
};

} // namespace korvix
