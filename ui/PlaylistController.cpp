/*
 * Lays out file-drop rows, four per line, over a grid background, one row per track, each showing
 * the track's title or file name. Sample-manager events refresh single rows, and the
 * selected-track parameter decides which row is highlighted. A click selects a track or toggles
 * A/B, dropped files load into tracks, and dragging one row onto another swaps the two tracks.
 */
#include "ui/PlaylistController.h"

#include "core/Constants.h"
#include "core/Korvidan.h"
#include "tracks/AudioFormats.h"
#include "ui/EditorDelegate.h"
#include "ui/FileLoading.h"

#include <optional>

namespace korvix
{

namespace
{
const ParameterAddress playlistSelectedTrack { globalSection, 4 };
const ParameterAddress playlistABSwitch { globalSection, 0 };
const ParameterAddress playlistBTrackReset { preferencesSection, 4 };
} // namespace

PlaylistController::PlaylistController (EditorDelegate* d, juce::Component* p, Korvidan* m)
    : Controller (d, p, m)
{
    grid.setGridSize (4, 4);
    grid.setBounds (17, 0, 880, 92);
    grid.fillBackground = true;
    parent->addAndMakeVisible (grid);

    for (int i = 0; i < numTracks; ++i)
    {
        auto& row = rows[(size_t) i];
        row = std::make_unique<FileDrop>();
        row->setText ("Track#" + juce::String (i + 1));
        row->addListener (this);
        row->setTooltip (helpText);
        const int r = i / 4, c = i % 4;
        // Example: track 5 gives r 1, c 1, so x 238 and y 24. Rows 218 wide on a 220 pitch leave a
        // 2-pixel gap.
        row->setBounds (18 + 220 * c, 1 + 23 * r, 218, 21);
        parent->addAndMakeVisible (*row);
    }

    // Rows are filled before the listeners are registered, so samples already present show
    // straight away.
    for (int i = 0; i < numTracks; ++i)
        updateRow (i);

    model->getSampleManager().addListener (0, this);
    delegate->addListener (playlistSelectedTrack, this);
}

PlaylistController::~PlaylistController()
{
    model->getSampleManager().removeListener (0, this);
    delegate->removeListener (playlistSelectedTrack, this);
}

// Linear search; any component that is not a row, such as a drag source from elsewhere, gives -1.
int PlaylistController::trackOfRow (const juce::Component* component) const noexcept
{
    for (int i = 0; i < numTracks; ++i)
        if (rows[(size_t) i].get() == component)
            return i;
    return -1;
}

// An empty slot gets an empty name, the non-regular style and the help tooltip; a named row gets
// no tooltip.
void PlaylistController::updateRow (int track)
{
    if (track < 0 || track >= numTracks)
        return;

    juce::String name;
    bool available = false;
    if (const auto sample = model->getSampleManager().getSampleInfo (track))
    {
        available = sample->isAvailable();
        name = sample->getTitle().isNotEmpty() ? sample->getTitle() : getPathFileName (sample->getPath());
    }

    auto& row = *rows[(size_t) track];
    row.setRegularStyle (available);
    row.setText (name);
    row.setTooltip (name.isNotEmpty() ? juce::String() : helpText);
}

void PlaylistController::handleEvent (const Event& event)
{
    if (event.type != 0)
        return;
    // Type-0 events are read as sample-manager changes, and only the named track's row is redrawn.
    const auto& change = static_cast<const EventSampleManager&> (event);
    if (change.value == EventSampleManager::sampleChanged || change.value == EventSampleManager::sampleRemoved)
        updateRow (change.track);
}

void PlaylistController::parameterChanged (ParameterAddress address, double value)
{
    if (address != playlistSelectedTrack)
        return;
    // The value is truncated, so 2.0 highlights row 2; a value outside the rows highlights none.
    const int selected = (int) value;
    for (int i = 0; i < numTracks; ++i)
        rows[(size_t) i]->setHighlighted (i == selected);
}

void PlaylistController::filesDropped (FileDrop& row, juce::StringArray files)
{
    const int track = trackOfRow (&row);
    if (track >= 0)
        loadFilesIntoTracks (delegate->getDialogs(), *model, track, std::move (files));
}

void PlaylistController::rowClicked (FileDrop& row, bool shift)
{
    const int track = trackOfRow (&row);
    if (track < 0)
        return;

    // Clicking the selected row only toggles A/B: no analysis reset and no forced switch to B.
    if ((int) delegate->getValue (playlistSelectedTrack) == track)
    {
        delegate->setValue (playlistABSwitch, delegate->getValue (playlistABSwitch) == 0.0f ? 1.0 : 0.0, nullptr);
        return;
    }

    {
        // The model switches to B on every new selection; a shift-click keeps the stream.
        std::optional<Korvidan::StreamKeepingSelection> keepStream;
        // The guard lives in its own block, so it covers only the selected-track write and is
        // destroyed before the reset and the A/B write.
        if (shift)
            keepStream.emplace (*model, track);
        delegate->setValue (playlistSelectedTrack, track, nullptr);
    }

    if (delegate->getValue (playlistBTrackReset) != 0.0f)
    {
        model->getAnalyzer().requestAnalysisReset();
        model->getLoudnessManager().resetLoudnessAnalysers();
    }

    // Without shift, stream B is forced on; with shift, the current stream stays.
    if (! shift)
        delegate->setValue (playlistABSwitch, 1.0, nullptr);
}

void PlaylistController::rowDropped (FileDrop& target, juce::Component* source)
{
    // Both ends must be rows; a drag from any other component is ignored.
    const int from = trackOfRow (source), to = trackOfRow (&target);
    if (from < 0 || to < 0)
        return;

    // Cues, loops, gain and sync mode travel with the file.
    if (model->getSampleManager().swapSamples (from, to))
        model->getParameterManager().swapScopes (trackScopeName (from), trackScopeName (to));
}

} // namespace korvix
