/*
 * Builds the editor's waveform page and keeps it on the selected track: an overview and a detail
 * view with the cue strip and cue editor laid over them, transport, mode selector, cue and loop
 * buttons, PDC controls and the sync pane. A selectedTrack notice runs switchToTrack, which moves
 * every binding to the new track's scope and reloads the waveform while rendering is paused. A
 * mode notice runs applyPlaybackMode, which swaps the transport controls for the sync area in
 * SYNC. Cue clicks, drops and deletes write the track's cue values through the delegate and keep
 * selectedCueBinding and the lit button in step; opening stays true until the constructor ends.
 */
#include "ui/waveform/WaveformController.h"

#include "core/CallbackParameters.h"
#include "core/Korvidan.h"
#include "tracks/SampleManager.h"
#include "tracks/SampleSlot.h"
#include "ui/EditorDelegate.h"
#include "ui/services/FileLoading.h"
#include "ui/services/Fonts.h"
#include "ui/services/ParameterAddresses.h"

namespace korvix
{

namespace
{
using CP = CallbackParameters;

const ParameterAddress playbackListenAPlusB { "Global", CP::listenAPlusB };
const ParameterAddress playbackPdcSwitch { "Analysis", CP::pdcSwitch };
constexpr int playbackCueLoopSet = 20; // "Cue 1 Loop Set" .. "Cue 5 Loop Set"
constexpr int playbackSelectorImage = 9;

const char* const playbackModeHelp =
    "Select one of the four playback modes:\n\nLATCH (start/stop with the DAW transport)\n\nCUE (as LATCH but restarts "
    "track from CUE point when switching streams)\n\nSYNC (playback position is synchronised to DAW playback "
    "position)\n\nMANUAL (start and stop are under manual control - use the transport buttons next to the mode "
    "selector)";
const char* const playbackCueHelp =
    "Click to set a cue point at the current playback position, alternatively drag and drop onto the waveform. To "
    "delete - right-click and select the option from the menu.";
} // namespace

// Widgets are placed and bound to track 0's scope first. Only then come the registrations whose
// immediate reports move everything to the current track and mode, while opening is still true.
WaveformController::WaveformController (EditorDelegate* delegate_, juce::Component* parent_, Korvidan* model_)
    : Controller (delegate_, parent_, model_),
      trackScope (trackScopeName (0)),
      separator (juce::Colour (0xFF000000).withAlpha ((juce::uint8) 0x52)),
      syncPane (delegate_, &syncArea, model_),
      pdcButton (delegate_, "PDC"),
      pdcPanel (delegate_),
      restartBanner ("Restart transport to take effect", {}),
      cueEditor (delegate_),
      cueStrip (delegate_),
      rewindButton (delegate_, "Rewind"),
      playButton (delegate_, "Play"),
      modeSelector (delegate_),
      loopButton (delegate_, "Loop"),
      doubleButton (delegate_, "2x"),
      halveButton (delegate_, "1/2"),
      forwardButton (delegate_, ">"),
      backwardButton (delegate_, "<"),
      modeBinding (delegate_),
      selectedCueBinding (delegate_)
{
    syncArea.setBounds (327, 501, 250, 105);
    parent->addAndMakeVisible (syncArea);

    parent->addAndMakeVisible (pdcButton);
    pdcButton.setTooltip ("Click to open Plugin Delay Compensation (PDC) controller.");
    pdcButton.setParameter (playbackPdcSwitch);
    pdcButton.addListener (this);
    pdcButton.onClick = [this] { togglePdcPanel(); };
    pdcButton.setBounds (248, 576, 60, 24);

    pdcPanel.setBounds (325, 541, 237, 65);
    parent->addAndMakeVisible (pdcPanel);
    // The panel starts open when listen A+B is on.
    pdcPanel.setOpen (delegate->getValue (playbackListenAPlusB) != 0.0f);

    restartBanner.setBounds (320, 536, 247, 75);
    // Added hidden; showRestartBanner makes it visible.
    parent->addChildComponent (restartBanner);

    modeCaption.setText ("PLAYBACK MODE", juce::dontSendNotification);
    modeCaption.setFont (Fonts::getRegular18());
    modeCaption.setJustificationType (juce::Justification::centred);
    modeCaption.setBounds (190, 515, 390, 24);
    // The page's advanced-settings gear stands over the box's left part: centre the text in what
    // it leaves free, or the gear touches the "P".
    modeCaption.setBorderSize ({ 0, 28, 0, 0 });
    parent->addAndMakeVisible (modeCaption);

    // These coordinates are within the overview, whose child the strip becomes, so the strip
    // covers the overview exactly.
    cueStrip.setBounds (0, 0, 912, 90);
    for (int i = 0; i < numCues; ++i)
    {
        // Relies on each cue's parameters following the first cue's index: cue i uses cue 1's
        // index plus i.
        cueStrip.bindCueFrame (i, trackAddress (CP::cue1Frame + i));
        cueStrip.bindCueActive (i, trackAddress (CP::cue1Active + i));
    }
    cueStrip.addListener (this);
    overview.setOverviewMode();
    overview.setBounds (0, 97, 912, 90);
    overview.addAndMakeVisible (cueStrip);
    overview.addListener (this);
    overview.setTooltip ("Displays Cue points and highlights zoomed area. Drag to scroll left/right or use the horizontal "
                         "scroll wheel on the mouse.");
    parent->addAndMakeVisible (overview);

    // Likewise a child that covers the whole detail view.
    cueEditor.setBounds (0, 0, 912, 270);
    cueEditor.addListener (this);
    detailView.setBounds (0, 206, 912, 270);
    detailView.addAndMakeVisible (cueEditor);
    detailView.addListener (this);
    detailView.setTooltip ("Drag and drop to load audio files, zoom into the waveform using the scroll wheel, drag and drop "
                           "cue points, set loop region. Scroll left/right using the scroll bar or horizontal mouse "
                           "scroll.");
    parent->addAndMakeVisible (detailView);

    for (auto* view : { &detailView, &overview })
        cueEditor.addLoopRegionCallback ([view] (bool cueActive, juce::int64 cue, bool loopOn, juce::int64 end) {
            view->setLoopRegion (cueActive, cue, loopOn, end);
        });

    separator.setBounds (0, 193, 912, 1);
    parent->addAndMakeVisible (separator);

    rewindButton.setBounds (176, 547, 61, 24);
    rewindButton.setTooltip ("Rewind the reference track to start and begin playback.");
    parent->addAndMakeVisible (rewindButton);
    rewindButton.addListener (this);
    playButton.setBounds (176, 575, 61, 24);
    playButton.setParameter (trackAddress (CP::trackTransport));
    playButton.setTooltip ("Play/Pause the reference track.");
    parent->addAndMakeVisible (playButton);
    playButton.addListener (this);

    modeSelector.setPositionAndImage (248, 547, delegate->getImage (playbackSelectorImage));
    modeSelector.setParameter (trackAddress (CP::trackSync));
    modeSelector.setTooltip (playbackModeHelp);
    modeSelector.addListener (this);
    parent->addAndMakeVisible (modeSelector);

    // Mode notices reach parameterChanged through this binding.
    modeBinding.bind (trackAddress (CP::trackSync));
    modeBinding.setListener (this);

    for (int i = 0; i < numCues; ++i)
    {
        // The fifth button, the sync cue, gets no text or bounds here; setPlaybackModeControls
        // later shows or hides it.
        auto* button = cueButtons.add (new CueButton (delegate));
        if (i < 4)
        {
            button->setText (juce::String (i + 1));
            button->setConnectedEdges (i == 0 ? juce::Button::ConnectedOnRight
                                              : juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
            // The buttons are 60 px apart but 61 px wide, so neighbours overlap by one pixel and
            // share a border: x is 325, 385, 445 and 505.
            button->setBounds (325 + 60 * i, 547, 61, 24);
        }
        button->addListener (this);
        button->setTooltip (playbackCueHelp);
        parent->addAndMakeVisible (button);
    }

    const struct
    {
        juce::Button* button;
        juce::Rectangle<int> bounds;
        const char* tooltip;
        int edges;
    } loopControls[] = {
        { &loopButton, { 248, 575, 61, 24 }, "Click to toggle loop on/off. Drag the loop marker to edit the length. To delete - right click on the marker. "
                                             "To reset to full track length - right click on waveform and select 'Reset Loop Region'.",
          0 },
        { &backwardButton, { 325, 575, 58, 24 }, "Move the loop backwards while retaining the same size, ideal for when you have set a seamless loop and want "
                                                 "to move to the next section of a track.",
          juce::Button::ConnectedOnRight },
        { &forwardButton, { 383, 575, 58, 24 }, "Move the loop forwards while retaining the same size, ideal for when you have set a seamless loop and want to "
                                                "move to the next section of a track.",
          juce::Button::ConnectedOnLeft },
        { &halveButton, { 450, 575, 58, 24 }, "Resize the loop by halving the current length.", juce::Button::ConnectedOnRight },
        { &doubleButton, { 508, 575, 58, 24 }, "Resize the loop by doubling the current length.", juce::Button::ConnectedOnLeft },
    };
    for (const auto& c : loopControls)
    {
        c.button->setBounds (c.bounds);
        c.button->addListener (this);
        c.button->setTooltip (c.tooltip);
        c.button->setConnectedEdges (c.edges);
        parent->addAndMakeVisible (c.button);
    }
    backwardButton.setCaptionHeight (14.0f);
    forwardButton.setCaptionHeight (14.0f);

    model->getSampleManager().addListener (0, this);

    // Each registration reports the current value at once: the selected track is loaded here.
    delegate->addListener (addresses::selectedTrack, this);
    // Reading the value before registering means the value the registration reports at once equals
    // it, so it raises no restart banner.
    listenAPlusB = delegate->getValue (playbackListenAPlusB);
    delegate->addListener (playbackListenAPlusB, this);

    // Bound after the selectedTrack report has set trackScope, so it watches the selected track's
    // cue.
    selectedCueBinding.bind (trackAddress (CP::selectedCue));
    selectedCueBinding.setListener (this);

    // An opening recalls the stored cue only when one of the first three user cues is set;
    // recallCue's opening checks then decide whether it only lights the button or acts as a click.
    if (isAnyOfTheFirstThreeCuesSet())
        recallCue (readSelectedCue());

    // From here on, recallCue and mode notices behave as they do for user changes.
    opening = false;
}

WaveformController::~WaveformController()
{
    // The callbacks point at the two views, which go before the cue editor does.
    cueEditor.clearLoopRegionCallbacks();
    stopTimer();
    model->getSampleManager().removeListener (0, this);
    delegate->removeListener (addresses::selectedTrack, this);
    delegate->removeListener (playbackListenAPlusB, this);
}

double WaveformController::readTrack (int index) const
{
    return (double) delegate->getValue (trackAddress (index));
}

bool WaveformController::isCueActive (int cue) const
{
    return readTrack (CP::cue1Active + cue) != 0.0;
}

bool WaveformController::isAnyOfTheFirstThreeCuesSet() const
{
    return isCueActive (0) || isCueActive (1) || isCueActive (2);
}

int WaveformController::readSelectedCue() const
{
    // A damaged document's selection must not index past the five buttons.
    return clampIndex (readParameterValue (delegate->getValues (trackScope), CP::selectedCue), 0, numCues - 1, 0);
}

int WaveformController::readTrackMode() const
{
    // Read from the stored double, like readSelectedCue, not from the delegate's float.
    return CP::toInt (readParameterValue (delegate->getValues (trackScope), CP::trackSync));
}

//==============================================================================
void WaveformController::parameterChanged (ParameterAddress address, double value)
{
    // This check runs for every notice, before the address dispatch below, and rereads the mode
    // from the delegate instead of using value.
    if (modeBinding.isBound() && address == modeBinding.getAddress())
    {
        // The selector writes its own value back after it is built: applying the same mode to the
        // same track again would send B to its cue once more.
        const int mode = CP::toInt (readTrack (CP::trackSync));
        // During opening every mode notice is applied; afterwards only a different mode, or the
        // same mode on another track, is applied.
        if (opening || mode != appliedMode || track != appliedModeTrack)
            applyPlaybackMode (mode);
    }

    if (address == addresses::selectedTrack)
        switchToTrack (value);
    else if (address == playbackListenAPlusB)
    {
        // Only a change asks for a restart, not the value an opening editor is told.
        const bool changed = (float) value != listenAPlusB;
        listenAPlusB = (float) value;
        // The banner is raised only while the host plays.
        if (changed && model->isHostPlaying())
            showRestartBanner();
    }
    else if (address == ParameterAddress { trackScope, CP::selectedCue })
    {
        // Rendering is paused around the selection, so the cue editor's rebinding is drawn only
        // once.
        pauseViews();
        selectCue (clampIndex (value, 0, numCues - 1, 0));
        resumeViews();
    }
}

void WaveformController::switchToTrack (double value)
{
    track = clampIndex (value, 0, CP::numTracks - 1, 0);
    trackScope = trackScopeName (track);

    pauseViews();

    cueStrip.setTrackScope (trackScope);
    loadTrackWaveform (track);

    modeSelector.setParameter (trackAddress (CP::trackSync));
    modeSelector.addSeparator();
    // The id is one past the selector's item count, taken after setParameter and the separator;
    // comboBoxChanged compares the chosen id with it.
    applyAllItemId = modeSelector.getNumItems() + 1;
    modeSelector.addItem ("Apply To All Tracks", applyAllItemId);

    // The bindings move last, so their notices arrive while the views are still paused.
    selectedCueBinding.setScope (trackScope);
    modeBinding.setScope (trackScope);
    playButton.setParameter (trackAddress (CP::trackTransport));

    resumeViews();
}

// A track switch moves the selected-cue binding, whose notice pauses the views again: only the
// outermost resume draws, so the new data are drawn once.
void WaveformController::pauseViews()
{
    // This is a count, not a flag. switchToTrack takes it to 1, the selected-cue notice raised by
    // setScope takes it to 2 and back to 1, and switchToTrack's own resume takes it to 0, the only
    // step that draws.
    if (viewPauses++ == 0)
    {
        detailView.pauseRendering();
        overview.pauseRendering();
    }
}

void WaveformController::resumeViews()
{
    if (--viewPauses == 0)
    {
        detailView.resumeRendering();
        overview.resumeRendering();
    }
}

void WaveformController::loadTrackWaveform (int trackIndex)
{
    // All four views get the same info object, and the cue editor then recomputes its markers for
    // it.
    auto info = model->getSampleManager().getWaveformInfo (trackIndex);
    overview.setWaveformInfo (info);
    detailView.setWaveformInfo (info);
    cueEditor.setWaveformInfo (info);
    cueEditor.updateMarkers();
    cueStrip.setWaveformInfo (info);
}

void WaveformController::applyPlaybackMode (int mode)
{
    // Recorded for parameterChanged's repeat check.
    appliedMode = mode;
    appliedModeTrack = track;

    if (mode == PlaybackMode::syncMode)
    {
        syncMode = true;
        // SYNC selects the fifth cue, the sync point, and hides the transport, loop and cue
        // buttons in favour of the sync area and the PDC button.
        recallCue (4);
        cueEditor.setSyncMode (1);
        setPlaybackModeControls (PlaybackMode::syncMode, false);
    }
    else
    {
        syncMode = false;
        // CUE recalls the selected user cue, but only when one of the first three cues is set.
        if (mode == PlaybackMode::cueMode && isAnyOfTheFirstThreeCuesSet())
            recallCue (readSelectedCue());
        // The fifth cue is set up afresh at the next SYNC; its frame, the sync point, stays.
        if (! isCueActive (2))
            delegate->setValue (trackAddress (CP::cue1Active + 4), 0.0, nullptr);
        setPlaybackModeControls (PlaybackMode::cueMode, true);
        cueEditor.setSyncMode (0);
        // Outside SYNC, only MANUAL keeps the play button that setPlaybackModeControls has just
        // shown.
        playButton.setVisible (mode == PlaybackMode::manualMode);
    }
    // The editor is rebound afterwards; in SYNC, bindCueEditor binds the fifth cue whatever is
    // selected.
    bindCueEditor (readSelectedCue());
    cueEditor.updateMarkers();
}

void WaveformController::setPlaybackModeControls (int mode, bool showTransport)
{
    overview.renderWaveform();
    detailView.renderWaveform();

    // The cue strip and the transport and loop buttons follow showTransport; the sync area and the
    // PDC button show only when those are hidden.
    cueStrip.setVisible (showTransport);
    cueEditor.setVisible (true);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &loopButton, &halveButton, &doubleButton,
                                                                        &forwardButton, &backwardButton, &playButton,
                                                                        &rewindButton })
        c->setVisible (showTransport);

