/*
 * Builds the volume block on the given pane. It holds a label, a number box for the selected
 * track's gain, the "Match" toggle button, and an invisible click area over that button that takes
 * its clicks. A left click reads the stored mode and reference level and starts a match through
 * the model's loudness manager. A right click opens a popup of the modes plus a gain reset. The
 * selected-track and loudness-match parameters keep the gain box on the current track and start
 * the blink timer. The timer flips the button while the manager measures and switches it off once
 * measuring ends.
 */
#include "ui/LoudnessMatchController.h"

#include "core/CallbackParameters.h"
#include "core/Korvidan.h"
#include "ui/EditorDelegate.h"
#include "ui/services/DialogService.h"
#include "ui/services/Fonts.h"
#include "ui/services/ParameterAddresses.h"

namespace korvix
{

namespace
{
// Index inside a track scope that both the gain box and resetGains address, so the two always act
// on the same gain.
constexpr int matchTrackGain = 3;
constexpr int matchBoxImage = 9;
} // namespace

// gainScope starts at track 0's scope; the selectedTrack listener moves it later. Listeners are
// registered last, once every widget they touch exists.
LoudnessMatchController::LoudnessMatchController (EditorDelegate* delegate_, juce::Component* pane, Korvidan* model_)
    : delegate (delegate_),
      model (model_),
      gainScope (trackScopeName (0)),
      gainBox (delegate_),
      matchButton (delegate_, "Match")
{
    volumeLabel.setText ("VOLUME", juce::dontSendNotification);
    volumeLabel.setFont (Fonts::getRegular18());
    volumeLabel.setJustificationType (juce::Justification::centred);
    volumeLabel.setBounds (53, 515, 133, 24);
    pane->addAndMakeVisible (volumeLabel);

    gainBox.setBounds (90, 547, 60, 23);
    gainBox.setImage (delegate->getImage (matchBoxImage), true);
    gainBox.setParameter ({ gainScope, matchTrackGain });
    gainBox.setTooltip ("Edit the gain of the reference track (+/- 18dB). To reset, double-click the value.");
    pane->addAndMakeVisible (gainBox);

    matchButton.setBounds (90, 575, 61, 24);
    pane->addAndMakeVisible (matchButton);

    // Copying the button's bounds and adding the area after the button puts it on top, so it
    // receives every click meant for the button.
    matchClickArea.setBounds (matchButton.getBounds());
    matchClickArea.setTooltip ("Click to match the loudness of the reference track to the A stream. When volumes are similar "
                               "it enables better evaluation between the reference and the DAW mix. To select a different "
                               "Match Mode, Right-Click (Control+Click) to open the Match Menu and select a new mode.");
    matchClickArea.setAlpha (0.0f);
    // Firing on mouse down means the right button is still held when matchClicked checks
    // isRightButtonDown; on mouse up it would already be released.
    matchClickArea.setTriggeredOnMouseDown (true);
    matchClickArea.setWantsKeyboardFocus (false); // as the editor's own buttons: Return stays the host's
    matchClickArea.onClick = [this] { matchClicked(); };
    pane->addAndMakeVisible (matchClickArea);

    // Each row binds a label by reference and right-aligns it in the column left of the widget at
    // the same height: GAIN beside the gain box at 547, LOUDNESS beside the button at 575.
    const struct
    {
        Label& label;
        const char* text;
        int y;
    } rows[] = { { gainLabel, "GAIN", 547 }, { loudnessLabel, "LOUDNESS", 575 } };
    for (const auto& row : rows)
    {
        row.label.setBounds (13, row.y, 75, 25);
        row.label.setText (row.text, juce::dontSendNotification);
        row.label.setJustificationType (juce::Justification::centredRight);
        pane->addAndMakeVisible (row.label);
    }

    delegate->addListener (addresses::selectedTrack, this);
    delegate->addListener (addresses::loudnessMatch, this);
}

// Unregistering both listeners and stopping the timer keeps parameter and timer callbacks from
// reaching a destroyed controller.
LoudnessMatchController::~LoudnessMatchController()
{
    delegate->removeListener (addresses::selectedTrack, this);
    delegate->removeListener (addresses::loudnessMatch, this);
    stopTimer();
}

int LoudnessMatchController::gainTrack() const
{
    return trackIndexFromName (gainScope);
}

void LoudnessMatchController::parameterChanged (ParameterAddress address, double value)
{
    if (address == addresses::selectedTrack)
    {
        // Clamping keeps any incoming value on one of the 16 track scopes: 20 becomes track 15, -3
        // becomes track 0. The gain box is then rebound to the new scope.
        gainScope = trackScopeName (juce::jlimit (0, 15, CallbackParameters::toInt (value)));
        gainBox.setParameter ({ gainScope, matchTrackGain });
    }
    else if (address == addresses::loudnessMatch)
    {
        // The model starts the measurement itself; the button only follows it.
        if (value == 1.0 && model->getSampleManager().isSampleReady (gainTrack()))
            startTimer (blinkMilliseconds);
    }
}

int LoudnessMatchController::storedMode()
{
    // Stored values 0, 1 and 2 are returned as they are; any other value, such as 5, yields
    // matchToTarget.
    const int mode = CallbackParameters::toInt (delegate->getValue (addresses::matchMode));
    return mode >= 0 && mode <= 2 ? mode : LoudnessManager::matchToTarget;
}

float LoudnessMatchController::storedReference()
{
    // Read from the model's parameter manager; the value is used as the LUFS target and shown in
    // the menu.
    return (float) model->getParameterManager().getValue (addresses::matchReference);
}

void LoudnessMatchController::matchClicked()
{
    // Both values are read before branching, so the menu marks the same mode and shows the same
    // level a left click would use.
    const float reference = storedReference();
    const int mode = storedMode();

    // The button flag itself: Ctrl+click is no right-click here.
    if (juce::ModifierKeys::currentModifiers.isRightButtonDown())
    {
        showMenu (mode, reference);
        return;
    }
    // In target mode the target is set before the start, so the measurement aims at the reference
    // read on this click.
    if (mode == LoudnessManager::matchToTarget)
        model->getLoudnessManager().setTarget (reference);
    startMatch (mode);
}

void LoudnessMatchController::showMenu (int mode, float reference)
{
    juce::PopupMenu menu;
    // Only the item equal to the stored mode gets a check mark; mode 3 checks the LUFS item.
    menu.addItem (matchBToAItem, "Match B to A", true, mode == 0);
    menu.addItem (matchAToBItem, "Match A to B", true, mode == 1);
    menu.addItem (matchLowestItem, "Match to Lowest Volume", true, mode == 2);
    menu.addItem (matchLufsItem, "Match to LUFS (" + juce::String (reference, 1) + " LUFS)", true, mode == 3);
    menu.addSeparator();
    menu.addItem (resetGainsItem, "Reset Gains of A and B");

    // The reference is captured by value, so choosing the LUFS item sets the level printed in its
    // label. Any other result, such as 0, falls to default and does nothing.
    delegate->getDialogs().showMenu (menu, &matchClickArea, [this, reference] (int item) {
        switch (item)
        {
            case matchBToAItem: startMatch (LoudnessManager::matchBToA); break;
            case matchAToBItem: startMatch (LoudnessManager::matchAToB); break;
            case matchLowestItem: startMatch (LoudnessManager::matchToLowest); break;
            case matchLufsItem:
                model->getLoudnessManager().setTarget (reference);
                startMatch (LoudnessManager::matchToTarget);
                break;
            case resetGainsItem: resetGains(); break;
            default: break;
        }
    });
}

void LoudnessMatchController::startMatch (int mode)
{
    // If the current track has no ready sample, nothing starts, the button does not blink and the
    // mode is not stored.
    if (! model->getSampleManager().isSampleReady (gainTrack()))
        return;
    model->getLoudnessManager().start (mode);
    startTimer (blinkMilliseconds);
    // Storing the mode after starting makes the last chosen mode the one the next left click uses.
    delegate->setValue (addresses::matchMode, mode, nullptr);
}

void LoudnessMatchController::resetGains()
{
    auto& parameters = model->getParameterManager();
    // Both the current track's gain and the A stream fader go back to 0.
    parameters.setValue ({ gainScope, matchTrackGain }, 0.0, nullptr, changeSourceModel);
    parameters.setValue (addresses::aStreamFader, 0.0, nullptr, changeSourceModel);
}

void LoudnessMatchController::timerCallback()
{
    // At 250 ms per tick the button changes state four times a second, giving two on-off cycles.
    // While paused the timer keeps running without flipping, and it still stops and clears the
    // button when measuring ends.
    if (model->getLoudnessManager().isMeasuring())
    {
        if (! animationsPaused)
            matchButton.setToggleState (! matchButton.getToggleState(), juce::dontSendNotification);
        return;
    }
    stopTimer();
    matchButton.setToggleState (false, juce::dontSendNotification);
}

} // namespace korvix
