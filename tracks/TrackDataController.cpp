/*
 * Keeps four labels about the selected reference track in step with the model. The constructor
 * lays them out on the parent and registers for sample-manager events and for the {"Global", 4}
 * parameter; the destructor removes both. A change of that parameter stores the new track and its
 * parameter scope, then reloads the title, artist and length. A sample event for the same track
 * reloads them too. The position label is set apart from these by refresh, which is polled from
 * outside and reads the slot table and the track's parameter values through the stored scope.
 */
#include "tracks/TrackDataController.h"

#include "core/CallbackParameters.h"
#include "core/Korvidan.h"
#include "tracks/AudioFormats.h"
#include "tracks/SampleSlot.h"
#include "ui/EditorDelegate.h"
#include "ui/services/FileLoading.h"
#include "ui/services/Fonts.h"

namespace korvix
{

namespace
{
constexpr int trackDataSelectedTrack = 4; // "Global"
const juce::Colour trackDataDimText { 0xFF777F8D };

// A missing record and one that is not loaded both come back as null, so callers test only once.
std::shared_ptr<SampleInfo> loadedSampleOf (Korvidan& model, int track)
{
    auto info = model.getSampleManager().getSampleInfo (track);
    return info != nullptr && info->isLoaded() ? info : nullptr;
}
} // namespace

// The scope starts as track 0's, matching the default of track, so refresh has values to read
// before any selection arrives; title, artist and length stay empty until the first selection
// notice or sample event.
TrackDataController::TrackDataController (EditorDelegate* delegate_, juce::Component* parent, Korvidan* model_)
    : trackScope (trackScopeName (0)), delegate (delegate_), model (model_)
{
    const struct
    {
        Label& label;
        juce::Rectangle<int> bounds;
        juce::Font font;
        std::optional<juce::Colour> colour;
    } rows[] = {
        { title, { 938, 10, 260, 30 }, Fonts::getRegular30(), std::nullopt },
        { artist, { 938, 38, 260, 25 }, Fonts::getRegular20(), trackDataDimText },
        { position, { 938, 60, 100, 25 }, Fonts::getItalicOrRegular (false), std::nullopt },
        { length, { 1048, 60, 100, 25 }, Fonts::getItalicOrRegular (false), trackDataDimText },
    };
    for (const auto& row : rows)
    {
        row.label.setBounds (row.bounds);
        row.label.setFont (row.font);
        if (row.colour)
            row.label.setColour (juce::Label::textColourId, *row.colour);
        parent->addAndMakeVisible (row.label);
    }

    // The labels reach past the right edge of the panel behind them (x 1190): a long title or
    // artist ends with an ellipsis 6 px inside it, at its full width rather than squeezed.
    for (auto* label : { &title, &artist })
    {
        label->setBorderSize ({ 1, 5, 1, 14 });
        label->setMinimumHorizontalScale (1.0f);
    }

    // The destructor removes these with the same arguments, so the two pairs must stay the same.
    model->getSampleManager().addListener (0, this);
    delegate->addListener ({ "Global", trackDataSelectedTrack }, this);
}

TrackDataController::~TrackDataController()
{
    model->getSampleManager().removeListener (0, this);
    delegate->removeListener ({ "Global", trackDataSelectedTrack }, this);
}

void TrackDataController::parameterChanged (ParameterAddress address, double value)
{
    if (! (address == ParameterAddress { "Global", trackDataSelectedTrack }))
        return;
    // Track and scope change together, since refresh reads the slot table by track and the
    // parameter values by scope.
    track = CallbackParameters::toInt (value);
    trackScope = trackScopeName (track);
    updateTrackInfo();
}

void TrackDataController::handleEvent (const Event& event)
{
    const auto* sampleEvent = dynamic_cast<const EventSampleManager*> (&event);
    // Events of another class, a nonzero type or another track are ignored.
    if (event.type != 0 || sampleEvent == nullptr || sampleEvent->track != track)
        return;
    switch (event.value)
    {
        case EventSampleManager::sampleChanged:
        case EventSampleManager::sampleRemoved:
        case EventSampleManager::loudnessMeasured:
        case EventSampleManager::sampleRateChanged:
            updateTrackInfo();
            break;
        default:
            break;
    }
}

void TrackDataController::updateTrackInfo()
{
    juce::String titleText, artistText, lengthText;
    if (auto info = loadedSampleOf (*model, track))
    {
        artistText = info->getArtist();
        titleText = info->getTitle();
        // The file name stands in only when both tags are empty; an artist alone leaves the title
        // blank.
        if (titleText.isEmpty() && artistText.isEmpty())
            titleText = getPathFileName (info->getPath());
        // A loaded but unavailable sample keeps its title and shows no length.
        if (info->isAvailable())
            lengthText = formatMinutesSeconds (info->getSampleRate(), info->getLength());
    }
    title.setText (titleText, juce::dontSendNotification);
    // The tooltip holds the whole title, which the label may cut off with an ellipsis.
    title.setTooltip (titleText);
    artist.setText (artistText, juce::dontSendNotification);
    length.setText (lengthText, juce::dontSendNotification);
}

void TrackDataController::refresh()
{
    hostPlaying = model->isHostPlaying();
    auto samples = model->getSlotTable().getPosition (track);
    const auto* values = delegate->getValues (trackScope);
    // A SYNC track waits at its sync cue while the host is stopped.
    if (! hostPlaying && CallbackParameters::toInt (readParameterValue (values, CallbackParameters::trackSync)) == syncMode)
        samples = CallbackParameters::toInt64 (readParameterValue (values, CallbackParameters::cue5Frame));

    const auto info = loadedSampleOf (*model, track);
    // Blank without an available sample; otherwise whole seconds, e.g. 4,320,000 samples at 48 kHz
    // give "1m 30s".
    position.setText (info != nullptr && info->isAvailable() ? formatMinutesSeconds (info->getSampleRate(), samples)
                                                             : juce::String(),
                      juce::dontSendNotification);
}

} // namespace korvix
