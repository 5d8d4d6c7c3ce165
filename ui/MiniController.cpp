/*
 * Lays out the mini bar on the parent: a name label, a grid background, 16 dot buttons in four
 * columns of four rows, and cue buttons in the column to their right. A dot click selects that
 * track for stream B, or toggles the A/B switch when the dot is already selected. Hovering a dot
 * shows its track's name until the mouse leaves. A parameter binding follows the selected track's
 * selected-cue parameter and is moved to the new track's scope whenever the selection changes.
 * Sample-manager events and the selectedTrack and miniMode parameters refresh the lit dot and the
 * label, and mini mode shows or hides the grid, dots and cue buttons.
 */
#include "ui/MiniController.h"

#include "core/CallbackParameters.h"
#include "core/Korvidan.h"
#include "tracks/AudioFormats.h"
#include "ui/EditorDelegate.h"
#include "ui/services/Fonts.h"
#include "ui/services/Icons.h"
#include "ui/services/ParameterAddresses.h"

namespace korvix
{

namespace
{
// Indices inside a track scope. The cue-active flags are read at miniCueActive + cue, one flag per
// cue.
constexpr int miniTrackTransport = 1, miniTrackSelectedCue = 4, miniCueActive = 5;
const char* const miniLabelTooltip = "Displays the name of the current reference B track.";
} // namespace

MiniController::MiniController (EditorDelegate* delegate_, juce::Component* parent, Korvidan* model_)
    : delegate (delegate_), model (model_), cueBinding (delegate_)
{
    trackNameLabel.setBounds (20, 600, 249, 20);
    trackNameLabel.setFont (Fonts::getItalicOrRegular (false));
    trackNameLabel.setJustificationType (juce::Justification::centred);
    trackNameLabel.setTooltip (miniLabelTooltip);
    parent->addAndMakeVisible (trackNameLabel);

    trackGrid.cellCount = 20;
    trackGrid.setGridSize (4, 5);
    trackGrid.repaint();
    trackGrid.setBounds (20, 624, 247, 82);
    parent->addAndMakeVisible (trackGrid);

    // One parsed icon is used as both icons of every dot.
    const auto dot = juce::parseXML (getIconSvg (Icon::dot));
    for (int i = 0; i < numDots; ++i)
    {
        // Example: dot 6 lands on row 1, column 2, at x 21 + 98 = 119 and y 645. It connects on
        // top and left because both row and column are above 0.
        const int row = i / 4, column = i % 4;
        auto* button = trackButtons.add (new ToggleButton (delegate, {}));
        button->setParameter ({ trackScopeName (i), miniTrackTransport });
        // Added after the dot's own handler, so called before it: the dot then writes its state, now on.
        button->addListener (this);
        button->setSVGIcons (dot.get(), dot.get());
        button->iconBounds = { (49.0f - 9.5f) / 2.0f, (20.0f - 9.5f) / 2.0f, 9.5f, 9.5f };
        button->setColour (juce::ToggleButton::textColourId, juce::Colour (0xFFD18952));
        button->setColour (juce::ToggleButton::tickColourId, juce::Colour (0xFF606571));
        button->drawOutline = false;
        button->drawHighlight = false;
        button->setConnectedEdges (juce::Button::ConnectedOnRight | juce::Button::ConnectedOnBottom
                                   | (row > 0 ? juce::Button::ConnectedOnTop : 0) | (column > 0 ? juce::Button::ConnectedOnLeft : 0));
        button->setBounds (21 + 49 * column, 625 + 20 * row, 49, 20);
        parent->addAndMakeVisible (button);
    }

    // x 217 is 21 + 49 * 4, where a fifth dot column would start, so the cues stack beside the
    // dots. Cue 3 sits at y 685.
    for (int m = 0; m < numCueButtons; ++m)
    {
        auto* button = cueButtons.add (new CueButton (delegate));
        button->setText (juce::String (m + 1));
        button->setConnectedEdges (juce::Button::ConnectedOnLeft);
        button->addListener (this);
        button->setBounds (217, 625 + 20 * m, 49, 20);
        button->drawOutline = false;
        // The fifth stands for the sync point, which has no button of its own.
        if (m < 4)
            parent->addAndMakeVisible (button);
    }

    // Mouse listeners on the dots feed mouseEnter and mouseExit for the hover name; the destructor
    // removes them.
    for (auto* button : trackButtons)
        button->addMouseListener (this, false);

    model->getSampleManager().addListener (0, this);
    delegate->addListener (addresses::selectedTrack, this);
    delegate->addListener (addresses::miniMode, this);

    // The binding starts on track 0's selected-cue parameter; the third branch of parameterChanged
    // matches that same address.
    cueBinding.setListener (this);
    cueBinding.bind ({ trackScopeName (selectedTrack), miniTrackSelectedCue });
}

// Undoes each registration made in the constructor.
MiniController::~MiniController()
{
    model->getSampleManager().removeListener (0, this);
    delegate->removeListener (addresses::selectedTrack, this);
    delegate->removeListener (addresses::miniMode, this);
    cueBinding.unbind();
    for (auto* button : trackButtons)
        button->removeMouseListener (this);
}

// Prefers the track's title and falls back to the file name of its path. An empty or unloaded slot
// gives an empty string, which then clears the label.
juce::String MiniController::displayNameOf (int track) const
{
    const auto info = model->getSampleManager().getSampleInfo (track);
    if (info == nullptr || ! info->isLoaded())
        return {};
    return info->getTitle().isNotEmpty() ? info->getTitle() : getPathFileName (info->getPath());
}

void MiniController::parameterChanged (ParameterAddress address, double value)
{
    if (address == addresses::selectedTrack)
    {
        // Clamping keeps the index valid for trackButtons[selectedTrack] in updateTrackDisplay: 17
        // becomes 15.
        selectedTrack = juce::jlimit (0, numDots - 1, CallbackParameters::toInt (value));
        if (cueBinding.isBound())
            cueBinding.setScope (trackScopeName (selectedTrack));
        updateTrackDisplay();
    }
    else if (address == addresses::miniMode)
    {
        // Any nonzero value counts as on.
        const bool on = value != 0.0;
        trackGrid.setVisible (on);
        for (auto* button : trackButtons)
        {
            button->setTooltip ("Selects the reference track\n for B stream playback");
            button->setVisible (on);
        }
        for (auto* button : cueButtons)
        {
            button->setTooltip ("Selects the cue point for\n the current reference track");
            button->setVisible (on);
        }
        updateTrackDisplay();
    }
    else if (address == ParameterAddress { trackScopeName (selectedTrack), miniTrackSelectedCue })
    {
        // All cues are dimmed first. Then one lights only if its index is 0 to 4 and its active
        // flag is nonzero; for example, cue 2 checks the flag at miniCueActive + 2, and -1 leaves
        // every cue dark.
        for (auto* button : cueButtons)
            button->setActive (false);
        const int cue = CallbackParameters::toInt (value);
        if (juce::isPositiveAndBelow (cue, numCueButtons)
            && delegate->getValue ({ trackScopeName (selectedTrack), miniCueActive + cue }) != 0.0f)
            cueButtons[cue]->setActive (true);
    }
}

// Caching trackName lets mouseExit restore the label after a hover.
void MiniController::updateTrackDisplay()
{
    for (auto* button : trackButtons)
        button->setToggleState (false, juce::dontSendNotification);
    trackButtons[selectedTrack]->setToggleState (true, juce::dontSendNotification);

    trackName = displayNameOf (selectedTrack);
    trackNameLabel.setText (trackName, juce::dontSendNotification);
    trackNameLabel.setTooltip (trackName.isNotEmpty() ? trackName + "\n(displays the name of the current reference B track)"
                                                      : juce::String (miniLabelTooltip));
}

void MiniController::buttonClicked (juce::Button* button)
{
    // Clicks from anything that is not a dot give -1 and are ignored.
    const int index = trackButtons.indexOf (dynamic_cast<ToggleButton*> (button));
    if (index < 0)
        return;

    // A click on the already selected dot only toggles A/B: 0 becomes 1, any other value becomes
    // 0. A new dot selects its track and forces stream B.
    if (index == selectedTrack)
    {
        delegate->setValue (addresses::abSwitch, delegate->getValue (addresses::abSwitch) == 0.0f ? 1.0 : 0.0, nullptr);
    }
    else
    {
        selectTrack (index);
        delegate->setValue (addresses::abSwitch, 1.0, nullptr);
    }
    // Keeps the clicked dot lit even when the click had toggled it off. As the constructor notes,
    // the dot's own handler runs afterwards and writes this on state.
    button->setToggleState (true, juce::dontSendNotification);
}

// Writing through the delegate notifies listeners, this one included, which refreshes the display.
// When the track-reset preference is nonzero, the analysis and the loudness analysers are reset as
// well.
void MiniController::selectTrack (int track)
{
    delegate->setValue (addresses::selectedTrack, track, nullptr);
    if (delegate->getValue (addresses::bTrackReset) != 0.0f)
    {
        model->getAnalyzer().requestAnalysisReset();
        model->getLoudnessManager().resetLoudnessAnalysers();
    }
}

void MiniController::cueButtonClicked (CueButton* button)
{
    // Only an active cue also updates the global selected cue; selectCue runs either way.
    const int cue = cueButtons.indexOf (button);
    if (cue < 0)
        return;
    if (button->isActive())
        delegate->setValue (addresses::selectedCue, cue, nullptr);
    selectCue (cue);
}

void MiniController::selectCue (int cue)
{
    // Without a loaded sample every cue goes dark and nothing is written to the model.
    const auto info = model->getSampleManager().getSampleInfo (selectedTrack);
    if (info == nullptr || ! info->isLoaded())
    {
        for (auto* button : cueButtons)
            button->setActive (false);
        return;
    }

    if (cueBinding.isBound())
        cueBinding.setValue (cue, 1);
    model->setCueAtPlayPosition (selectedTrack, cue);
    // Clicking a lit cue leaves it as the only lit one. Clicking a dark cue lights it without
    // dimming the others.
    if (cueButtons[cue]->isActive())
    {
        for (auto* button : cueButtons)
            if (button != cueButtons[cue])
                button->setActive (false);
    }
    else
    {
        cueButtons[cue]->setActive (true);
    }
}

void MiniController::mouseEnter (const juce::MouseEvent& event)
{
    // Only dots are in trackButtons, so other components leave the label unchanged.
    const int track = trackButtons.indexOf (dynamic_cast<ToggleButton*> (event.eventComponent));
    if (track >= 0)
        trackNameLabel.setText (displayNameOf (track), juce::dontSendNotification);
}

void MiniController::mouseExit (const juce::MouseEvent&)
{
    trackNameLabel.setText (trackName, juce::dontSendNotification);
}

void MiniController::handleEvent (const Event& event)
{
    // Only type-0 change or removal events that really are sample-manager events trigger a
    // refresh. The refresh covers the whole display whichever track changed, since the selected
    // track's name may be affected.
    if (event.type == 0 && (event.value == EventSampleManager::sampleChanged || event.value == EventSampleManager::sampleRemoved)
        && dynamic_cast<const EventSampleManager*> (&event) != nullptr)
        updateTrackDisplay();
}

} // namespace korvix
