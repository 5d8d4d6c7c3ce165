/*
 * Declares the cue strip over the overview with its bodies inline: five cues, each with a frame
 * binding and an active binding held in owning arrays, all reporting to this component, which
 * repaints on any change. The constructor turns off mouse clicks for the component and its
 * children, so presses reach whatever lies beneath. Binding calls take a cue index from 0 to 4,
 * and one track scope is set on all of them. The listener list and both binding arrays are public.
 */
#pragma once

#include "core/ParameterBinding.h"
#include "tracks/WaveformInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace korvix
{

// Stand-in for the cue strip over the overview: the final interface, recording its bindings.
class CueOverview : public juce::Component,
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

    explicit CueOverview (ParameterDelegate* delegate)
    {
        for (int i = 0; i < numCues; ++i)
            frameBindings.add (new ParameterBinding (delegate));
        for (int i = 0; i < numCues; ++i)
            activeBindings.add (new ParameterBinding (delegate));
        for (auto* binding : frameBindings)
            binding->setListener (this);
        for (auto* binding : activeBindings)
            binding->setListener (this);
        setInterceptsMouseClicks (false, false);
    }

    void addListener (Listener* listener)
    {
        if (listener != nullptr)
            listeners.add (listener);
    }

    // The cue index is used unchecked and must be 0..4.
    void bindCueFrame (int cue, ParameterAddress address) { frameBindings[cue]->bind (address); }
    void bindCueActive (int cue, ParameterAddress address) { activeBindings[cue]->bind (address); }
    void setTrackScope (const std::string& scopeName)
    {
        for (auto* binding : frameBindings)
            binding->setScope (scopeName);
        for (auto* binding : activeBindings)
            binding->setScope (scopeName);
    }

    void setWaveformInfo (std::shared_ptr<WaveformInfo> info)
    {
        waveform = std::move (info);
        repaint();
    }
    const std::shared_ptr<WaveformInfo>& getWaveformInfo() const noexcept { return waveform; }

    void parameterChanged (ParameterAddress, double) override { repaint(); }

    juce::ListenerList<Listener> listeners;
    juce::OwnedArray<ParameterBinding> frameBindings, activeBindings;

private:
    std::shared_ptr<WaveformInfo> waveform;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueOverview)
};

} // namespace korvix
