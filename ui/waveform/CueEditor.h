#pragma once

#include "core/ParameterBinding.h"
#include "tracks/WaveformInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace korvix
{

// Stand-in for the cue and loop editor over the detail view: it keeps the final interface and
// records what the playback pane asks of it.
class CueEditor : public juce::Component,
                  public ParameterListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void cueDeleteRequested (CueEditor*) {}
        virtual void cueResetRequested (CueEditor*) {}
        virtual void loopMarkerDeleteRequested (CueEditor*) {}
    };

    using LoopRegionCallback = std::function<void (bool cueActive, juce::int64 cueSample, bool loopOn, juce::int64 loopEndSample)>;

    explicit CueEditor (ParameterDelegate* delegate);
    ~CueEditor() override;

    void addListener (Listener* listener);
    void setSyncMode (int mode) noexcept { syncMode = mode; }
    int getSyncMode() const noexcept { return syncMode; }
    void setWaveformInfo (std::shared_ptr<WaveformInfo> info);
    const std::shared_ptr<WaveformInfo>& getWaveformInfo() const noexcept { return waveform; }

    void bindSelectedCue (ParameterAddress address);
    void bindActive (ParameterAddress address);
    void bindFrame (ParameterAddress address);
    void bindLoopFrame (ParameterAddress address);
    void bindLoop (ParameterAddress address);

    void updateMarkers();
    void addLoopRegionCallback (LoopRegionCallback callback);
    void clearLoopRegionCallbacks();
    void notifyLoopRegion();

    void parameterChanged (ParameterAddress address, double value) override;

    // What the pane did, for tests.
    ParameterBinding selectedCueBinding, activeBinding, frameBinding, loopFrameBinding, loopBinding;
    int markerUpdates = 0;
    std::vector<LoopRegionCallback> loopRegionCallbacks;
    juce::ListenerList<Listener> listeners;

private:
    int syncMode = 0;
    std::shared_ptr<WaveformInfo> waveform;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueEditor)
};

} // namespace korvix