    // The mode is first applied before the cue buttons exist.
    for (int i = 0; i < cueButtons.size(); ++i)
        if (i < 4 || mode != PlaybackMode::syncMode)
            cueButtons[i]->setVisible (i < 4 && mode != PlaybackMode::syncMode);

    syncArea.setVisible (! showTransport);
    pdcButton.setVisible (! showTransport);

    if (showTransport)
    {
        // Leaving SYNC closes the PDC panel and takes down a waiting restart banner.
        if (pdcPanel.isVisible())
            pdcPanel.setVisible (false);
        if (restartBanner.isVisible())
        {
            restartBanner.setPromptActive (false);
            restartBanner.setVisible (false);
            stopTimer(); // nothing left to take down when the host stops
        }
    }
}

//==============================================================================
void WaveformController::activateCue (int cue, bool trigger)
{
    // A triggered user cue is set by the model at the play position. For the sync cue, the model
    // call below runs whether it is triggered or not.
    if (trigger && cue < 4)
        model->setCueAtPlayPosition (track, cue);

    // Only user cues are marked active and written as the selection through the delegate; the sync
    // cue changes the selection through its binding alone.
    if (cue != 4)
    {
        delegate->setValue (trackAddress (CP::cue1Active + cue), 1.0, nullptr);
        delegate->setValue (trackAddress (CP::selectedCue), (double) cue, nullptr);
    }

    selectedCueBinding.setValue ((double) cue, 0);

    if (cue == 4)
        model->setCueAtPlayPosition (track, 4);

    lightCueButton (cue);
}

