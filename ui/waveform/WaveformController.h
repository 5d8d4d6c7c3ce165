#pragma once

#include "core/EventListener.h"
#include "core/ParameterBinding.h"
#include "ui/Controller.h"
#include "ui/Pane.h"
#include "ui/waveform/CueButton.h"
#include "ui/waveform/CueEditor.h"
#include "ui/waveform/CueOverview.h"
#include "ui/waveform/PdcController.h"
#include "ui/waveform/PdcControllerButton.h"
#include "ui/waveform/SyncController.h"
#include "ui/waveform/WaveformRenderer.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/TextButton.h"
#include "ui/widgets/ToggleButton.h"
#include "ui/widgets/UserInputPromptBanner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace korvix
{

// The playback page: the selected track's overview and detail view with their cue layers, the
// playback-mode selector, transport, cue and loop buttons, the sync pane shown in SYNC, the
// delay-compensation panel with its button, and the banner that asks for a transport restart.
// Every track control follows "Selected Track"; the pane keeps the cue parameters consistent.
class WaveformController : public Controller,
                           public EventListener,
                           public ParameterListener,
                           public WaveformRenderer::Listener,
                           public CueEditor::Listener,
                           public SyncController::Listener,
                           public CueOverview::Listener,
                           public juce::Button::Listener,
                           public juce::ComboBox::Listener,
                           public CueButton::Listener,
                           public juce::Timer
{
public:
    static constexpr int numCues = 5;
    static constexpr int bannerFadeMs = 25;
    static constexpr int bannerPollMs = 41;

    WaveformController (EditorDelegate* delegate, juce::Component* parent, Korvidan* model);
    ~WaveformController() override;

    // The editor's 40 ms tick: the play line of both views.
    void updatePlayPosition();
    // While paused (the editor's window hidden) the restart and sync prompts do not pulse and
    // the delay box holds no text field.
    void setAnimationsPaused (bool paused);
    void loadTrackWaveform (int trackIndex);

    void activateCue (int cue, bool trigger);
    void selectCue (int cue);
    void deleteCue (int cue);
    void resetCuePosition (int cue);
    void clearLoop (int cue);
    // 0 double, 1 halve, 2 forward, 3 backward, on the selected cue's loop.
    void changeLoop (int operation);
    void applyPlaybackMode (int mode);
    void setPlaybackModeControls (int mode, bool showTransport);

    void handleEvent (const Event& event) override;
    void parameterChanged (ParameterAddress address, double value) override;
    void waveformFilesDropped (WaveformRenderer*, juce::StringArray files) override;
    void waveformPositionClicked (WaveformRenderer*, juce::int64 samplePosition) override;
    void waveformViewChanged (WaveformRenderer*) override;
    void cueDeleteRequested (CueEditor*) override;
    void cueResetRequested (CueEditor*) override;
    void loopMarkerDeleteRequested (CueEditor*) override;
    void cueOverviewClicked (CueOverview*, int cue) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void cueButtonClicked (CueButton*) override;
    void cueButtonDropped (CueButton*, juce::int64 samplePosition) override;
    void cueButtonDeleteRequested (CueButton*) override;
    void timerCallback() override;

    int getTrack() const noexcept { return track; }
    const std::string& getTrackScope() const noexcept { return trackScope; }
    bool isSyncMode() const noexcept { return syncMode; }
    // What the last tick handed both views.
    juce::int64 getPlayPosition() const noexcept { return playPosition; }
    int getApplyAllItemId() const noexcept { return applyAllItemId; }

    Label& getModeCaption() noexcept { return modeCaption; }
    WaveformRenderer& getOverview() noexcept { return overview; }
    WaveformRenderer& getDetailView() noexcept { return detailView; }
    Pane& getSeparator() noexcept { return separator; }
    Pane& getSyncArea() noexcept { return syncArea; }
    SyncController& getSyncPane() noexcept { return syncPane; }
    PdcControllerButton& getPdcButton() noexcept { return pdcButton; }
    PdcController& getPdcPanel() noexcept { return pdcPanel; }
    UserInputPromptBanner& getRestartBanner() noexcept { return restartBanner; }
    CueEditor& getCueEditor() noexcept { return cueEditor; }
    CueOverview& getCueStrip() noexcept { return cueStrip; }
    TextButton& getRewindButton() noexcept { return rewindButton; }
    ToggleButton& getPlayButton() noexcept { return playButton; }
    ComboBox& getModeSelector() noexcept { return modeSelector; }
    CueButton& getCueButton (int cue) noexcept { return *cueButtons[cue]; }
    ToggleButton& getLoopButton() noexcept { return loopButton; }
    TextButton& getDoubleButton() noexcept { return doubleButton; }
    TextButton& getHalveButton() noexcept { return halveButton; }
    TextButton& getForwardButton() noexcept { return forwardButton; }
    TextButton& getBackwardButton() noexcept { return backwardButton; }

private:
    ParameterAddress trackAddress (int index) const { return { trackScope, index }; }
    double readTrack (int index) const;
    bool isCueActive (int cue) const;
    bool isAnyOfTheFirstThreeCuesSet() const;
    int readSelectedCue() const;
    int readTrackMode() const;
    void switchToTrack (double value);
    void recallCue (int cue);
    void lightCueButton (int cue);
    void bindCueEditor (int selected);
    bool isReferenceHeard() const;
    void pauseViews();
    void resumeViews();
    void showRestartBanner();
    void togglePdcPanel();

    bool syncMode = false;
    bool opening = true; // the constructor runs
    int appliedMode = -1, appliedModeTrack = -1;
    // The "Listen A + B" value last heard: its listener is also told the value when it registers.
    float listenAPlusB = 0.0f;
    bool animationsPaused = false; // the editor's window does not show
    int track = 0;
    std::string trackScope;
    int applyAllItemId = 0;
    juce::int64 playPosition = 0;
    int viewPauses = 0;

    Label modeCaption;
    WaveformRenderer overview, detailView;
    Pane separator, syncArea;
    SyncController syncPane;
    PdcControllerButton pdcButton;
    PdcController pdcPanel;
    UserInputPromptBanner restartBanner;
    CueEditor cueEditor;
    CueOverview cueStrip;
    TextButton rewindButton;
    ToggleButton playButton;
    ComboBox modeSelector;
    juce::OwnedArray<CueButton> cueButtons;
    ToggleButton loopButton;
    TextButton doubleButton, halveButton, forwardButton, backwardButton;
    ParameterBinding modeBinding, selectedCueBinding;

    JUCE_DECLARE_NON_COPYABLE (WaveformController)
};

} // namespace korvix
