#pragma once

#include "core/EventListener.h"
#include "core/ParameterScope.h"
#include "tracks/FileDrop.h"
#include "ui/Controller.h"
#include "ui/services/LookAndFeels.h"
#include "ui/waveform/PlaylistGrid.h"
#include "ui/widgets/ComboBox.h"

#include <array>
#include <memory>

namespace korvix
{

// A track's menu button: its popup goes through the editor's dialog service, and the chosen
// item is selected as a choice from the box's own popup would be.
class PlaylistTrackMenu : public ComboBox
{
public:
    PlaylistTrackMenu (EditorDelegate& delegate);

    void showPopup() override;
    // The menu's answer: 0 when it was dismissed.
    void handleMenuResult (int itemId);

private:
    EditorDelegate& editorDelegate;
};

// The playlist: sixteen track rows in a 4 x 4 grid, each with a menu button. A row shows its
// track's file, takes dropped files, swaps tracks when dragged onto another row and selects its
// track when clicked; the selected track's row is highlighted. The menus load, reveal, remove,
// reset and pack tracks.
class PlaylistController : public Controller,
                           public EventListener,
                           public ParameterListener,
                           public FileDrop::Listener,
                           public juce::ComboBox::Listener
{
public:
    static constexpr int numTracks = 16;
    enum MenuItem
    {
        loadItem = 1,
        revealItem = 2,
        removeItem = 3,
        clearItem = 4,
        organiseItem = 5
    };
    static inline const juce::String helpText =
        "Drag and drop an audio file to load a track. Alternatively, click the menu icon to load a track from the "
        "browser. Other options include remove track and restore (resets all Cue, Loop and Volume parameters). To "
        "select a track without starting playback, use Shift-click.";

    PlaylistController (EditorDelegate* delegate, juce::Component* parent, Korvidan* model);
    ~PlaylistController() override;

    // Shows the track's name (its title tag, else its file name) and style.
    void updateRow (int track);

    void handleEvent (const Event& event) override;
    void parameterChanged (ParameterAddress address, double value) override;

    void filesDropped (FileDrop& row, juce::StringArray files) override;
    void rowClicked (FileDrop& row, bool shift) override;
    void rowDropped (FileDrop& target, juce::Component* source) override;

    // A command chosen in a track's menu; the box shows no selection afterwards.
    void comboBoxChanged (juce::ComboBox* box) override;

    PlaylistGrid& getGrid() noexcept { return grid; }
    FileDrop& getRow (int track) { return *rows[(size_t) track]; }
    PlaylistTrackMenu& getMenuButton (int track) { return *menuButtons[(size_t) track]; }

private:
    // -1 when the component is none of the rows (or of the buttons).
    int trackOfRow (const juce::Component* component) const noexcept;
    int trackOfMenuButton (const juce::Component* component) const noexcept;

    void loadTrackWithChooser (int track);
    void rememberLoadedFolder (int track);
    void revealTrackFile (int track);
    void organiseTracks();

    PlaylistGrid grid;
    std::array<std::unique_ptr<FileDrop>, numTracks> rows;
    Korvidan_TrackMenuLookAndFeel trackMenuLook;
    std::array<std::unique_ptr<PlaylistTrackMenu>, numTracks> menuButtons;
    // Where the chooser of an empty track starts: the folder of the last file loaded.
    juce::File lastLoadedFolder;

    JUCE_DECLARE_NON_COPYABLE (PlaylistController)
};

} // namespace korvix