void WaveformController::recallCue (int cue)
{
    // The mode is first applied before the cue buttons exist.
    if (cue >= cueButtons.size())
        return;

    // An opening editor shows the cue it finds and changes nothing that is heard: while B can be
    // heard, B stays where it plays (in SYNC, in step), and no user cue is set that the user has
    // not set. The sync cue is set up with its mode, which moves nothing.
    if (opening && cue < numCues - 1 && ! isCueActive (cue))
        return;

    if (opening && isCueActive (cue) && isReferenceHeard())
    {
        selectedCueBinding.setValue ((double) cue, 0);
        lightCueButton (cue);
        return;
    }

    // Every other case acts as a click on the cue's button.
    cueButtonClicked (cueButtons[cue]);
}

bool WaveformController::isReferenceHeard() const
{
    // The reference is heard while the host plays, or in MANUAL while the track's transport is on.
    return model->isHostPlaying()
           || (readTrackMode() == PlaybackMode::manualMode && readTrack (CP::trackTransport) != 0.0);
}

void WaveformController::lightCueButton (int cue)
{
    auto* button = cueButtons[cue];
    // A lit button darkens every other button; an unlit button is only lit.
    if (button->isActive())
    {
        for (auto* other : cueButtons)
            if (other != button)
                other->setActive (false);
    }
    else
    {
        button->setActive (true);
    }
}

