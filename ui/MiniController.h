#pragma once

#include "core/EventListener.h"
#include "core/ParameterBinding.h"
#include "ui/waveform/CueButton.h"
#include "ui/waveform/PlaylistGrid.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/ToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

class EditorDelegate;
class Korvidan;

// The mini bar of the left column: the name of stream B's track and, in mini mode, a dot per
// track (a click selects it for stream B, or on the selected track switches between A and B)
// and the cue buttons "1" to "4" of the selected track.
class MiniController : public EventListener,
                       public ParameterListener,
                       public juce::Button::Listener,
                       public juce::MouseListener,
                       public CueButton::Listener
{
public:
    MiniController (EditorDelegate* delegate, juce::Component* parent, Korvidan* model);
    ~MiniController() override;

    void parameterChanged (ParameterAddress address, double value) override;
    void buttonClicked (juce::Button* button) override;
    void cueButtonClicked (CueButton* button) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void handleEvent (const Event& event) override;

    // Lights the selected track's dot alone and shows its name; writes nothing.
    void updateTrackDisplay();
    void selectTrack (int track);
    void selectCue (int cue);

    static constexpr int numDots = 16, numCueButtons = 5;

    Label& getTrackNameLabel() noexcept { return trackNameLabel; }
    PlaylistGrid& getTrackGrid() noexcept { return trackGrid; }
    ToggleButton& getDot (int track) { return *trackButtons[track]; }
    CueButton& getCueButton (int cue) { return *cueButtons[cue]; }

private:
    juce::String displayNameOf (int track) const;

    EditorDelegate* delegate;
    Korvidan* model;
    int selectedTrack = 0;
    Label trackNameLabel;
    juce::String trackName;
    PlaylistGrid trackGrid;
    juce::OwnedArray<ToggleButton> trackButtons;
    juce::OwnedArray<CueButton> cueButtons;
    ParameterBinding cueBinding;

    JUCE_DECLARE_NON_COPYABLE (MiniController)
};

} // namespace korvix
