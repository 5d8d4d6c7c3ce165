/*
 * Shows and edits the selected track's sync offset, stored in samples, as hours, minutes, seconds
 * and milliseconds. A selectedTrack notice moves trackScope and the offset binding to the new
 * track, an offset notice is shown through showOffset, and an edit in any box rebuilds the sample
 * count from all four boxes and stores it. SET asks the model for a capture and reads the host
 * position captureDelayMs later, polling with the timer while the host has none; RESET writes
 * zero. Delayed calls hold only a weak reference to self, so they lapse once the pane is
 * destroyed.
 */
#include "ui/waveform/SyncController.h"

#include "core/CallbackParameters.h"
#include "core/Korvidan.h"
#include "ui/EditorDelegate.h"
#include "ui/services/ParameterAddresses.h"

#include <cmath>

namespace korvix
{

namespace
{
constexpr const char* syncOffsetHelp = "Sync offset position, this is the time where the reference track begins playback. "
                                       "Time is set in Hours : Minutes : Seconds : Milliseconds";

// Whole seconds of an offset, saturated: documents may hold any frame.
int64_t wholeSyncSeconds (double seconds) noexcept
{
    return CallbackParameters::toInt64 (seconds);
}
} // namespace

// The shared self pointer is released with the pane, which expires every weak reference that
// callAfterDelay has handed out.
SyncController::SyncController (EditorDelegate* delegate_, juce::Component* parent_, Korvidan* model_)
    : Controller (delegate_, parent_, model_),
      area (parent_),
      trackScope (trackScopeName (0)),
      offsetBinding (delegate_),
      hoursBox (delegate_),
      minutesBox (delegate_),
      secondsBox (delegate_),
      millisecondsBox (delegate_),
      setButton (delegate_, "SET"),
      resetButton (delegate_, "RESET"),
      banner ("Start DAW to \nset sync position", "Sync position \nupdated"),
      self (std::make_shared<SyncController*> (this))
{
    const ParameterSpec clockSpec (0, 59, 0, ParameterSpec::stepped, 1, "HoursSecsMins");
    const ParameterSpec millisecondsSpec (0, 999, 0, ParameterSpec::stepped, 1, "Milliseconds");

    // One table row per box gives its bounds and range, and the loop below applies the shared
    // setup; hours use the 0..59 clock spec too.
    const struct
    {
        NumberBox& box;
        juce::Rectangle<int> bounds;
        const ParameterSpec& spec;
    } boxes[] = {
        { hoursBox, { 0, 46, 29, 23 }, clockSpec },
        { minutesBox, { 24, 46, 39, 23 }, clockSpec },
        { secondsBox, { 53, 46, 39, 23 }, clockSpec },
        { millisecondsBox, { 87, 46, 29, 23 }, millisecondsSpec },
    };
    for (const auto& b : boxes)
    {
        b.box.setBounds (b.bounds);
        b.box.setParameterSpec (b.spec);
        b.box.fineByDefault = true;
        b.box.addListener (this);
        b.box.setTooltip (syncOffsetHelp);
    }

    setButton.setBounds (0, 74, 59, 24);
    setButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    setButton.addListener (this);
    setButton.setTooltip ("Move the DAW playhead to the position where you want the reference track to begin playback and "
                          "click the Set button.");
    resetButton.setBounds (58, 74, 58, 24);
    resetButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    resetButton.addListener (this);
    resetButton.setTooltip ("Click to reset the sync offset to bar 1.");
    banner.setBounds (121, 41, 126, 62);
    // The banner stays transparent until a capture has to wait for the host.
    banner.setAlpha (0.0f);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &hoursBox, &minutesBox, &secondsBox, &millisecondsBox,
                                                                        &setButton, &resetButton, &banner })
        parent->addAndMakeVisible (c);

    // Sets the track; the offset binding is not bound yet, so nothing more happens.
    delegate->addListener (addresses::selectedTrack, this);
    offsetBinding.bind ({ trackScope, CallbackParameters::cueSyncBoxFrame });
    offsetBinding.setListener (this);
}

SyncController::~SyncController()
{
    // Unregisters and stops polling before the members go, so no notice or timer call reaches a
    // half-destroyed pane.
    delegate->removeListener (addresses::selectedTrack, this);
    offsetBinding.unbind();
    stopTimer();
}

ParameterAddress SyncController::offsetAddress() const
{
    // Built from the current trackScope, so the address follows track switches.
    return { trackScope, CallbackParameters::cueSyncBoxFrame };
}

void SyncController::parameterChanged (ParameterAddress address, double value)
{
    if (address == addresses::selectedTrack)
    {
        // Clamped into the track range before it names a scope.
        track = clampIndex (value, 0, CallbackParameters::numTracks - 1, 0);
        trackScope = trackScopeName (track);
        offsetBinding.setScope (trackScope);
    }
    else if (offsetBinding.isBound() && address == offsetBinding.getAddress())
    {
        // The stored double: frames beyond a float's precision still show to the millisecond.
        showOffset (CallbackParameters::toInt64 (readParameterValue (delegate->getValues (trackScope),
                                                                     CallbackParameters::cueSyncBoxFrame)));
    }
}