void WaveformController::selectCue (int cue)
{
    // All buttons go dark first; only a set cue lights its button and enables the loop button,
    // which is then bound to that cue's loop.
    for (auto* button : cueButtons)
        button->setActive (false);

    if (! isCueActive (cue))
    {
        loopButton.setToggleState (false, juce::dontSendNotification);
        loopButton.setEnabled (false);
    }
    else
    {
        cueButtons[cue]->setActive (true);
        loopButton.setEnabled (true);
        loopButton.setParameter (trackAddress (CP::cue1Loop + cue));
    }

    bindCueEditor (cue);
}

void WaveformController::bindCueEditor (int selected)
{
    // In SYNC the marker is the sync point's whichever cue is selected: entering SYNC selects the
    // sync cue through the pane's own binding, which does not call the pane back, and an opening
    // or a switch to a track in SYNC finds the cue the track held before.
    const bool sync = readTrackMode() == PlaybackMode::syncMode;
    // In SYNC with cue index 2 selected, the editor is bound to index 4, the sync cue, and its
    // selected-cue binding stays as it was.
    const int cue = sync ? numCues - 1 : selected;
    if (! sync)
        cueEditor.bindSelectedCue (trackAddress (CP::selectedCue));
    cueEditor.bindActive (trackAddress (CP::cue1Active + cue));
    cueEditor.bindFrame (trackAddress (CP::cue1Frame + cue));
    cueEditor.bindLoopFrame (trackAddress (CP::cue1LoopFrame + cue));
    cueEditor.bindLoop (trackAddress (CP::cue1Loop + cue));
}

