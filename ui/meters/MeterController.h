#pragma once

#include "ui/Controller.h"
#include "ui/meters/LevelMeters.h"
#include "ui/services/MeterSnapshot.h"
#include "ui/waveform/StreamFader.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/ToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <string>

namespace korvix
{

// The meter strip in the editor's left column, in the full and the mini layout: peak/RMS meters,
// clip lamps and read-outs of stream A (the host's) and B (the selected reference) with their
// scale, the two stream faders, the A/B switch, the monitor-mode buttons and the two loudness-
// match buttons with their menus. The editor's 40 ms cycle feeds it the meter snapshot.
class MeterController : public Controller,
                        public ParameterListener,
                        public Meter::Listener,
                        public MeterClip::Listener,
                        public MeterValue::Listener,
                        public juce::Button::Listener,
                        public juce::Timer
{
public:
    // Menu item ids: a match mode m is m + 1.
    static constexpr int resetGainsItem = 5;
    static constexpr int blinkMilliseconds = 250;

    MeterController (EditorDelegate* delegate, juce::Component* parent, Korvidan* model);
    ~MeterController() override;

    // Stream 0 (A) or 1 (B).
    void updateMeters (int stream, const MeterSnapshot& snapshot);
    // The first update after the editor's window was hidden: the bars start from the snapshot
    // (RMS from the last finished window) instead of falling from old levels, and the clip
    // lamps take the peaks of the hidden time.
    void restartMeters (int stream, const MeterSnapshot& snapshot, const std::array<float, 2>& peaksWhileHidden);
    // While paused (the window hidden) the match buttons do not blink; a match still ends.
    void setAnimationsPaused (bool paused) noexcept { animationsPaused = paused; }
    // Resets the model's meter data of the stream and its clip lamp.
    void resetMeter (int stream);

    void parameterChanged (ParameterAddress address, double value) override;
    void meterClicked (Meter* meter) override;
    void clipClicked (MeterClip* lamp) override;
    void valueClicked (MeterValue* value) override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;

    // The menu of the match button (all false) or of the match-all button, and what its answer
    // does; the menu's reference level is the one it showed.
    juce::PopupMenu buildMatchMenu (bool all, int storedMode, float reference) const;
    void handleMatchMenuResult (bool all, int itemId, float reference);

    Meter& getMeter (int stream) { return *meters[stream]; }
    MeterClip& getClipLamp (int stream) { return *clipLamps[stream]; }
    // 0 A left, 1 A right, 2 B left, 3 B right.
    MeterValue& getPeakValue (int index) { return *peakValues[index]; }
    MeterValue& getRmsValue (int index) { return *rmsValues[index]; }
    KorvixMeterGuide& getGuide() { return meterGuide; }
    StreamFader& getFader (int stream) { return stream == 0 ? faderA : faderB; }
    NumberBox& getGainBox (int stream) { return stream == 0 ? gainBoxA : gainBoxB; }
    ToggleButton& getMatchButton() { return matchButton; }
    ToggleButton& getMatchAllButton() { return matchAllButton; }
    ToggleButton& getMonoButton() { return monoButton; }
    ToggleButton& getLeftButton() { return leftButton; }
    ToggleButton& getRightButton() { return rightButton; }
    ToggleButton& getSidesButton() { return sidesButton; }
    ToggleButton& getSoloInPlaceButton() { return soloInPlaceButton; }
    ToggleButton& getABSwitch() { return abSwitch; }
    juce::TextButton& getMatchClickArea() { return matchClickArea; }
    juce::TextButton& getMatchAllClickArea() { return matchAllClickArea; }
    Label& getPeakLabel() { return peakLabel; }
    Label& getRmsLabel() { return rmsLabel; }
    const std::string& getSelectedTrackScope() const noexcept { return selectedTrackScope; }

private:
    void setMonitorMode (int mode);
    void matchSelected (int mode);
    void matchAll (int mode);
    void resetGains();
    void resetAllGains();
    void showMatchMenu();
    void showMatchAllMenu();

    // "Loudness Match Mode" as a match mode (anything unknown is the LUFS mode).
    int storedMatchMode();
    float matchReference();
    void setMatchTarget (float reference);
    bool selectedTrackReady();
    void writeWithoutSource (const ParameterAddress& address, double value);

    ToggleButton matchButton, monoButton, leftButton, rightButton, sidesButton, matchAllButton;
    juce::TextButton matchClickArea, matchAllClickArea;
    ToggleButton soloInPlaceButton;
    StreamFader faderA;
    NumberBox gainBoxA;
    StreamFader faderB;
    NumberBox gainBoxB;
    ToggleButton abSwitch;
    KorvixMeterGuide meterGuide;
    juce::OwnedArray<Meter> meters;
    juce::OwnedArray<MeterClip> clipLamps;
    juce::OwnedArray<MeterValue> peakValues, rmsValues;
    Label peakLabel, rmsLabel;
    std::string selectedTrackScope;
    bool animationsPaused = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterController)
};

} // namespace korvix
