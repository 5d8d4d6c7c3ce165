#pragma once

#include "core/ParameterScope.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/ToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace korvix
{

class EditorDelegate;
class Korvidan;

// The "VOLUME" block of the playback page: the selected track's gain and the "Match" button,
// which asks the model's loudness-match manager for a match (a right click offers the modes and a
// gain reset) and blinks while the measurement runs.
class LoudnessMatchController : public ParameterListener,
                                public juce::Timer
{
public:
    LoudnessMatchController (EditorDelegate* delegate, juce::Component* pane, Korvidan* model);
    ~LoudnessMatchController() override;

    void parameterChanged (ParameterAddress address, double value) override;
    void timerCallback() override;

    // The click area's action: a left click matches in the stored mode, a right click opens the menu.
    void matchClicked();
    // Nothing happens unless the selected track is ready to play.
    void startMatch (int mode);
    void resetGains();
    // While paused (the editor's window hidden) the button does not blink.
    void setAnimationsPaused (bool paused) noexcept { animationsPaused = paused; }

    static constexpr int blinkMilliseconds = 250;
    enum MenuItem
    {
        matchBToAItem = 1,
        matchAToBItem,
        matchLowestItem,
        matchLufsItem,
        resetGainsItem
    };

    NumberBox& getGainBox() noexcept { return gainBox; }
    ToggleButton& getMatchButton() noexcept { return matchButton; }
    juce::TextButton& getMatchClickArea() noexcept { return matchClickArea; }
    const std::string& getGainScope() const noexcept { return gainScope; }

private:
    int storedMode();
    float storedReference();
    void showMenu (int mode, float reference);
    int gainTrack() const;

    EditorDelegate* delegate;
    Korvidan* model;
    std::string gainScope;
    Label volumeLabel;
    NumberBox gainBox;
    ToggleButton matchButton;
    juce::TextButton matchClickArea;
    Label gainLabel, loudnessLabel;
    bool animationsPaused = false;

    JUCE_DECLARE_NON_COPYABLE (LoudnessMatchController)
};

} // namespace korvix
