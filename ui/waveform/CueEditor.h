#pragma once

#include "core/ParameterBinding.h"
#include "tracks/WaveformInfo.h"
#include "ui/services/LookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace korvix
{

class EditorDelegate;

// The transparent layer over the detail view that edits the selected cue: its marker on the top
// edge, its loop end on the bottom edge and the loop bar between them. The markers and the bar
// can be dragged, right-clicks offer the cue and loop commands, and cue buttons can be dropped
// on it. What touches none of its elements reaches the view underneath, so seeking and the
// scroll thumb keep working. Every loop-region change is handed to the registered callbacks.
//
// It acts only on a record whose overview is built and that has frames and detail points, and
// only while its cue and loop bindings are bound; otherwise it draws nothing and ignores presses
// and drags, and still passes plain releases on.
class CueEditor : public juce::Component,
                  public juce::DragAndDropTarget,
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

    // A marker's box at a column of the view: to the right of it, or left of it when right-anchored.
    struct Marker
    {
        int width = 20;
        bool rightAnchored = false;
        int column = 0;
        bool visible = true;
        juce::Rectangle<float> box { 0.0f, 0.0f, 20.0f, 14.0f };
        juce::String timeText;

        void setColumn (int c, int viewWidth);
        // The box grown by 5 pixels on every side.
        bool hits (juce::Point<int> p) const;
    };

    enum DragState
    {
        dragNothing = 0,
        dragCue = 1,
        dragLoopEnd = 2,
        dragLoop = 3
    };

    enum MenuItem
    {
        deleteCueItem = 1,
        resetCueItem = 2,
        deleteLoopMarkerItem = 3,
        resetLoopRegionItem = 4
    };

    static constexpr juce::uint32 cueColour = 0xFFD18952;
    static constexpr juce::uint32 panelGrey = Palette::panelGrey;
    static constexpr int loopBarHeight = 10;

    // The delegate's dialogs show the menus.
    explicit CueEditor (EditorDelegate* delegate);
    ~CueEditor() override;

    void addListener (Listener* listener);
    // 1 in SYNC mode: the cue reads "s", its menu offers "Reset" and the loop end has none.
    void setSyncMode (int mode) noexcept { syncMode = mode; }
    int getSyncMode() const noexcept { return syncMode; }
    void setWaveformInfo (std::shared_ptr<WaveformInfo> info);
    const std::shared_ptr<WaveformInfo>& getWaveformInfo() const noexcept { return waveform; }

    void bindSelectedCue (ParameterAddress address);
    void bindActive (ParameterAddress address);
    void bindFrame (ParameterAddress address);
    void bindLoopFrame (ParameterAddress address);
    void bindLoop (ParameterAddress address);

    // Places both markers and the loop bar from the bound values, tells the views and repaints.
    void updateMarkers();
    void updateLoopBar();
    void addLoopRegionCallback (LoopRegionCallback callback);
    void clearLoopRegionCallbacks();
    void notifyLoopRegion();

    // What a chosen menu item does; 0 (dismissed) does nothing.
    void handleMenuResult (int itemId);

    bool isReady() const noexcept;
    const Marker& getCueMarker() const noexcept { return cueMarker; }
    const Marker& getLoopEndMarker() const noexcept { return loopEndMarker; }
    juce::Rectangle<int> getLoopBar() const noexcept { return loopBar; }
    int getDragState() const noexcept { return dragState; }
    const ParameterBinding& getFrameBinding() const noexcept { return frameBinding; }
    const ParameterBinding& getLoopBinding() const noexcept { return loopBinding; }
    const ParameterBinding& getLoopFrameBinding() const noexcept { return loopFrameBinding; }
    const ParameterBinding& getActiveBinding() const noexcept { return activeBinding; }
    const ParameterBinding& getSelectedCueBinding() const noexcept { return selectedCueBinding; }
    int getNumLoopRegionCallbacks() const noexcept { return (int) loopRegionCallbacks.size(); }
    // Where a marker's time text is drawn, in this editor's coordinates.
    juce::Rectangle<float> getTimeBoxArea (const Marker& marker) const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    void parameterChanged (ParameterAddress address, double value) override;

private:
    int columnOf (juce::int64 samplePosition) const;
    juce::int64 sampleAt (int column) const;
    bool isLooping() const;
    bool isCueSet() const;
    void showMenu (int itemId, const juce::String& text);
    void drawTimeBox (juce::Graphics&, const Marker&) const;
    void bindAndListen (ParameterBinding& binding, ParameterAddress address);

    EditorDelegate* delegate;
    int syncMode = 0;
    juce::ListenerList<Listener> listeners;
    std::shared_ptr<WaveformInfo> waveform;
    ParameterBinding selectedCueBinding, activeBinding, frameBinding, loopFrameBinding, loopBinding;
    juce::Point<int> lastMouse;
    int dragState = dragNothing;
    Marker cueMarker, loopEndMarker;
    bool loopChanged = false;
    int dragCueColumn = 0, dragEndColumn = 0;
    juce::Rectangle<int> loopBar;
    std::vector<LoopRegionCallback> loopRegionCallbacks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueEditor)
};

} // namespace korvix
