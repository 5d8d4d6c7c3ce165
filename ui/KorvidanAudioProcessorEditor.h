#pragma once

#include "analysis/IAnalysisStreamGraphInterface.h"
#include "ui/EditorDelegate.h"
#include "ui/EditorSizePresets.h"
#include "ui/Pane.h"
#include "ui/services/DialogService.h"
#include "ui/services/ImageTable.h"
#include "ui/services/LookAndFeels.h"
#include "ui/services/MeterSnapshot.h"
#include "ui/widgets/ToggleButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KorvidanAudioProcessor;

namespace korvix
{
class Korvidan;
class MeterController;
class MiniController;
class PlaylistController;
class PresetController;
class WorkspaceController;

// The tooltip window that every open editor of the process shares. It remembers the delay it
// was given, which the framework keeps to itself.
class SharedTooltipWindow : public juce::TooltipWindow
{
public:
    void setDelay (int milliseconds);
    int getDelay() const noexcept { return delay; }

private:
    int delay = 700;
};

// The look-and-feel that every open editor shares: the desktop's default from the first editor's
// opening to the last one's closing, so no editor is left drawing with a look that is gone.
class SharedEditorLookAndFeel
{
public:
    SharedEditorLookAndFeel();
    ~SharedEditorLookAndFeel();

    Korvidan_DefaultLookAndFeel lookAndFeel;
};
} // namespace korvix

