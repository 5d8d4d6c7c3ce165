/*
 * Builds a display of the given type on a recording delegate that defines the mode, low and high
 * filter parameters and binds them to slots 0, 1 and 2, then sizes it to 912 x 400. Tests hand it
 * stream snapshots through deliver and then read its graph and plot area from paint's image.
 */
#pragma once

#include "gui/GuiHarness.h"

#include "analysis/SAnalysisGraphSnapshot.h"

// An analysis display of 912 x 400 on a recording delegate holding the three filter parameters
// its overlay gestures write.
template <typename Display>
struct AnalysisDisplayFixture
{
    static inline const korvix::ParameterAddress filterModeAddress { "Analysis", 42 }, filterLowAddress { "Analysis", 44 },
        filterHighAddress { "Analysis", 45 };

    AnalysisDisplayFixture()
    {
        delegate.define (filterModeAddress, korvix::ParameterSpec (0, 2, 1, 1, 2, "Filter Mode", 0, { "Low", "Inside", "High" }));
        delegate.define (filterLowAddress, korvix::ParameterSpec (10, 22050, 10, 4, 7, "Filter Low Freq", 0, {}));
        delegate.define (filterHighAddress, korvix::ParameterSpec (10, 22050, 22050, 4, 7, "Filter High Freq", 0, {}));
        display.bindParameter (0, filterModeAddress);
        display.bindParameter (1, filterLowAddress);
        display.bindParameter (2, filterHighAddress);
        display.setSize (912, 400);
    }

    void deliver (const zanalysis::SAnalysisGraphSnapshot& a, const zanalysis::SAnalysisGraphSnapshot& b)
    {
        // Stream A's setter takes both snapshots while B's takes only its own, so A is delivered
        // first.
        graph().setStreamAData (a, b);
        graph().setStreamBData (b);
    }

    // Paints until the fade veil is gone.
    juce::Image paint()
    {
        for (int i = 0; i < 6; ++i)
            korvix::gui::snapshot (display);
        return korvix::gui::snapshot (display);
    }

    auto& graph() { return display.getGraph(); }
    juce::Rectangle<int> plot() { return graph().getAreas().plotA; }

    korvix::gui::RecordingEditorDelegate delegate;
    // Declared after delegate so that the delegate is built before the display receives its
    // address.
    Display display { &delegate };
};
