/*
 * Drives the output meter strip. For streams A and B it has clip lamps, two-channel peak/RMS
 * meters and peak and RMS maximum read-outs, all around one shared scale. It also holds the
 * monitor-mode buttons, two match buttons with their menus, the A and B faders with number boxes,
 * and the A/B switch. The constructor builds and places everything in the parent and subscribes to
 * six parameters through the delegate; the destructor unsubscribes and stops the timer. Meter data
 * comes in through updateMeters and restartMeters. Parameter changes reach parameterChanged, and
 * clicks reach buttonClicked, which starts matches through the model's loudness manager. The timer
 * then blinks the active match button until measuring stops, and clears the match parameter.
 */
#include "ui/meters/MeterController.h"

#include "core/CallbackParameters.h"
#include "core/Korvidan.h"
#include "core/ParameterManager.h"
#include "ui/EditorDelegate.h"
#include "ui/services/DialogService.h"
#include "ui/services/Icons.h"
#include "ui/services/LookAndFeels.h"
#include "ui/services/ParameterAddresses.h"

#include <cmath>

namespace korvix
{

namespace meter_strip
{
const ParameterAddress faderBAddress { "Global", CallbackParameters::bStreamFader };
const ParameterAddress stereoModeAddress { "Global", CallbackParameters::stereoMode };
const ParameterAddress soloInPlaceAddress { "Global", CallbackParameters::stereoInPlace };
// parameterChanged handles index 10 as the meter zoom: a nonzero value gives the -18..0 range.
const ParameterAddress meterZoomAddress { "Global", 10 };
// parameterChanged starts the blink timer when index 13 becomes 1; timerCallback reads it to
// choose which match button blinks.
const ParameterAddress matchAllAddress { "Global", 13 };
// Parameter index of each track's gain, written by resetGains and resetAllGains.
constexpr int trackGainIndex = 3;
// resetAllGains zeroes the gain of tracks 0 to 15.
constexpr int numTracks = 16;

constexpr juce::uint32 colourA = 0xFF78ACD8, colourB = 0xFFD18952;
constexpr juce::uint32 darkA = 0xFF557A9A, darkB = 0xFF95613A;
constexpr juce::uint32 overRed = 0xFFBF4943;
constexpr juce::uint32 monitorText = 0xFFC1CBDA;
constexpr juce::uint32 readOutText = Palette::text;

const char* const clipTip = "Meter clip indicator turns red if the audio level rises above 0dB. Click to reset.";
const char* const meterTip = "Volume meter displays Peak (dark) and RMS (light) values simultaneously";
const char* const scaleTip = "Click to toggle between meter scale sizes.\n0-48dB = default (best for mixing).\n"
                             "0-18dB = high resolution (best for mastering).";
const char* const peakTip = "Peak meter values. Click to reset";
const char* const rmsTip = "RMS meter values. Click to reset";
const char* const matchTip =
    "Click to match the loudness of the reference track to the A stream. When volumes are similar it enables "
    "better evaluation between the reference and the DAW mix. To select a different Match Mode, Right-Click "
    "(Control+Click) to open the Match Menu and select a new mode.";
const char* const matchAllTip =
    "Click to match the loudness of ALL the reference tracks to the A stream. Approximate loudness compensation is "
    "also applied to All other reference tracks. When volumes are similar it enables better evaluation between "
    "the reference and the DAW mix. To select a different Match Mode, Right-Click (Control+Click) to open the "
    "Match Menu and select a new mode.";
const char* const faderATip = "A stream fader (+/- 18dB). Sets the volume of the DAW stream.";
const char* const faderBTip = "B stream fader (+/- 18dB). Sets the global volume of all B stream reference tracks.";
const char* const abTip = "Toggle to select A stream (DAW)\n or B stream (reference track)";

// The match menus' item texts by mode, then the reset item: one menu, the other.
const char* const matchItems[2][5] = {
    { "Match B to A", "Match A to B", "Match to Lowest Volume", "Match to LUFS (", "Reset Gains of A and B" },
    { "Match All to A", "Match All to B", "Match All to Lowest Volume", "Match All to LUFS (", "Reset All Gains" },
};

// For example, 1.0 gives 0 dB and 0.5 gives about -6.02 dB; the sign of the amplitude is dropped
// first.
float decibelsOf (float amplitude)
{
    // The logarithm in single precision, the product in double.
    return (float) (20.0 * (double) std::log10 (std::abs (amplitude)));
}
} // namespace meter_strip

MeterController::MeterController (EditorDelegate* delegate_, juce::Component* parent_, Korvidan* model_)
    : Controller (delegate_, parent_, model_),
      matchButton (delegate_, {}),
      monoButton (delegate_, "Mono"),
      leftButton (delegate_, "L"),
      rightButton (delegate_, "R"),
      sidesButton (delegate_, "Sides"),
      matchAllButton (delegate_, {}),
      soloInPlaceButton (delegate_, "S"),
      faderA (delegate_),
      gainBoxA (delegate_),
      faderB (delegate_),
      gainBoxB (delegate_),
      abSwitch (delegate_, {}),
      meterGuide (delegate_),
      selectedTrackScope (trackScopeName (0))
{
    using namespace meter_strip;

    for (int stream = 0; stream < 2; ++stream)
    {
        // A's lamp and meter stand at x 52 and B's at x 179, with the shared scale between them at
        // 111..176.
        const int x = stream == 0 ? 52 : 179;
        // Each lamp sits just above its meter: 109 + 8 ends at 117, and the meter starts at 120.
        auto* lamp = clipLamps.add (std::make_unique<MeterClip>());
        lamp->setChannelCount (2);
        lamp->addListener (this);
        lamp->setTooltip (clipTip);
        lamp->setBounds (x, 109, 58, 8);
        auto* meter = meters.add (std::make_unique<Meter>());
        meter->setChannelCount (2);
        meter->addListener (this);
        meter->setTooltip (meterTip);
        meter->setBounds (x, 120, 58, 227);
        parent->addAndMakeVisible (lamp);
        parent->addAndMakeVisible (meter);
    }
    for (int stream = 0; stream < 2; ++stream)
    {
        auto& meter = *meters[stream];
        const juce::Colour dark (stream == 0 ? darkA : darkB);
        meter.setColour (Meter::backgroundColourId, dark);
        // Background and peak share the dark colour while RMS takes the light one, as the meter
        // tooltip describes.
        meter.setColour (Meter::peakColourId, dark);
        meter.setColour (Meter::rmsColourId, juce::Colour (stream == 0 ? colourA : colourB));
        meter.setColour (Meter::overColourId, juce::Colour (overRed));
    }

    meterGuide.setBounds (111, 115, 65, 235);
    meterGuide.setParameter (meterZoomAddress);
    meterGuide.setTickColours (juce::Colour (colourA), juce::Colour (colourB));
    meterGuide.setTooltip (scaleTip);
    parent->addAndMakeVisible (meterGuide);

    peakLabel.setText ("Peak", juce::dontSendNotification);
    peakLabel.setJustificationType (juce::Justification::centred);
    peakLabel.setBounds (113, 58, 60, 25);
    parent->addAndMakeVisible (peakLabel);
    rmsLabel.setText ("RMS", juce::dontSendNotification);
    rmsLabel.setJustificationType (juce::Justification::centred);
    rmsLabel.setBounds (113, 79, 60, 25);
    parent->addAndMakeVisible (rmsLabel);

    // Each x gets one peak (y 58) and one RMS (y 79) read-out, so both lists hold four entries in
    // x order. Index 2·stream + ch puts A's channels at 49 and 79, left of the scale, and B's at
    // 175 and 205.
    for (const int x : { 49, 79, 175, 205 })
    {
        for (auto* list : { &peakValues, &rmsValues })
        {
            auto* value = list->add (std::make_unique<MeterValue>());
            value->addListener (this);
            value->setTooltip (list == &peakValues ? peakTip : rmsTip);
            value->setBounds (x, list == &peakValues ? 58 : 79, 32, 25);
            value->setNormalColour (juce::Colour (readOutText));
            value->setJustificationType (juce::Justification::centred);
            parent->addAndMakeVisible (value);
        }
    }

    matchButton.setBounds (19, 364, 34, 23);
    monoButton.setBounds (55, 364, 54, 23);
    // The connected edges join Mono, L, S (placed further down at 131), R and Sides into one
    // segmented row: L ends at 132, S spans 131..156 and R starts at 155.
    monoButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    leftButton.setBounds (108, 364, 24, 23);
    leftButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    rightButton.setBounds (155, 364, 24, 23);
    rightButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    sidesButton.setBounds (178, 364, 54, 23);
    sidesButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    matchAllButton.setBounds (234, 364, 34, 23);
    for (auto* b : { &monoButton, &leftButton, &rightButton, &sidesButton })
        b->setColour (juce::ToggleButton::textColourId, juce::Colour (monitorText));
    // The click areas cover the match buttons exactly. They are added after them, so they lie on
    // top and take the clicks while staying invisible at alpha 0.
    matchClickArea.setBounds (matchButton.getBounds());
    matchAllClickArea.setBounds (matchAllButton.getBounds());
    for (juce::Component* c : std::initializer_list<juce::Component*> { &matchButton, &monoButton, &leftButton, &rightButton,
                                                                        &sidesButton, &matchAllButton, &matchClickArea,
                                                                        &matchAllClickArea })
        parent->addAndMakeVisible (c);
    matchClickArea.setAlpha (0.0f);
    matchAllClickArea.setAlpha (0.0f);

    for (auto* b : { &monoButton, &leftButton, &rightButton, &sidesButton })
        b->addListener (this);
    matchClickArea.setTooltip (matchTip);
    monoButton.setTooltip ("Output stream monitor mode.\nMono. Off = Stereo mode.");
    leftButton.setTooltip ("Output stream monitor mode.\nLeft channel. Off = Stereo mode.");
    rightButton.setTooltip ("Output stream monitor mode.\nRight channel. Off = Stereo mode.");
    sidesButton.setTooltip ("Output stream monitor mode.\nSides (M/S). Off = Stereo mode.");
    matchAllClickArea.setTooltip (matchAllTip);

    const auto matchIcon = juce::parseXML (getIconSvg (Icon::match));
    const auto matchAllIcon = juce::parseXML (getIconSvg (Icon::matchAll));
    // The same icon serves both toggle states; the blink comes from timerCallback flipping the
    // toggle.
    matchButton.setSVGIcons (matchIcon.get(), matchIcon.get());
    matchButton.iconBounds = { 13.0f, 6.0f, 8.3f, 11.0f };
    matchAllButton.setSVGIcons (matchAllIcon.get(), matchAllIcon.get());
    matchAllButton.iconBounds = { 5.5f, 6.0f, 22.5f, 11.0f };
    for (auto* area : { &matchClickArea, &matchAllClickArea })
    {
        // Firing on mouse down lets buttonClicked read the right-button flag of the press that
        // opens the menu.
        area->setTriggeredOnMouseDown (true);
        area->setWantsKeyboardFocus (false); // as the editor's own buttons: Return stays the host's
        area->addListener (this);
    }

    soloInPlaceButton.setBounds (131, 364, 25, 23);
    soloInPlaceButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    soloInPlaceButton.setParameter (soloInPlaceAddress);
    soloInPlaceButton.setTooltip ("Enables Solo In Place monitor mode");
    parent->addAndMakeVisible (soloInPlaceButton);

    struct FaderSetup
    {
        StreamFader* fader;
        NumberBox* box;
        int x;
        juce::uint32 colour;
        ParameterAddress address;
        const char* tip;
    };
    // Each fader and its number box are bound to the same address; the box stands under the fader,
    // 7 px to its left, with a transparent background.
    for (const auto& f : { FaderSetup { &faderA, &gainBoxA, 30, colourA, addresses::aStreamFader, faderATip },
                           FaderSetup { &faderB, &gainBoxB, 245, colourB, faderBAddress, faderBTip } })
    {
        f.fader->setBounds (f.x, 120, 15, 195);
        f.fader->setColour (StreamFader::faderColourId, juce::Colour (f.colour));
        f.fader->bindParameter (f.address);
        f.fader->setTooltip (f.tip);
        parent->addAndMakeVisible (f.fader);

        f.box->setBounds (f.x - 7, 312, 27, 45);
        f.box->setColour (NumberBox::backgroundColourId, juce::Colour (0x00000000));
        f.box->setColour (NumberBox::textColourId, juce::Colour (f.colour));
        f.box->setParameter (f.address);
        f.box->setTooltip (f.tip);
        parent->addAndMakeVisible (f.box);
    }

    abSwitch.setBounds (50, 405, 186, 186);
    abSwitch.setParameter (addresses::abSwitch);
    abSwitch.setImage (delegate->getImage (48), true);
    abSwitch.setTooltip (abTip);
    parent->addAndMakeVisible (abSwitch);

    // These six subscriptions must match the six removals in the destructor.
    for (const auto& address : { stereoModeAddress, meterZoomAddress, addresses::selectedTrack, addresses::uiScale, addresses::loudnessMatch,
                                 matchAllAddress })
        delegate->addListener (address, this);
}

MeterController::~MeterController()
{
    using namespace meter_strip;
    for (const auto& address : { stereoModeAddress, meterZoomAddress, addresses::selectedTrack, addresses::uiScale, addresses::loudnessMatch,
                                 matchAllAddress })
        delegate->removeListener (address, this);
    for (auto* b : { &monoButton, &leftButton, &rightButton, &sidesButton })
        b->removeListener (this);
    // Stops any blink left running, so timerCallback cannot run after the controller is gone.
    stopTimer();
}

//==============================================================================
void MeterController::updateMeters (int stream, const MeterSnapshot& snapshot)
{
    // Streams other than 0 and 1 would index past the two lamps and meters.
    if (stream < 0 || stream > 1)
        return;

    // At most two channels are drawn; a mono snapshot updates only channel 0.
    const int channels = std::min (2, snapshot.getChannelCount());
    auto& lamp = *clipLamps[stream];
    for (int ch = 0; ch < channels; ++ch)
        lamp.setPeak (ch, snapshot.getPeak (ch));

    // The RMS value is 0 except in the cycle in which a window ended, so the bar jumps up to a
    // higher window and otherwise falls.
    auto& meter = *meters[stream];
    for (int ch = 0; ch < channels; ++ch)
        meter.setPeak (ch, snapshot.getPeak (ch));
    for (int ch = 0; ch < channels; ++ch)
        meter.setRms (ch, snapshot.getRms (ch));

    for (int ch = 0; ch < channels; ++ch)
    {
        // The read-outs show the maxima, e.g. stream 1 channel 0 writes entry 2, not the current
        // level.
        peakValues[2 * stream + ch]->setValue (meter_strip::decibelsOf (snapshot.getPeakMaximum (ch)));
        rmsValues[2 * stream + ch]->setValue (meter_strip::decibelsOf (snapshot.getRmsMaximum (ch)));
    }
}

void MeterController::restartMeters (int stream, const MeterSnapshot& snapshot, const std::array<float, 2>& peaksWhileHidden)
{
    if (stream < 0 || stream > 1)
        return;

    auto& meter = *meters[stream];
    // Clears the levels, then lights the lamps from the peaks that arrived while hidden, so a clip
    // in that time still shows.
    meter.clearLevels();
    for (int ch = 0; ch < 2; ++ch)
        clipLamps[stream]->setPeak (ch, peaksWhileHidden[(size_t) ch]);
    updateMeters (stream, snapshot);
    const int channels = std::min (2, snapshot.getChannelCount());
    // Shows the last finished RMS window, as updateMeters just wrote a current RMS value that is
    // usually 0.
    for (int ch = 0; ch < channels; ++ch)
        meter.setRms (ch, snapshot.getLastRms (ch));
}

void MeterController::resetMeter (int stream)
{
    // indexOf gives -1 for a component not in the list, which this guard drops.
    if (stream < 0 || stream > 1)
        return;
    // Resets the model's meter data for the stream as well as the lamp, so both clear together.
    model->getMeterData (stream).reset();
    clipLamps[stream]->reset();
}

void MeterController::meterClicked (Meter* meter)
{
    resetMeter (meters.indexOf (meter));
}

void MeterController::clipClicked (MeterClip* lamp)
{
    resetMeter (clipLamps.indexOf (lamp));
}

void MeterController::valueClicked (MeterValue* value)
{
    int index = peakValues.indexOf (value);
    if (index < 0)
        index = rmsValues.indexOf (value);
    // Read-out indices 0 and 1 belong to stream 0, and 2 and 3 to stream 1.
    if (index >= 0)
        resetMeter (index / 2);
}

//==============================================================================
void MeterController::parameterChanged (ParameterAddress address, double value)
{
    using namespace meter_strip;

    // This runs before the scope check, so the selection is kept even though its scope may differ
    // from the one switched on below.
    if (address == addresses::selectedTrack)
        selectedTrackScope = trackScopeName (CallbackParameters::toInt (value));

    // Only addresses in the selected-track parameter's scope reach the index switch below.
    if (address.scope != addresses::selectedTrack.scope)
        return;

    switch (address.index)
    {
        case 4:
            // Index 4 resets stream B's meter only.
            resetMeter (1);
            break;
        case 7:
            // Values up to 1 show image 48, anything above shows image 49.
            if (value <= 1.0)
                abSwitch.setImage (delegate->getImage (48), true);
            else
                abSwitch.setImage (delegate->getImage (49), false);
            break;
        case 8:
        {
            // Reads the stored stereo mode instead of `value`: 1 to 4 light Mono, L, R or Sides,
            // and 0 or any other mode clears all four.
            const int mode = CallbackParameters::toInt (delegate->getValue (stereoModeAddress));
            monoButton.setToggleState (mode == 1, juce::dontSendNotification);
            leftButton.setToggleState (mode == 2, juce::dontSendNotification);
            rightButton.setToggleState (mode == 3, juce::dontSendNotification);
            sidesButton.setToggleState (mode == 4, juce::dontSendNotification);
            break;
        }
        case 10:
        {
            const float low = value != 0.0 ? -18.0f : -48.0f;
            for (auto* meter : meters)
                meter->setRange (low, 0.0f);
            break;
        }
        case 12:
        case 13:
            // A match flag switched on from outside blinks only if the selected track's sample is
            // ready.
            if (value == 1.0 && selectedTrackReady())
                startTimer (blinkMilliseconds);
            break;
        default:
            break;
    }
}

void MeterController::buttonClicked (juce::Button* button)
{
    if (button == &monoButton)
        setMonitorMode (1);
    else if (button == &leftButton)
        setMonitorMode (2);
    else if (button == &rightButton)
        setMonitorMode (3);
    else if (button == &sidesButton)
        setMonitorMode (4);
    else if (button == &matchClickArea || button == &matchAllClickArea)
    {
        const bool all = button == &matchAllClickArea;
        // The button flag: Ctrl+click is no right-click on Linux.
        if (juce::ModifierKeys::currentModifiers.isRightButtonDown())
        {
            if (all)
                showMatchAllMenu();
            else
                showMatchMenu();
            return;
        }
        const int mode = storedMatchMode();
        // Mode 3 first copies the stored reference into the loudness manager as the target.
        if (mode == 3)
            setMatchTarget (matchReference());
        if (all)
            matchAll (mode);
        else
            matchSelected (mode);
    }
}

void MeterController::setMonitorMode (int mode)
{
    const int current = CallbackParameters::toInt (delegate->getValue (meter_strip::stereoModeAddress));
    // Clicking the active mode turns it off: with L on (2), clicking L writes 0 (stereo), while
    // clicking Mono writes 1.
    writeWithoutSource (meter_strip::stereoModeAddress, current == mode ? 0 : mode);
}

//==============================================================================
int MeterController::storedMatchMode()
{
    const int mode = CallbackParameters::toInt (delegate->getValue (addresses::matchMode));
    // Modes 0–2 pass through and any other stored value reads as 3, e.g. 5 or -1 both give 3.
    return mode >= 0 && mode <= 2 ? mode : 3;
}

float MeterController::matchReference()
{
    return (float) model->getParameterManager().getValue (addresses::matchReference);
}

void MeterController::setMatchTarget (float reference)
{
    // The manager clamps to its -24..0 range.
    model->getLoudnessManager().setTarget (reference);
}

bool MeterController::selectedTrackReady()
{
    return model->getSampleManager().isSampleReady (trackIndexFromName (selectedTrackScope));
}

void MeterController::writeWithoutSource (const ParameterAddress& address, double value)
{
    // The nullptr source keeps the write from being marked as coming from any listener.
    delegate->setValue (address, value, nullptr);
}

void MeterController::matchSelected (int mode)
{
    // Without a ready sample neither a match nor the blink starts.
    if (! selectedTrackReady())
        return;
    model->getLoudnessManager().start (mode);
    startTimer (blinkMilliseconds);
    // Storing the mode makes a plain click repeat it and makes the menu tick it.
    writeWithoutSource (addresses::matchMode, mode);
}

void MeterController::matchAll (int mode)
{
    if (! selectedTrackReady())
        return;
    // The model's own reaction starts a match with the stored mode; the start below replaces it.
    writeWithoutSource (meter_strip::matchAllAddress, 1.0);
    model->getLoudnessManager().start (mode);
    startTimer (blinkMilliseconds);
    writeWithoutSource (addresses::matchMode, mode);
}

void MeterController::resetGains()
{
    auto& parameters = model->getParameterManager();
    // A damaged document's selection may name no track.
    const auto scope = trackScopeName (trackIndexFromName (selectedTrackScope));
    // Only the selected track's gain is reset, and only if its scope exists; the A fader is reset
    // in every case.
    if (parameters.hasScope (scope))
        parameters.setValue ({ scope, meter_strip::trackGainIndex }, 0.0, nullptr, changeSourceModel);
    parameters.setValue (addresses::aStreamFader, 0.0, nullptr, changeSourceModel);
}

void MeterController::resetAllGains()
{
    auto& parameters = model->getParameterManager();
    // Unlike resetGains, there is no scope check here.
    for (int track = 0; track < meter_strip::numTracks; ++track)
        parameters.setValue ({ trackScopeName (track), meter_strip::trackGainIndex }, 0.0, nullptr, changeSourceModel);
    parameters.setValue (addresses::aStreamFader, 0.0, nullptr, changeSourceModel);
}

//==============================================================================
juce::PopupMenu MeterController::buildMatchMenu (bool all, int storedMode, float reference) const
{
    const auto& texts = meter_strip::matchItems[all ? 1 : 0];
    juce::PopupMenu menu;
    // Item IDs are mode + 1 (1..4), because a popup menu reports 0 when it is dismissed.
    for (int mode = 0; mode < 4; ++mode)
    {
        juce::String text (texts[mode]);
        if (mode == 3)
            text << juce::String (reference, 1) << " LUFS)";
        // The stored mode gets the tick, so a stored 3 ticks the LUFS item.
        menu.addItem (mode + 1, text, true, mode == storedMode);
    }
    menu.addSeparator();
    menu.addItem (resetGainsItem, texts[4]);
    return menu;
}

void MeterController::handleMatchMenuResult (bool all, int itemId, float reference)
{
    // The reset item is checked before the mode range.
    if (itemId == resetGainsItem)
    {
        if (all)
            resetAllGains();
        else
            resetGains();
        return;
    }
    if (itemId < 1 || itemId > 4)
        return; // dismissed
    const int mode = itemId - 1;
    // The reference used is the one captured when the menu opened, the same figure its LUFS item
    // showed.
    if (mode == 3)
        setMatchTarget (reference);
    if (all)
        matchAll (mode);
    else
        matchSelected (mode);
}

void MeterController::showMatchMenu()
{
    const float reference = matchReference();
    // `reference` is captured by value, so the value applied on choice is the one written into the
    // menu text.
    delegate->getDialogs().showMenu (buildMatchMenu (false, storedMatchMode(), reference), &matchClickArea,
                                     [this, reference] (int itemId) { handleMatchMenuResult (false, itemId, reference); });
}

void MeterController::showMatchAllMenu()
{
    const float reference = matchReference();
    delegate->getDialogs().showMenu (buildMatchMenu (true, storedMatchMode(), reference), &matchAllClickArea,
                                     [this, reference] (int itemId) { handleMatchMenuResult (true, itemId, reference); });
}

//==============================================================================
void MeterController::timerCallback()
{
    using namespace meter_strip;
    // The match-all flag chooses which button blinks and which flag is cleared at the end.
    const bool all = delegate->getValue (matchAllAddress) != 0.0f;
    auto& button = all ? matchAllButton : matchButton;

    if (model->getLoudnessManager().isMeasuring())
    {
        if (! animationsPaused)
            button.setToggleState (! button.getToggleState(), juce::dontSendNotification);
        return;
    }

    // Not measuring (finished, or not started yet 250 ms after the request): the match is over.
    stopTimer();
    button.setToggleState (false, juce::dontSendNotification);
    // Writing 0 ends the match for the model: loudnessMatch for the single match, the match-all
    // address otherwise.
    writeWithoutSource (all ? matchAllAddress : addresses::loudnessMatch, 0.0);
}

} // namespace korvix