// The editor's root: builds the frame and the panes, is the panes' one way to the model (the
// editor delegate), runs the editor's periodic jobs and starts the drags of its panes (a drag
// started on a pane's own container would only land inside that pane).
class KorvidanAudioProcessorEditorComponent : public juce::Component,
                                              public korvix::EditorDelegate,
                                              public korvix::ParameterListener,
                                              public juce::MultiTimer,
                                              public juce::DragAndDropContainer
{
public:
    static constexpr int fullWidth = 1200, miniWidth = 287, frameHeight = 746;

    explicit KorvidanAudioProcessorEditorComponent (KorvidanAudioProcessor& processor);
    ~KorvidanAudioProcessorEditorComponent() override;

    // korvix::ParameterDelegate
    std::vector<std::string> getScopeNames() override;
    korvix::ParameterScopeInfo getScopeInfo (std::string scopeName) override;
    float getValue (korvix::ParameterAddress address) override;
    void setValue (korvix::ParameterAddress address, double plain, korvix::ParameterListener* source) override;
    void addListener (korvix::ParameterAddress address, korvix::ParameterListener* listener) override;
    void removeListener (korvix::ParameterAddress address, korvix::ParameterListener* listener) override;
    void resetToDefault (korvix::ParameterAddress address) override;
    void restoreFactoryDefault (korvix::ParameterAddress address) override;
    korvix::ParameterSpec getSpec (korvix::ParameterAddress address) override;
    double* getValues (std::string scopeName) override;

    // korvix::EditorDelegate
    // While the window does not show the editor holds no tooltip window: the switch is kept for
    // the one it takes when shown again, and null is returned.
    juce::TooltipWindow* setTooltipsEnabled (bool on) override;
    bool isOpenGLActive() override;
    float getUIScaleFactor() override;
    korvix::DialogClient& getDialogs() override { return dialogs; }

    // korvix::ImageDelegate
    const juce::Image& getImage (int id) override;

    void paint (juce::Graphics&) override;
    void resized() override {}
    void parameterChanged (korvix::ParameterAddress address, double value) override;
    // 0: notices, play position, meters (40 ms; 200 ms while the window does not show); 1: graph
    // pacing (1 ms); 3: missing files (once).
    void timerCallback (int timerId) override;

    void setMiniMode (bool mini);
    void applyUIScale();

    // False while the editor's window does not show (hidden or minimised, or held in a window the
    // host hid): graph requests, the meters, the play line and the panes' animations rest then,
    // the tooltip window is let go and the 40 ms cycle runs every 200 ms; all catch up at once
    // when it shows again. A root without a window (not placed yet; tests that drive the cycles
    // themselves) counts as showing.
    bool isWindowShowing() const noexcept { return windowShowing; }
    // Looks whether the window shows and pauses or resumes on a change: called on the framework's
    // visibility and window changes and by every 40 ms cycle, which alone sees a host hide the
    // window ours lies in.
    void updateWindowShowing();

    // The stream engines as timer 1 sees them (the analyzer's, A then B); tests put fakes in place.
    void setGraphEngines (std::vector<zanalysis::IAnalysisStreamGraphInterface*> engines);
    // Seconds on a steady clock for graph pacing; tests drive their own.
    void setClock (std::function<double()> clock);
    // What paint reads as the GL version while the check is pending; tests inject texts.
    void setGLVersionReader (std::function<juce::String()> reader);

    korvix::Korvidan& getModel() noexcept { return *model; }
    korvix::ImageTable& getImageTable() noexcept { return images; }
    korvix::ResizingImageComponent& getLeftBackground() noexcept { return leftBackground; }
    korvix::ResizingImageComponent& getMainBackground() noexcept { return mainBackground; }
    korvix::Pane& getPlaylistPane() noexcept { return playlistPane; }
    korvix::ToggleButton& getMiniModeButton() noexcept { return miniModeButton; }
    korvix::MeterController& getMeterController() noexcept { return *meterController; }
    korvix::MiniController& getMiniController() noexcept { return *miniController; }
    korvix::PlaylistController& getPlaylistController() noexcept { return *playlistController; }
    korvix::PresetController& getPresetController() noexcept { return *presetController; }
    korvix::WorkspaceController& getWorkspaceController() noexcept { return *workspaceController; }
    juce::OpenGLContext& getOpenGLContext() noexcept { return openGLContext; }

private:
    static constexpr double minimumGraphInterval = 1.0 / 60.5;
    static constexpr int cycleMs = 40, hiddenCycleMs = 200;

    class ShowingWatcher;

    void checkGLVersion();
    void transferMeters();
    // Returns the milliseconds until timer 1 is next needed.
    int paceGraphs();
    void searchMissingFiles();
    void pauseCycles();
    void resumeCycles();
    void drainMeters();
    void takeTooltipWindow();

    KorvidanAudioProcessor* processor;
    korvix::Korvidan* model;
    const korvix::EditorSizePresets* sizePresets;
    // Before every component, so that it outlives all of them.
    juce::SharedResourcePointer<korvix::SharedEditorLookAndFeel> lookAndFeel;
    korvix::DialogClient dialogs;
    korvix::ImageTable images;
    korvix::ResizingImageComponent leftBackground;
    korvix::ResizingImageComponent mainBackground;
    korvix::Pane playlistPane;
    std::unique_ptr<korvix::MeterController> meterController;
    std::unique_ptr<korvix::MiniController> miniController;
    std::unique_ptr<korvix::PlaylistController> playlistController;
    std::unique_ptr<korvix::WorkspaceController> workspaceController;
    std::unique_ptr<korvix::PresetController> presetController;
    korvix::ToggleButton miniModeButton;
    // Held while the window shows: the shared window's timer and the desktop's pointer polling
    // that it asks for run as long as any editor of the process holds it.
    std::optional<juce::SharedResourcePointer<korvix::SharedTooltipWindow>> tooltipWindow;
    bool tooltipsEnabled = true;
    korvix::MeterSnapshot meterSnapshot { 2 };
    int graphRequestState = 0; // 0 nothing requested yet, 1 results delivered, 2 request pending
    double lastGraphRequestTime = 0.0;
    std::vector<zanalysis::IAnalysisStreamGraphInterface*> graphEngines;
    std::function<double()> clock;
    juce::OpenGLContext openGLContext;
    std::function<juce::String()> glVersionReader;
    juce::String glVersionText;
    bool openGLAttached = false;
    // Paint may run on the GL thread.
    std::atomic<bool> glVersionPending { false };
    std::atomic<bool> glVersionRead { false };
    bool windowShowing = true;
    bool placed = false; // has had a window
    // Until the opening's last look has accepted the panes' set-up, no look reports.
    bool openingSettled = false;
    // The highest peak of each stream's channels while the window was hidden, for the clip lamps.
    std::array<std::array<float, 2>, 2> peaksWhileHidden {};
    // Last, so that it goes first.
    std::unique_ptr<ShowingWatcher> showingWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvidanAudioProcessorEditorComponent)
};

// The window the host shows: holds the root and takes its size, transform included.
class KorvidanAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::ComponentListener
{
public:
    explicit KorvidanAudioProcessorEditor (KorvidanAudioProcessor&);
    ~KorvidanAudioProcessorEditor() override;

    KorvidanAudioProcessorEditorComponent& getContent() noexcept { return *content; }

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void fitToContent();

    std::unique_ptr<KorvidanAudioProcessorEditorComponent> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvidanAudioProcessorEditor)
};
