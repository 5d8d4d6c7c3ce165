#pragma once

#include "ui/Controller.h"
#include "ui/EditorDelegate.h"
#include "ui/FileFormatController.h"
#include "ui/GraphicsController.h"
#include "ui/LoudnessMatchController.h"
#include "ui/MeterSnapshot.h"
#include "ui/SettingsController.h"
#include "ui/SpectrumDisplay.h"
#include "ui/meters/LoudnessController.h"
#include "ui/waveform/FilterController.h"
#include "ui/waveform/WaveformController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

namespace zanalysis { struct SAnalysisGraphSnapshot; }

// Stand-ins for the workspace's pages until they are built: each keeps its final name and takes
// what the workspace hands it, so the routing can be watched. Replace one class at a time.
namespace korvix
{

// An analysis graph: what it was last given, its layout and the length of its frequency axis.
class StandInGraph
{
public:
    explicit StandInGraph (int frequencyAxisLength) : axisLength (frequencyAxisLength) {}

    int getFrequencyAxisLength() const noexcept { return axisLength; }
    void restartFade() noexcept
    {
        ++fadeRestarts;
        if (shown != nullptr)
            shown->restartFade();
    }
    void setStreamAData (const zanalysis::SAnalysisGraphSnapshot* a, const zanalysis::SAnalysisGraphSnapshot* b)
    {
        ++updates;
        lastA = a;
        lastB = b;
        if (shown != nullptr && a != nullptr && b != nullptr)
            shown->setStreamAData (*a, *b);
    }
    void setStreamBData (const zanalysis::SAnalysisGraphSnapshot* b)
    {
        lastB = b;
        if (shown != nullptr && b != nullptr)
            shown->setStreamBData (*b);
    }
    void setLayout (int newLayout)
    {
        layout = newLayout;
        if (shown != nullptr)
            shown->setLayout (newLayout);
    }
    void updateLayout() noexcept {}

    int axisLength;
    int layout = 1;
    int fadeRestarts = 0;
    int updates = 0;
    const zanalysis::SAnalysisGraphSnapshot* lastA = nullptr;
    const zanalysis::SAnalysisGraphSnapshot* lastB = nullptr;
    // A built graph that is fed and laid out along with this one.
    zanalysis::CAnalysisGraph* shown = nullptr;
};

// Analysis pages: 0 spectrum, 1 stereo image, 2 correlation.
class AnalyzerController : public Controller
{
public:
    // The spectrum page shows its display; the other pages are still stand-ins.
    AnalyzerController (EditorDelegate* delegate_, juce::Component* parent_, Korvidan* model_)
        : Controller (delegate_, parent_, model_)
    {
        spectrumGraph.shown = &spectrumDisplay.getGraph();
        spectrumDisplay.bindParameter (0, { "Analysis", 42 });
        spectrumDisplay.bindParameter (1, { "Analysis", 44 });
        spectrumDisplay.bindParameter (2, { "Analysis", 45 });
        spectrumDisplay.setBounds (0, 92, 912, 400);
        spectrumDisplay.setVisible (page == 0);
        if (parent_ != nullptr)
            parent_->addChildComponent (spectrumDisplay);
    }

    void setPage (int newPage)
    {
        page = newPage;
        spectrumDisplay.setVisible (page == 0);
    }
    int getPage() const noexcept { return page; }
    StandInGraph& getVisibleGraph() noexcept { return page == 1 ? stereoImageGraph : page == 2 ? correlationGraph : spectrumGraph; }

    SpectrumDisplay spectrumDisplay { delegate };
    StandInGraph spectrumGraph { 880 };
    StandInGraph stereoImageGraph { 350 };
    StandInGraph correlationGraph { 350 };
    int spectrumDisplayMode = 0;
    int page = 0;
};

} // namespace korvix
