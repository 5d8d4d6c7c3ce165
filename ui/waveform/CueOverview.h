#pragma once

#include "core/ParameterBinding.h"
#include "tracks/WaveformInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace korvix
{

// The transparent strip over the overview that marks the user's cues 1 to 4 with numbered discs
// on stems. A release that began on a set cue's disc reports that cue (the fifth, unmarked, is
// hit too while set); presses, drags and every other release reach the overview underneath, so
// its zoom window and click-to-seek keep working. Cue buttons can be dropped on it.
//
// It acts only on a record whose overview is built and that has frames and detail points, and
// only while all ten bindings are bound; otherwise it draws nothing, ignores releases and drops,
// and still passes presses and drags on.
class CueOverview : public juce::Component,
                    public juce::DragAndDropTarget,
                    public ParameterListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void cueOverviewClicked (CueOverview*, int cue) { juce::ignoreUnused (cue); }
    };

    static constexpr int numCues = 5;
    static constexpr int itemSize = 16;

    explicit CueOverview (ParameterDelegate* delegate);
    ~CueOverview() override;

    void addListener (Listener* listener);
    void bindCueFrame (int cue, ParameterAddress address);
    void bindCueActive (int cue, ParameterAddress address);
    // Moves every bound binding to the same parameter of another scope.
    void setTrackScope (const std::string& scopeName);
    void setWaveformInfo (std::shared_ptr<WaveformInfo> info);
    const std::shared_ptr<WaveformInfo>& getWaveformInfo() const noexcept { return waveform; }

    bool isReady() const noexcept;
    // The overview column of the cue's position (needs a ready strip).
    int getCueColumn (int cue) const;
    const ParameterBinding& getFrameBinding (int cue) const { return *frameBindings[cue]; }
    const ParameterBinding& getActiveBinding (int cue) const { return *activeBindings[cue]; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    void parameterChanged (ParameterAddress address, double value) override;

private:
    bool isCueSet (int cue) const;

    juce::ListenerList<Listener> listeners;
    std::shared_ptr<WaveformInfo> waveform;
    juce::OwnedArray<ParameterBinding> frameBindings, activeBindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueOverview)
};

} // namespace korvix
