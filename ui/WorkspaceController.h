#pragma once

#include "ui/Controller.h"
#include "ui/MeterSnapshot.h"

#include <array>
#include <cstdint>

namespace zanalysis { struct SAnalysisGraphSnapshot; }

namespace korvix
{

// The tabs and pages. Until the pages are built it keeps what the editor hands it.
class WorkspaceController : public Controller
{
public:
    using Controller::Controller;

    // Both engines' results, A then B, for the visible page.
    virtual void updateGraphs (const zanalysis::SAnalysisGraphSnapshot* a, const zanalysis::SAnalysisGraphSnapshot* b);
    // The play position of the track the waveform pane shows (the selected track).
    virtual void updatePlayPosition();
    // The loudness page takes the snapshot while it shows or while "Analysis Transport" is on.
    virtual void updateLoudnessMeterData (int stream, MeterSnapshot& snapshot);

    int getGraphUpdates() const noexcept { return graphUpdates; }
    const zanalysis::SAnalysisGraphSnapshot* getLastGraphData (int stream) const { return lastGraphs[(size_t) stream]; }
    int64_t getPlayPosition() const noexcept { return playPosition; }
    int getLoudnessMeterUpdates (int stream) const { return loudnessMeterUpdates[(size_t) stream]; }

private:
    static constexpr int selectedTabIndex = 3;       // "Global"
    static constexpr int selectedTrackIndex = 4;     // "Global"
    static constexpr int loudnessPage = 5;
    static constexpr int analysisTransportIndex = 10; // "Analysis"
    static constexpr int trackSyncIndex = 0;         // a track's scope
    static constexpr int cue5FrameIndex = 14;        // a track's scope
    static constexpr int syncMode = 2;

    int graphUpdates = 0;
    std::array<const zanalysis::SAnalysisGraphSnapshot*, 2> lastGraphs {};
    int64_t playPosition = 0;
    std::array<int, 2> loudnessMeterUpdates {};
};

} // namespace korvix