void SyncController::showOffset (int64_t samples)
{
    // At 48000 Hz, 178722000 samples are 3723.375 s. The whole 3723 s give hours 1, minutes 62 %
    // 60 = 2 and seconds 3, and the remaining 0.375 s rounds to 375 ms.
    const double t = (double) samples / model->getSampleRate();
    const int64_t whole = wholeSyncSeconds (t);
    const double ms = std::round (1000.0 * (t - (double) whole));

    // Each box limits its value: beyond 59 hours shows 59, a rounding up to 1000 ms shows 999.
    hoursBox.setValue ((float) (whole / 3600));
    minutesBox.setValue ((float) ((whole / 60) % 60));
    secondsBox.setValue ((float) (whole % 60));
    millisecondsBox.setValue ((float) ms);
}

int64_t SyncController::offsetToSamples (int hours, int minutes, int seconds, int milliseconds) const
{
    // Reverses showOffset, truncating to whole samples after each step: 1:02:03.375 at 48000 Hz
    // gives 172800000, then 178560000, then 178704000, and finally 178722000.
    const double r = model->getSampleRate();
    const auto a = (int64_t) ((double) ((float) hours * 60.0f * 60.0f) * r);
    const auto b = (int64_t) ((double) a + minutes * 60.0 * r);
    const auto c = (int64_t) ((double) b + seconds * r);
    return (int64_t) ((double) c + (double) ((float) milliseconds / 1000.0f) * r);
}

void SyncController::numberBoxValueChanged (NumberBox*, float)
{
    // Takes each box's plain value truncated to an int; any change rebuilds the offset from all
    // four boxes, not just the one that changed.
    const auto part = [] (const NumberBox& box) { return (int) (float) box.getPlainValue(); };
    storeOffset (offsetToSamples (part (hoursBox), part (minutesBox), part (secondsBox), part (millisecondsBox)));
}

void SyncController::storeOffset (int64_t samples)
{
    // A model write: the other panes hear of it at the editor's next flush, this one not at all.
    model->getParameterManager().setValue (offsetAddress(), (double) samples, this, changeSourceModel);
}

void SyncController::buttonClicked (juce::Button* button)
{
    if (button == &setButton)
    {
        // SET works in two steps: the request is made now, and captureHostPosition reads the
        // result once the delay has passed.
        model->requestSyncCapture();
        // The audio thread answers the request with its next block.
        callAfterDelay (captureDelayMs, &SyncController::captureHostPosition);
    }
    else if (button == &resetButton)
    {
        // The delegate write happens only when the binding is bound, but the boxes show zero
        // either way.
        if (offsetBinding.isBound())
            delegate->setValue (offsetBinding.getAddress(), 0.0, this);
        showOffset (0);
    }
}

void SyncController::callAfterDelay (int milliseconds, void (SyncController::*action)())
{
    // The pane is no component: a weak reference to it keeps a late call from running into a
    // closed editor.
    juce::Timer::callAfterDelay (milliseconds, [owner = std::weak_ptr<SyncController*> (self), action] {
        // lock yields the pointer only while the shared self still exists; the member pointer is
        // then called on the pane it points to.
        if (const auto pane = owner.lock())
            ((*pane)->*action)();
    });
}

void SyncController::captureHostPosition()
{
    // A position already at hand is applied at once. Without one the host is stopped, so the
    // prompt fades in and the timer polls every pollIntervalMs.
    if (const auto position = model->getHostSyncPosition())
    {
        applyHostPosition (*position);
        return;
    }

    auto& animator = juce::Desktop::getInstance().getAnimator();
    // Stops any running fade, such as a notice still fading out, before the banner fades in again.
    animator.cancelAllAnimations (false);
    banner.setPromptActive (true);
    banner.repaint();
    animator.fadeIn (&banner, fadeInMs);
    startTimer (pollIntervalMs);
}

void SyncController::timerCallback()
{
    // Keeps polling until the host reports a position.
    const auto position = model->getHostSyncPosition();
    if (! position)
        return;

    stopTimer();
    banner.setPromptActive (false);
    banner.repaint();
    // fadeOutNotice takes the banner down after noticeMs, unless a new wait has started by then.
    callAfterDelay (noticeMs, &SyncController::fadeOutNotice);
    applyHostPosition (*position);
}

void SyncController::applyHostPosition (int64_t position)
{
    // The position is written twice: through the delegate when the binding is bound, and always to
    // the model through storeOffset.
    if (offsetBinding.isBound())
        delegate->setValue (offsetBinding.getAddress(), (double) position, this);
    showOffset (position);
    storeOffset (position);
}

void SyncController::fadeOutNotice()
{
    // A new SET that is waiting again keeps the banner up. Its own visibility, not whether the
    // page shows it: a notice left on a hidden page would greet the user there later.
    if (banner.isPromptActive() || ! banner.isVisible())
        return;

    juce::Desktop::getInstance().getAnimator().animateComponent (&banner, banner.getBounds(), 0.0f, fadeOutMs, true, 1.0, 1.0);
    banner.setVisible (false);
}

} // namespace korvix
