#pragma once

#include "core/EventListener.h"
#include "core/ParameterScope.h"
#include "ui/Controller.h"
#include "ui/FileDrop.h"
#include "ui/PlaylistGrid.h"

#include <array>
#include <memory>

namespace korvix
{

// The playlist: sixteen track rows in a 4 x 4 grid. A row shows its track's file, takes dropped
// files, swaps tracks when dragged onto another row and selects its track when clicked; the
// selected track's row is highlighted.
class PlaylistController : public Controller,
                           public EventListener,
                           public ParameterListener,
                           public FileDrop::Listener
{
public:
    static constexpr int numTracks = 16;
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

    PlaylistGrid& getGrid() noexcept { return grid; }
    FileDrop& getRow (int track) { return *rows[(size_t) track]; }

private:
    // -1 when the component is none of the rows.
    int trackOfRow (const juce::Component* component) const noexcept;

    PlaylistGrid grid;
    std::array<std::unique_ptr<FileDrop>, numTracks> rows;

    JUCE_DECLARE_NON_COPYABLE (PlaylistController)
};

} // namespace korvix
