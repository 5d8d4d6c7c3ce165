#pragma once

#include "core/ParameterBinding.h"
#include "ui/Controller.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/TextButton.h"
#include "ui/widgets/UserInputPromptBanner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>

namespace korvix
{

// The sync pane shown in SYNC mode: the selected track's sync offset (the host position where
// the reference begins) as hours : minutes : seconds : milliseconds, edited in four boxes,
// captured from the host's playhead with SET (waiting with a pulsing prompt while the host is
// stopped) or cleared with RESET. The offset lives in samples in the track's "Cue Sync Box Frame".
// A plain controller: its widgets are children of the sync area it is given.
class SyncController : public Controller,
                       public ParameterListener,
                       public juce::Button::Listener,
                       public NumberBox::Listener,
                       public juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
    };

    static constexpr int captureDelayMs = 10;
    static constexpr int pollIntervalMs = 41;
    static constexpr int noticeMs = 3000;
    static constexpr int fadeInMs = 25;
    static constexpr int fadeOutMs = 500;

    SyncController (EditorDelegate* delegate, juce::Component* parent, Korvidan* model);
    ~SyncController() override;

    void parameterChanged (ParameterAddress address, double value) override;
    void buttonClicked (juce::Button* button) override;
    void numberBoxValueChanged (NumberBox* box, float value) override;
    void timerCallback() override;

    // Shows an offset in samples at the model's rate in the four boxes (each limited to its range).
    void showOffset (int64_t samples);
    int64_t offsetToSamples (int hours, int minutes, int seconds, int milliseconds) const;
    // SET's second half, 10 ms after the request: stores the host position, or starts waiting for one.
    void captureHostPosition();

    int getTrack() const noexcept { return track; }
    NumberBox& getHoursBox() noexcept { return hoursBox; }
    NumberBox& getMinutesBox() noexcept { return minutesBox; }
    NumberBox& getSecondsBox() noexcept { return secondsBox; }
    NumberBox& getMillisecondsBox() noexcept { return millisecondsBox; }
    TextButton& getSetButton() noexcept { return setButton; }
    TextButton& getResetButton() noexcept { return resetButton; }
    UserInputPromptBanner& getBanner() noexcept { return banner; }

    // The sync area the widgets live in.
    juce::Component* const area;

private:
    ParameterAddress offsetAddress() const;
    void storeOffset (int64_t samples);
    void applyHostPosition (int64_t position);
    void fadeOutNotice();
    // Runs the pane's member after the delay, unless the pane is gone by then.
    void callAfterDelay (int milliseconds, void (SyncController::*action)());

    int track = 0;
    std::string trackScope;
    ParameterBinding offsetBinding;
    NumberBox hoursBox, minutesBox, secondsBox, millisecondsBox;
    TextButton setButton, resetButton;
    UserInputPromptBanner banner;
    std::shared_ptr<SyncController*> self;

    JUCE_DECLARE_NON_COPYABLE (SyncController)
};

} // namespace korvix
