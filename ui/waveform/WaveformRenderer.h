#pragma once

#include "tracks/WaveformInfo.h"
#include "ui/services/LookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace korvix
{

// One waveform view of the selected track, one column per pixel: the whole-track overview with
// the zoom window, or the zoomed detail view with a scroll thumb on its bottom edge. Zoom and
// window start live in the shared record, so either view moves both. Also draws the play line
// and the loop shading, takes dropped audio files and reports clicks, view changes and drops;
// it writes no parameter itself.
//
// A record without frames or without detail points counts as no waveform. The view acts on the
// record (drawing, mouse, positions) only once its overview is ready; while it is computed only
// the "Calculating waveform..." box shows.
class WaveformRenderer : public juce::Component,
                         public juce::FileDragAndDropTarget,
                         public juce::SettableTooltipClient
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void waveformFilesDropped (WaveformRenderer*, juce::StringArray files) { juce::ignoreUnused (files); }
        virtual void waveformPositionClicked (WaveformRenderer*, juce::int64 samplePosition) { juce::ignoreUnused (samplePosition); }
        virtual void waveformViewChanged (WaveformRenderer*) {}
    };

    static constexpr juce::uint32 waveColour = 0xFFD18952;
    static constexpr juce::uint32 playLineColour = Palette::text;
    static constexpr int thumbHeight = 10;

    WaveformRenderer();
    ~WaveformRenderer() override;

    void addListener (Listener* listener);

    void setOverviewMode();
    bool isOverview() const noexcept { return overview; }

    // An empty pointer is allowed: the view then shows nothing.
    void setWaveformInfo (std::shared_ptr<WaveformInfo> info);
    const std::shared_ptr<WaveformInfo>& getWaveformInfo() const noexcept { return waveform; }

    void setPlayPosition (juce::int64 samplePosition);
    int getPlayColumn() const noexcept { return playColumn; }

    void setLoopRegion (bool startActive, juce::int64 startSample, bool endActive, juce::int64 endSample);

    void pauseRendering();
    void resumeRendering();
    void renderWaveform();

    // Column of a sample in this view (may lie outside the view); -1 without a waveform.
    int sampleToColumn (juce::int64 samplePosition) const;
    // The sample a click on the column seeks to; 0 without a waveform.
    juce::int64 columnToSample (int column) const;
    // Column of a loop edge at that sample.
    juce::int64 loopColumn (juce::int64 samplePosition) const;

    // The same maths on a record, for the layers drawn over the views. The record must have frames
    // and detail points (hasViewData).
    static bool hasViewData (const WaveformInfo* info) noexcept;
    // True once the record's overview is built as well.
    static bool isViewDataReady (const WaveformInfo* info) noexcept;
    static int columnOfSample (const WaveformInfo& info, bool overviewView, juce::int64 samplePosition);
    static juce::int64 sampleOfColumn (const WaveformInfo& info, bool overviewView, int column, int viewWidth);

    // Where paint last put the zoom window (overview) or the scroll thumb (detail view).
    juce::Rectangle<int> getZoomWindow() const noexcept { return zoomWindow; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    bool hasWaveform() const noexcept;
    bool isReady() const noexcept;
    bool isComputing() const noexcept;
    void notifyViewChanged();
    void drawMessageBox (juce::Graphics&, const juce::String& text) const;

    juce::ListenerList<Listener> listeners;
    bool overview = false;
    std::shared_ptr<WaveformInfo> waveform;
    int playColumn = -1;
    juce::Image image;
    juce::Rectangle<int> zoomWindow;
    juce::Point<int> lastMouse;
    bool fileHover = false;
    bool grabbing = false;
    bool dragged = false;
    bool renderingPaused = false;
    bool loopStartActive = false;
    juce::int64 loopStartColumn = 0;
    bool loopEndActive = false;
    juce::int64 loopEndColumn = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformRenderer)
};

} // namespace korvix
