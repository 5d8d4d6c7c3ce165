/*
 * Drives the playlist: a FileDrop row and a command menu button for each track, laid out four per
 * line over a grid. Sample-manager events refresh a row's name, style and menu items; the
 * selected-track parameter highlights one row. Clicking a row selects its track or toggles A/B on
 * the selected one; dropping files loads them and dropping one row on another swaps the two
 * tracks. The menu's commands are dispatched by item position in comboBoxChanged, and the button
 * is then reset to show nothing.
 */
#include "ui/waveform/PlaylistController.h"

#include "core/Constants.h"
#include "core/Korvidan.h"
#include "core/Platform.h"
#include "tracks/AudioFormats.h"
#include "ui/EditorDelegate.h"
#include "ui/services/DialogService.h"
#include "ui/services/FileLoading.h"
#include "ui/services/ParameterAddresses.h"

#include <optional>

namespace korvix
{

namespace
{
// The accent colour of the menu buttons; parameterChanged darkens it for rows that are not
// selected.
constexpr juce::uint32 playlistAccent = 0xFFD18952;

// A path from a record names a file only when it is absolute; anything else (a damaged document's
// relative path) would be read against the working folder.
juce::File playlistFileOf (const std::shared_ptr<SampleInfo>& sample)
{
    if (sample == nullptr || ! juce::File::isAbsolutePath (sample->getPath()))
        return {};
    return juce::File (sample->getPath());
}
} // namespace

PlaylistTrackMenu::PlaylistTrackMenu (EditorDelegate& d) : ComboBox (&d), editorDelegate (d) {}

// Shows a copy of the combo's root menu through the dialog service; the SafePointer drops the
// answer if the button was destroyed while the menu was open.
void PlaylistTrackMenu::showPopup()
{
    juce::PopupMenu menu (*getRootMenu());
    menu.setLookAndFeel (&getLookAndFeel());
    editorDelegate.getDialogs().showMenu (std::move (menu), this, [safe = SafePointer<PlaylistTrackMenu> (this)] (int itemId) {
        if (safe != nullptr)
            safe->handleMenuResult (itemId);
    });
}

// Id 0 means the menu was dismissed; other ids are selected synchronously, so comboBoxChanged runs
// before this call returns.
void PlaylistTrackMenu::handleMenuResult (int itemId)
{
    hidePopup();
    if (itemId != 0)
        setSelectedId (itemId, juce::sendNotificationSync);
}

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
        row->setBounds (18 + 220 * c, 1 + 23 * r, 218, 21);
        parent->addAndMakeVisible (*row);

        auto& button = menuButtons[(size_t) i];
        button = std::make_unique<PlaylistTrackMenu> (*delegate);
        button->setLookAndFeel (&trackMenuLook);
        button->setColour (juce::ComboBox::buttonColourId, juce::Colour (playlistAccent));
        // comboBoxChanged dispatches by item position, not by id, and separators are not items, so
        // the order here must stay load, reveal, remove, clear, organise.
        button->addItem ("Load Audio File...", loadItem);
        button->addItem ("Show In Explorer...", revealItem);
        button->addSeparator();
        button->addItem ("Remove Audio File", removeItem);
        button->addSeparator();
        button->addItem ("Clear Track Settings", clearItem);
        button->addListener (this);
        button->addSeparator();
        button->addItem ("Organise Tracks", organiseItem);
        button->setBounds (219 + 220 * c, 1 + 23 * r, 12, 21);
        parent->addAndMakeVisible (*button);
    }

    for (int i = 0; i < numTracks; ++i)
    {
        updateRow (i);
        rememberLoadedFolder (i);
    }

    // Registered under the same 0 that handleEvent checks before it casts the event.
    model->getSampleManager().addListener (0, this);
    delegate->addListener (addresses::selectedTrack, this);
}

PlaylistController::~PlaylistController()
{
    // The buttons stop using trackMenuLook before the controller that holds it is destroyed.
    for (auto& button : menuButtons)
        button->setLookAndFeel (nullptr);
    model->getSampleManager().removeListener (0, this);
    delegate->removeListener (addresses::selectedTrack, this);
}