void WaveformController::deleteCue (int cue)
{
    // Deleting clears the cue's active, loop-set and loop values, but keeps its frame.
    delegate->setValue (trackAddress (CP::cue1Active + cue), 0.0, nullptr);
    delegate->setValue (trackAddress (playbackCueLoopSet + cue), 0.0, nullptr);
    delegate->setValue (trackAddress (CP::cue1Loop + cue), 0.0, nullptr);

    // The highest set user cue, searched from index 3 down to 0, becomes the selection, and the
    // model sets it at the play position. Deleting index 2 with indices 0 and 1 set selects index
    // 1.
    for (int m = 3; m >= 0; --m)
    {
        if (isCueActive (m))
        {
            delegate->setValue (trackAddress (CP::selectedCue), (double) m, nullptr);
            selectedCueBinding.setValue ((double) m, 0);
            model->setCueAtPlayPosition (track, m);
            cueEditor.updateMarkers();
            return;
        }
    }

    // With no user cue left, only the binding goes back to the first cue; the delegate's
    // selected-cue value is not written.
    selectedCueBinding.setValue (0.0, 0);
}

void WaveformController::resetCuePosition (int cue)
{
    // Moves the cue to frame 0 and leaves it set.
    delegate->setValue (trackAddress (CP::cue1Frame + cue), 0.0, nullptr);
}

