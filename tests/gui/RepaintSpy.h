#pragma once

// Counts a component's repaint requests without a window: it takes the place of the component's
// cached image in the framework, which every repaint passes through, and still paints the
// component when a snapshot is taken.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace korvix::gui
{

struct RepaintSpy : juce::CachedComponentImage
{
    explicit RepaintSpy (juce::Component& c) : owner (c) {}

    // The component owns its cached image, so the spy lives as long as the component.
    static RepaintSpy& install (juce::Component& c)
    {
        auto* spy = new RepaintSpy (c);
        c.setCachedComponentImage (spy);
        spy->reset();
        return *spy;
    }

    void paint (juce::Graphics& g) override { owner.paint (g); }
    bool invalidateAll() override
    {
        ++whole;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return false;
    }
    void releaseResources() override {}

    int count() const { return whole + (int) areas.size(); }
    void reset()
    {
        whole = 0;
        areas.clear();
    }

    juce::Component& owner;
    int whole = 0;                           // repaints of the whole component
    std::vector<juce::Rectangle<int>> areas; // repaints of a part
};

} // namespace korvix::gui