// Linear search; a component that is not one of this controller's rows gives -1.
int PlaylistController::trackOfRow (const juce::Component* component) const noexcept
{
    for (int i = 0; i < numTracks; ++i)
        if (rows[(size_t) i].get() == component)
            return i;
    return -1;
}

int PlaylistController::trackOfMenuButton (const juce::Component* component) const noexcept
{
    for (int i = 0; i < numTracks; ++i)
        if (menuButtons[(size_t) i].get() == component)
            return i;
    return -1;
}

void PlaylistController::updateRow (int track)
{
    if (track < 0 || track >= numTracks)
        return;

    juce::String name;
    bool available = false;
    if (const auto sample = model->getSampleManager().getSampleInfo (track))
    {
        available = sample->isAvailable();
        // A non-empty title is preferred; otherwise the row shows the file name from the path.
        name = sample->getTitle().isNotEmpty() ? sample->getTitle() : getPathFileName (sample->getPath());
    }

    auto& row = *rows[(size_t) track];
    row.setRegularStyle (available);
    row.setText (name);
    row.setTooltip (name.isNotEmpty() ? juce::String() : helpText);

    // An empty row has no file to show or remove.
    const bool holdsFile = model->getSampleManager().getSampleInfo (track) != nullptr;
    menuButtons[(size_t) track]->setItemEnabled (revealItem, holdsFile);
    menuButtons[(size_t) track]->setItemEnabled (removeItem, holdsFile);
}

// Only an available sample with an absolute path updates the folder, so the chooser never starts
// from a relative or missing location.
void PlaylistController::rememberLoadedFolder (int track)
{
    const auto sample = model->getSampleManager().getSampleInfo (track);
    const auto file = playlistFileOf (sample);
    if (sample != nullptr && sample->isAvailable() && file != juce::File())
        lastLoadedFolder = file.getParentDirectory();
}

void PlaylistController::handleEvent (const Event& event)
{
    if (event.type != 0)
        return;
    // The cast relies on type 0 being sample-manager events; removal refreshes the row, and a
    // change also remembers the folder.
    const auto& change = static_cast<const EventSampleManager&> (event);
    if (change.value == EventSampleManager::sampleChanged || change.value == EventSampleManager::sampleRemoved)
        updateRow (change.track);
    if (change.value == EventSampleManager::sampleChanged)
        rememberLoadedFolder (change.track);
}

void PlaylistController::parameterChanged (ParameterAddress address, double value)
{
    if (address != addresses::selectedTrack)
        return;
    // An out-of-range value highlights no row and gives every button the darkened colour.
    const int selected = CallbackParameters::toInt (value);
    const auto idle = juce::Colour (playlistAccent).darker (0.4f);
    for (int i = 0; i < numTracks; ++i)
    {
        rows[(size_t) i]->setHighlighted (i == selected);
        menuButtons[(size_t) i]->setColour (juce::ComboBox::buttonColourId, i == selected ? juce::Colours::black : idle);
    }
}

void PlaylistController::filesDropped (FileDrop& row, juce::StringArray files)
{
    const int track = trackOfRow (&row);
    if (track < 0)
        return;
    loadFilesIntoTracks (delegate->getDialogs(), *model, track, std::move (files));
    // The row still shows the drop prompt: a load that fails, or waits for the user's answer,
    // sends no event that would replace it.
    updateRow (track);
}

void PlaylistController::rowClicked (FileDrop& row, bool shift)
{
    const int track = trackOfRow (&row);
    if (track < 0)
        return;

    // Clicking the row that is already selected only toggles the A/B switch.
    if (CallbackParameters::toInt (delegate->getValue (addresses::selectedTrack)) == track)
    {
        delegate->setValue (addresses::abSwitch, delegate->getValue (addresses::abSwitch) == 0.0f ? 1.0 : 0.0, nullptr);
        return;
    }

    {
        // The model switches to B on every new selection; a shift-click keeps the stream.
        std::optional<Korvidan::StreamKeepingSelection> keepStream;
        if (shift)
            keepStream.emplace (*model, track);
        delegate->setValue (addresses::selectedTrack, track, nullptr);
    }

    // When the B-track reset preference is on, a new selection also restarts the analyser and
    // loudness measurements.
    if (delegate->getValue (addresses::bTrackReset) != 0.0f)
    {
        model->getAnalyzer().requestAnalysisReset();
        model->getLoudnessManager().resetLoudnessAnalysers();
    }

    if (! shift)
        delegate->setValue (addresses::abSwitch, 1.0, nullptr);
}