void WaveformController::clearLoop (int cue)
{
    delegate->setValue (trackAddress (playbackCueLoopSet + cue), 0.0, nullptr);
    delegate->setValue (trackAddress (CP::cue1Loop + cue), 0.0, nullptr);
}

void WaveformController::changeLoop (int operation)
{
    const int cue = readSelectedCue();
    if (! isCueActive (cue))
        return;

    // Operations 0 to 3 double, halve, move forward and move back the loop. With cue 1000 and loop
    // end 3000 the length is 2000, so doubling sets the end to 5000 and halving sets it to 2000.
    // Moving forward sets the cue and end to 3000 and 5000, and moving back sets them to -1000 and
    // 1000, where a loaded file limits -1000 to 0.
    const auto start = CP::toInt64 (readTrack (CP::cue1Frame + cue));
    const auto end = CP::toInt64 (readTrack (CP::cue1LoopFrame + cue));
    const auto length = (juce::int64) CP::toInt ((double) (end - start));
    const auto frame = trackAddress (CP::cue1Frame + cue);
    const auto loopFrame = trackAddress (CP::cue1LoopFrame + cue);

    // With a file loaded the buttons keep the cue and the loop end on it, as the marker drags
    // do: past either end the position stops at the file's first or last sample.
    const auto info = model->getSampleManager().getSampleInfo (track);
    // last is -1 when no file is loaded, and the write lambda then leaves positions unlimited.
    const auto last = info != nullptr ? (juce::int64) info->getLength() - 1 : (juce::int64) -1;
    auto write = [this, last] (const ParameterAddress& address, juce::int64 position) {
        if (last >= 0)
            position = juce::jlimit ((juce::int64) 0, last, position);
        delegate->setValue (address, (double) position, nullptr);
    };

    switch (operation)
    {
        case 0: write (loopFrame, start + 2 * length); break;
        case 1: write (loopFrame, start + length / 2); break;
        case 2:
            write (frame, start + length);
            write (loopFrame, end + length);
            break;
        case 3:
            write (frame, start - length);
            write (loopFrame, end - length);
            break;
        default: break;
    }
}

