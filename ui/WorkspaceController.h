#pragma once

#include "tracks/TrackDataController.h"
#include "ui/Pane.h"
#include "ui/WorkspacePanes.h"
#include "ui/services/ImageTable.h"
#include "ui/services/MeterSnapshot.h"
#include "ui/widgets/TabButton.h"
#include "ui/widgets/ToggleButton.h"

#include <memory>

namespace zanalysis
{
struct SAnalysisGraphSnapshot;
}

namespace korvix
{

class EditorDelegate;
class Korvidan;

// The right-hand part of the full editor: the six page tabs and their pages, the display-mode,
// filter and settings panes, and the router through which the editor's timers reach the pages.
class WorkspaceController : public juce::Button::Listener,
                            public ParameterListener
{
public:
    WorkspaceController (EditorDelegate* delegate, juce::Component* parent, Korvidan* model);
    ~WorkspaceController() override;

    void buttonClicked (juce::Button* button) override;
    void parameterChanged (ParameterAddress address, double value) override;

    void setPage (int page);
    void updateStreamLayout();
    // Both engines' results, A then B, for the visible page.
    void updateGraphs (const zanalysis::SAnalysisGraphSnapshot* a, const zanalysis::SAnalysisGraphSnapshot* b);
    // The loudness page takes the snapshot while it shows or while "Analysis Transport" is on.
    void updateLoudnessMeterData (int stream, MeterSnapshot& snapshot);
    void updatePlayPosition();
    // While paused (the editor's window hidden) the panes' prompts and buttons do not animate
    // and hold no timers that only a shown window needs.
    void setAnimationsPaused (bool paused);

    int getCurrentPage() const noexcept { return currentPage; }
    TabButton& getTab (int index) { return *tabs[index]; }
    ToggleButton& getAdvancedSettingsButton() noexcept { return advancedSettingsButton; }
    ToggleButton& getSettingsButton() noexcept { return settingsButton; }
    ResizingImageComponent& getLeftOrnament() noexcept { return leftOrnament; }
    ResizingImageComponent& getRightOrnament() noexcept { return rightOrnament; }
    Pane& getGraphicsPane() noexcept { return graphicsPane; }
    Pane& getWaveformPane() noexcept { return waveformPane; }
    Pane& getAnalyzerPane() noexcept { return analyzerPane; }
    Pane& getLoudnessPane() noexcept { return loudnessPane; }
    TrackDataController& getTrackData() noexcept { return trackData; }
    WaveformController& getWaveform() noexcept { return waveform; }
    AnalyzerController& getAnalyzer() noexcept { return analyzer; }
    LoudnessController& getLoudness() noexcept { return loudness; }
    FilterController& getFilter() noexcept { return *filter; }
    FileFormatController& getFileFormat() noexcept { return fileFormat; }
    LoudnessMatchController& getLoudnessMatch() noexcept { return loudnessMatch; }
    GraphicsController& getGraphics() noexcept { return graphics; }
    SettingsController& getSettings() noexcept { return *settings; }

private:
    bool isAnalysisTransportOn();
    void showOrnamentImages (double uiScale);

    EditorDelegate* delegate;
    Korvidan* model;
    int currentPage = -1;
    Pane graphicsPane, waveformPane, analyzerPane, loudnessPane;
    juce::OwnedArray<TabButton> tabs;
    TrackDataController trackData;
    WaveformController waveform;
    FileFormatController fileFormat;
    LoudnessMatchController loudnessMatch;
    AnalyzerController analyzer;
    LoudnessController loudness;
    GraphicsController graphics;
    std::unique_ptr<FilterController> filter;
    std::unique_ptr<SettingsController> settings;
    ToggleButton advancedSettingsButton, settingsButton;
    ResizingImageComponent leftOrnament, rightOrnament;

    JUCE_DECLARE_NON_COPYABLE (WorkspaceController)
};

} // namespace korvix
