#pragma once

#include "core/EventListener.h"
#include "core/ParameterScope.h"
#include "ui/widgets/Label.h"

#include <string>

namespace korvix
{

class EditorDelegate;
class Korvidan;

// Title, artist, length and play position of the selected reference track, above the waveform.
class TrackDataController : public EventListener,
                            public ParameterListener
{
public:
    TrackDataController (EditorDelegate* delegate, juce::Component* parent, Korvidan* model);
    ~TrackDataController() override;

    void parameterChanged (ParameterAddress address, double value) override;
    void handleEvent (const Event& event) override;

    void updateTrackInfo();
    // The position label; run by the editor's 40 ms timer.
    void refresh();

    Label& getTitleLabel() noexcept { return title; }
    Label& getArtistLabel() noexcept { return artist; }
    Label& getPositionLabel() noexcept { return position; }
    Label& getLengthLabel() noexcept { return length; }

private:
    bool hostPlaying = false;
    std::string trackScope;
    EditorDelegate* delegate;
    Korvidan* model;
    int track = 0;
    Label title { "Title" }, artist { "Artist" }, position, length;

    JUCE_DECLARE_NON_COPYABLE (TrackDataController)
};

} // namespace korvix
