#pragma once

#include "ui/Controller.h"
#include "ui/FileFormatController.h"
#include "ui/GraphicsController.h"
#include "ui/LoudnessMatchController.h"
#include "ui/MeterSnapshot.h"
#include "ui/SettingsController.h"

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
    void restartFade() noexcept { ++fadeRestarts; }
    void setStreamAData (const zanalysis::SAnalysisGraphSnapshot* a, const zanalysis::SAnalysisGraphSnapshot* b)
    {
        ++updates;
        lastA = a;
        lastB = b;
    }
    void setStreamBData (const zanalysis::SAnalysisGraphSnapshot* b) { lastB = b; }
    void setLayout (int newLayout) noexcept { layout = newLayout; }
    void updateLayout() noexcept {}

    int axisLength;
    int layout = 1;
    int fadeRestarts = 0;
    int updates = 0;
    const zanalysis::SAnalysisGraphSnapshot* lastA = nullptr;
    const zanalysis::SAnalysisGraphSnapshot* lastB = nullptr;
};

// The waveform page: the overview's and the main view's play positions.
class WaveformController : public Controller
{
public:
    using Controller::Controller;

    // The track the page shows: the selected one.
    int getTrack() const;

    int64_t overviewPosition = 0;
    int64_t mainPosition = 0;
};

// Analysis pages: 0 spectrum, 1 stereo image, 2 correlation.
class AnalyzerController : public Controller
{
public:
    using Controller::Controller;

    void setPage (int newPage) noexcept { page = newPage; }
    int getPage() const noexcept { return page; }
    StandInGraph& getVisibleGraph() noexcept { return page == 1 ? stereoImageGraph : page == 2 ? correlationGraph : spectrumGraph; }

    StandInGraph spectrumGraph { 880 };
    StandInGraph stereoImageGraph { 350 };
    StandInGraph correlationGraph { 350 };
    int spectrumDisplayMode = 0;
    int page = 0;
};

// Dynamics (page 0) and loudness (page 1) views.
class LoudnessController : public Controller
{
public:
    using Controller::Controller;

    void setPage (int newPage) noexcept { page = newPage; updatePage(); }
    void updatePage() noexcept {}
    void setGraphData (const zanalysis::SAnalysisGraphSnapshot*, const zanalysis::SAnalysisGraphSnapshot*) noexcept { ++graphUpdates; }
    void setMeterData (int stream, MeterSnapshot&) noexcept
    {
        if (stream == 0 || stream == 1)
            ++meterUpdates[(size_t) stream];
    }

    StandInGraph historyGraph { 640 };
    int meterDisplayMode = 0;
    int page = 0;
    int graphUpdates = 0;
    std::array<int, 2> meterUpdates {};
};

class FilterController : public Controller
{
public:
    using Controller::Controller;
    void setZoomLockVisible (bool visible) noexcept { zoomLockVisible = visible; }
    bool zoomLockVisible = false;
};

} // namespace korvix