//==============================================================================
void WaveformController::updatePlayPosition()
{
    auto p = model->getSlotTable().getPosition (track);
    // In SYNC while the reference is not playing, the playhead shows the sync point, the fifth
    // cue's frame, instead of the slot's position.
    if (readTrackMode() == PlaybackMode::syncMode && ! model->isReferencePlaying())
        p = CP::toInt64 (readParameterValue (delegate->getValues (trackScope), CP::cue5Frame));

    playPosition = p;
    overview.setPlayPosition (p);
    detailView.setPlayPosition (p);
}

void WaveformController::handleEvent (const Event& event)
{
    // Only events of type 0 for the track on show are handled.
    if (event.type != 0)
        return;
    const auto* e = dynamic_cast<const EventSampleManager*> (&event);
    if (e == nullptr || e->track != track)
        return;

    if (e->value == EventSampleManager::sampleChanged)
    {
        // A file moved in from another track brings its finished overview along and no
        // overview notice follows.
        if (overview.getWaveformInfo() == nullptr)
            loadTrackWaveform (track);
        // A new file in SYNC re-sets the sync cue, as a click on the fifth button would.
        if (syncMode)
            cueButtonClicked (cueButtons[4]);
    }
    else if (e->value == EventSampleManager::sampleRemoved || e->value == EventSampleManager::overviewChanged)
    {
        loadTrackWaveform (track);
    }
}

void WaveformController::waveformFilesDropped (WaveformRenderer*, juce::StringArray files)
{
    // Dropped files are handed to loadFilesIntoTracks along with the track on show.
    loadFilesIntoTracks (delegate->getDialogs(), *model, track, files);
}

void WaveformController::waveformPositionClicked (WaveformRenderer*, juce::int64 samplePosition)
{
    // A click moves the track's playback position in the slot table to the clicked sample.
    model->getSlotTable().setPosition (track, samplePosition);
}

void WaveformController::waveformViewChanged (WaveformRenderer* renderer)
{
    (renderer == &overview ? detailView : overview).renderWaveform();
    cueEditor.updateMarkers();
}

// The cue editor's requests act on the selected cue.
void WaveformController::cueDeleteRequested (CueEditor*) { deleteCue (readSelectedCue()); }
void WaveformController::cueResetRequested (CueEditor*) { resetCuePosition (readSelectedCue()); }
void WaveformController::loopMarkerDeleteRequested (CueEditor*) { clearLoop (readSelectedCue()); }

void WaveformController::cueOverviewClicked (CueOverview*, int cue)
{
    // Out-of-range indices from the strip are ignored.
    if (! juce::isPositiveAndBelow (cue, numCues))
        return;
    // The selection is written first; activateCue then sets the cue at the play position.
    delegate->setValue (addresses::selectedCue, (double) cue, nullptr);
    activateCue (cue, true);
}

void WaveformController::buttonClicked (juce::Button* button)
{
    // Rewind puts the slot at sample 0, the four loop buttons map to changeLoop's operations 0 to
    // 3, and the loop button locates to the selected cue.
    if (button == &rewindButton)
        model->getSlotTable().setPosition (track, 0);
    else if (button == &doubleButton)
        changeLoop (0);
    else if (button == &halveButton)
        changeLoop (1);
    else if (button == &forwardButton)
        changeLoop (2);
    else if (button == &backwardButton)
        changeLoop (3);
    else if (button == &loopButton)
        model->locateToSelectedCue (track);
}

