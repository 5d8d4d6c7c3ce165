#pragma once

#include "analysis/graphs/GraphStyles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace zanalysis
{

// A transparent layer over a frequency plot that shows the listening filter's three bands on the
// plot's logarithmic frequency axis, darkens the bands that do not pass and lets the user move
// the two edges between them: drag an edge, drag a band (alt: narrow or widen it), turn the wheel
// over a band, click a band. Each edge change goes to the listeners; the overlay itself keeps
// what it was given and what the user did.
class IsolationFilterOverlay : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // An edge changed; low and high are edge 0 and edge 1 in Hz.
        virtual void bandsChanged (IsolationFilterOverlay* overlay, float low, float high) = 0;
        // A click without movement landed in band 0, 1 or 2.
        virtual void bandClicked (IsolationFilterOverlay* overlay, int band) = 0;
    };

    struct Edge
    {
        float frequency = 0.0f;          // Hz
        bool enabled = true;             // drawn and grabbable: the bands on its two sides differ
        bool active = false;             // grabbed or under the pointer
        float dragStartFrequency = 0.0f; // where the current gesture measures from
    };

    struct Band
    {
        bool enabled = false; // passes the filter
        bool hovered = false;
    };

    static constexpr int numEdges = 2;
    static constexpr int numBands = 3;
    // The upper end of the top band, Hz.
    static constexpr double topBandEnd = 24000.0;

    class WindowRegionDragger;

    // vertical: the frequency axis runs from the bottom to the top.
    explicit IsolationFilterOverlay (bool vertical);
    ~IsolationFilterOverlay() override;

    // A null or already added listener is ignored. Listeners are called last added first.
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Takes the edges (an edge below its predecessor is raised to it) and which bands pass;
    // tells no listener.
    void setBands (float low, float high, bool band0On, bool band1On, bool band2On);
    // The frequencies at the start and the end of the plot's axis. A range whose ends are not
    // both finite with 0 < low < high is ignored: the axis keeps its previous range.
    void setFrequencyRange (juce::Range<double> range);
    void setFrequencyRange (double low, double high);
    // No gesture moves an edge below low or above high.
    void setEdgeLimits (double low, double high);
    // Takes the other overlay's edges and bands, without its pointer state.
    void copyStateFrom (const IsolationFilterOverlay& other);
    // Until this is on, the overlay does not answer the mouse.
    void setInteractive (bool shouldAnswerMouse);

    bool isVertical() const noexcept { return vertical; }
    bool isInteractive() const noexcept { return interactive; }
    const Edge& getEdge (int index) const { return edges[(size_t) index]; }
    const Band& getBand (int index) const { return bands[(size_t) index]; }
    juce::Range<double> getFrequencyRange() const noexcept { return { axisLow, axisHigh }; }
    juce::Range<double> getEdgeLimits() const noexcept { return { edgeLowLimit, edgeHighLimit }; }
    // Half-width in px of the zone around the pointer in which an edge is grabbed.
    float getGrabTolerance() const noexcept { return grabTolerance; }
    const SGraphStyle& getStyle() const noexcept { return style; }

    // Axis maths: the fraction of the axis at which a frequency lies, and back.
    double frequencyToFraction (double hz) const noexcept;
    double fractionToFrequency (double fraction) const noexcept;
    // The band's extent on the axis in Hz, [start, end).
    juce::Range<double> getBandExtent (int band) const noexcept;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    double pointerFraction (juce::Point<float> position) const noexcept;
    double axisLength() const noexcept;
    int bandAt (double hz) const noexcept;
    // The first hovered band, or -1 when none is hovered or no edge is enabled.
    int hoveredBandWhileEditable() const noexcept;
    void updateEdgeFlags() noexcept;
    void updateHover (juce::Point<float> position);
    void clearPointerState() noexcept;
    // Band 1 as the region dragger's thumb takes it: hovered, its edges measured from now.
    void takeRegionForThumb() noexcept;
    void moveEdge (int index, double octaves);
    void setEdge (int index, double hz);
    void paintOverlay (juce::Graphics& g, int x, int y, int w, int h);

    juce::ListenerList<Listener> listeners;
    std::array<Edge, numEdges> edges;
    std::array<Band, numBands> bands;
    double edgeLowLimit = 20.0, edgeHighLimit = 22050.0;
    const bool vertical;
    double axisLow = 20.0, axisHigh = 20000.0;
    double axisOctaves = 0.0, inverseAxisOctaves = 0.0;
    SGraphStyle style;
    bool interactive = false;
    bool altDrag = false;
    float grabTolerance = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IsolationFilterOverlay)
};

// A strip beside the plot carrying a round handle at the centre of the selected region (band 1);
// dragging the handle moves the region, the wheel over it resizes the region. Paints nothing
// itself and lets clicks beside the handle through.
class IsolationFilterOverlay::WindowRegionDragger : public juce::Component
{
public:
    class Thumb;

    // The overlay is not owned and must outlive the dragger.
    WindowRegionDragger (IsolationFilterOverlay& overlay, bool vertical);
    ~WindowRegionDragger() override;

    // Hidden while the thumb is disabled, otherwise centred on the region between the edges.
    void placeThumb();
    void setThumbEnabled (bool shouldBeEnabled) noexcept { thumbEnabled = shouldBeEnabled; }
    bool isThumbEnabled() const noexcept { return thumbEnabled; }
    Thumb& getThumb() noexcept { return *thumb; }

    void resized() override;

    static constexpr int thumbSize = 20;
    // White made darker by 0.4 at alpha 0.4, and white at alpha 0xb2.
    static inline const juce::Colour thumbFill { 0x66b6b6b6 };
    static inline const juce::Colour thumbOutline { 0xb2ffffff };

private:
    IsolationFilterOverlay& overlay;
    const bool vertical;
    bool thumbEnabled = false;
    std::unique_ptr<Thumb> thumb;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowRegionDragger)
};

class IsolationFilterOverlay::WindowRegionDragger::Thumb : public juce::Component
{
public:
    explicit Thumb (WindowRegionDragger& owner);

    bool isHovered() const noexcept { return hovered; }

    // Set by the dragger.
    std::function<void (const juce::MouseEvent&)> onMouseEnter, onMouseExit, onMouseDown, onMouseDrag;
    std::function<void (const juce::MouseEvent&, const juce::MouseWheelDetails&)> onMouseWheel;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

private:
    WindowRegionDragger& owner;
    bool hovered = false;
    juce::ComponentBoundsConstrainer constrainer;
    juce::ComponentDragger dragger;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Thumb)
};

} // namespace zanalysis