void PlaylistController::rowDropped (FileDrop& target, juce::Component* source)
{
    // Both components must be rows of this controller; anything else dropped is ignored.
    const int from = trackOfRow (source), to = trackOfRow (&target);
    if (from < 0 || to < 0)
        return;

    // Cues, loops, gain and sync mode travel with the file.
    if (model->getSampleManager().swapSamples (from, to))
        model->getParameterManager().swapScopes (trackScopeName (from), trackScopeName (to));
}

void PlaylistController::comboBoxChanged (juce::ComboBox* box)
{
    const int track = trackOfMenuButton (box);
    if (track < 0)
        return;

    auto& samples = model->getSampleManager();
    auto& parameters = model->getParameterManager();

    // Item positions 0 to 4 follow the order of the addItem calls in the constructor; removing a
    // file also restores that track's parameter defaults.
    switch (box->getSelectedItemIndex())
    {
        case 0: loadTrackWithChooser (track); break;
        case 1: revealTrackFile (track); break;
        case 2:
            samples.removeSample (track);
            parameters.restoreDefaults (trackScopeName (track));
            break;
        case 3: parameters.restoreDefaults (trackScopeName (track)); break;
        case 4: organiseTracks(); break;
        default: break;
    }

    // The same command can be chosen again, and the button never shows an item.
    box->setSelectedId (0, juce::dontSendNotification);
}

void PlaylistController::loadTrackWithChooser (int track)
{
    // The start is the track's own file when its path is absolute, otherwise the last loaded
    // folder if it still exists, otherwise the user's music folder.
    auto start = playlistFileOf (model->getSampleManager().getSampleInfo (track));
    if (start == juce::File())
        start = lastLoadedFolder.isDirectory() ? lastLoadedFolder : juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    delegate->getDialogs().chooseFilesToOpen ("Load Audio File", start, ReferenceFileTypes(),
                                              [this, track] (juce::Array<juce::File> files) {
                                                  // A cancelled chooser gives an empty list and loads
                                                  // nothing.
                                                  if (files.isEmpty())
                                                      return;
                                                  juce::StringArray paths;
                                                  for (const auto& f : files)
                                                      paths.add (f.getFullPathName());
                                                  loadFilesIntoTracks (delegate->getDialogs(), *model, track, paths);
                                              });
}

void PlaylistController::revealTrackFile (int track)
{
    // Only an existing file: a missing one or a folder shows nothing.
    const auto file = playlistFileOf (model->getSampleManager().getSampleInfo (track));
    if (file.existsAsFile())
        platform::revealInFileManager (file);
}

// Fills gaps from the front: each empty track up to the last loaded one takes the next loaded
// track after it, and the settings follow the file. With tracks 0, 2 and 5 loaded, last is 5 and
// the first gap, track 1, takes track 2.
void PlaylistController::organiseTracks()
{
    auto& samples = model->getSampleManager();
    const auto loaded = [&samples] (int track) { return samples.getSampleInfo (track) != nullptr; };

    // With nothing loaded, last stays 0 and only track 0 is examined.
    int last = 0;
    for (int i = 0; i < numTracks; ++i)
        if (loaded (i))
            last = i;

    for (int i = 0; i <= last; ++i)
    {
        if (loaded (i))
            continue;
        for (int j = i + 1; j < numTracks; ++j)
        {
            if (! loaded (j))
                continue;
            // A track that cannot move keeps its settings.
            if (samples.moveSample (j, i))
                model->getParameterManager().copyScope (trackScopeName (j), trackScopeName (i));
            // Only the first loaded track after a gap is tried; if it cannot move, the gap stays
            // empty.
            break;
        }
    }
}

} // namespace korvix
