#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace korvix
{

// The editor's images by id. Each stored image carries the property "2xResolution", true when
// the table holds the double-resolution set.
class ImageTable
{
public:
    // displayScale: the primary display's scale factor; exactly 2.0 selects the double-resolution set.
    explicit ImageTable (double displayScale);

    void add (int id, juce::Image image);
    // An empty image for an id that is not stored.
    const juce::Image& get (int id) const;
    bool isDoubleResolution() const noexcept { return doubleResolution; }

    // The primary display's scale factor; 1.0 when there is no display (a headless X server can
    // report none).
    static double getPrimaryDisplayScale();

private:
    std::map<int, juce::Image> entries;
    bool doubleResolution;
};

bool isHighResolutionImage (const juce::Image& image);

// An image component that can be clicked; sized from its image (halved for double-resolution images).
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

    void setImageAt (int x, const juce::Image& image);
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::ListenerList<Listener> listeners;
};

} // namespace korvix