void WaveformController::comboBoxChanged (juce::ComboBox* combo)
{
    // Ordinary mode items are ignored here; only the Apply To All item acts.
    if (combo != &modeSelector || modeSelector.getSelectedId() != applyAllItemId)
        return;

    auto& manager = model->getParameterManager();
    // The current track's mode, read from the model, is written to every track as a model change,
    // the current track included.
    const double mode = (double) CP::toInt (manager.getValue (trackAddress (CP::trackSync)));
    for (int i = 0; i < CP::numTracks; ++i)
        manager.setValue ({ trackScopeName (i), CP::trackSync }, mode, nullptr, changeSourceModel);
}

void WaveformController::cueButtonClicked (CueButton* button)
{
    const int index = cueButtons.indexOf (button);
    if (index < 0)
        return;
    // The host's "Selected Cue" holds the four user cues only: the sync cue's index reached the
    // host as the fourth and came back to the model as its selection, which set that cue where
    // the reference stood (and reported an edit whenever SYNC's pane opened).
    if (button->isActive() && index < numCues - 1)
        delegate->setValue (addresses::selectedCue, (double) index, nullptr);
    activateCue (index, true);
}

void WaveformController::cueButtonDropped (CueButton* button, juce::int64 samplePosition)
{
    const int index = cueButtons.indexOf (button);
    if (index < 0)
        return;

    const auto loopSet = trackAddress (playbackCueLoopSet + index);
    // A loop whose end would lie before the dropped cue is cleared, while a loop ending at or
    // after it is kept. These writes name the pane as their source, unlike those of a click.
    if (delegate->getValue (loopSet) != 0.0f
        && CP::toInt64 (readTrack (CP::cue1LoopFrame + index)) < samplePosition)
    {
        delegate->setValue (loopSet, 0.0, this);
        delegate->setValue (trackAddress (CP::cue1Loop + index), 0.0, this);
    }
    delegate->setValue (trackAddress (CP::cue1Frame + index), (double) samplePosition, this);
    delegate->setValue (trackAddress (CP::cue1Active + index), 1.0, this);
    // The drop selects its cue: the host hears of it as of a click, or the next opening, lighting
    // the selected cue by a click, would tell it then as an edit the user never made. Unlike a
    // click it plays nothing: B stays where it is.
    if (index < numCues - 1)
    {
        model->noteSelectedCue (index);
        delegate->setValue (addresses::selectedCue, (double) index, nullptr);
    }
    // With trigger false, a user cue is not set at the play position by the model, so the dropped
    // frame stands.
    activateCue (index, false);
}

void WaveformController::cueButtonDeleteRequested (CueButton* button)
{
    const int index = cueButtons.indexOf (button);
    if (index >= 0)
        deleteCue (index);
}

//==============================================================================
void WaveformController::showRestartBanner()
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    // The banner starts at alpha 0 and fades to full over bannerFadeMs; polling waits while
    // animations are paused.
    animator.cancelAllAnimations (false);
    restartBanner.setPromptActive (true);
    restartBanner.setAlpha (0.0f);
    restartBanner.setVisible (true);
    animator.animateComponent (&restartBanner, restartBanner.getBounds(), 1.0f, bannerFadeMs, false, 1.0, 1.0);
    if (! animationsPaused)
        startTimer (bannerPollMs);
}

void WaveformController::timerCallback()
{
    // Polls until the host stops, then fades the banner out and stops polling.
    if (model->isHostPlaying())
        return;

    stopTimer();
    restartBanner.setPromptActive (false);
    juce::Desktop::getInstance().getAnimator().fadeOut (&restartBanner, bannerFadeMs);
    restartBanner.setVisible (false);
}

void WaveformController::setAnimationsPaused (bool paused)
{
    // A hidden banner waits for the host to stop without polling; shown again, the first poll
    // takes it down if the host stopped meanwhile.
    animationsPaused = paused;
    if (paused)
        stopTimer();
    else if (restartBanner.isVisible())
        startTimer (bannerPollMs);

    restartBanner.setPulsePaused (paused);
    syncPane.getBanner().setPulsePaused (paused);
    pdcPanel.getDelayBox().setTextFieldHeld (! paused);
}

void WaveformController::togglePdcPanel()
{
    // Opens the panel when it is hidden and closes it when it is shown.
    pdcPanel.setOpen (! pdcPanel.isVisible());
}

} // namespace korvix
