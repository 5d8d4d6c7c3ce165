#pragma once

#include "core/Audio.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

namespace korvix
{

class SampleInfo;

/** A reference file's waveform: a detail array of 912 peak magnitudes per second of audio,
    and 912 columns of mean and peak magnitude for the whole-track overview and for the
    zoomed view.

    A disk worker builds it while `state` is not ready (2) and then publishes state 2 (release);
    readers use the arrays only after seeing state 2 (acquire). Zoom and view changes come from
    the message thread and act only in state 2. */
class WaveformInfo
{
public:
    static constexpr int numColumns = 912;

    enum State
    {
        stateNew = 0,
        stateComputing = 1,
        stateReady = 2
    };

    explicit WaveformInfo (const SampleInfo& sample);

    /** Builds everything from the whole file in `source` and sets the ready state. */
    void build (const Audio& source);

    /** The same result, for a file fed in consecutive chunks (so no whole-file buffer is needed):
        `beginBuild`, then `addFrames` for the file's frames in order, then `finishBuild`. */
    void beginBuild();
    void addFrames (const Audio& chunk, int64_t fileStart, int64_t count);
    void finishBuild();

    void setViewStart (float start);
    void setZoom (float zoom, int anchorColumn);
    void updateView();

    int getState() const noexcept { return state.load (std::memory_order_acquire); }
    void setState (int newState) noexcept { state.store (newState, std::memory_order_release); }

    int getChannels() const noexcept { return channels; }
    int64_t getLength() const noexcept { return length; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getSeconds() const noexcept { return seconds; }
    int getColumns() const noexcept { return numColumns; }
    int getDetailCount() const noexcept { return detailCount; }
    float getZoom() const noexcept { return zoom; }
    float getViewStart() const noexcept { return viewStart; }

    /** Detail points per view column: the whole track at zoom 0, one point at zoom 1. */
    float getPointsPerColumn() const noexcept;
    float getMagnification() const noexcept;
    float getLargestViewStart() const noexcept;

    /** Arrays of channel 0 or 1; null for a channel the file does not have. */
    const float* getDetail (int channel) const noexcept;
    const float* getOverviewMean (int channel) const noexcept;
    const float* getOverviewPeak (int channel) const noexcept;
    const float* getViewMean (int channel) const noexcept;
    const float* getViewPeak (int channel) const noexcept;

private:
    static const float* channelData (const std::vector<std::vector<float>>& arrays, int channel) noexcept;
    void computeColumns (std::vector<std::vector<float>>& means, std::vector<std::vector<float>>& peaks,
                         float pointsPerColumn, int count, int first);
    void computeOverview();
    void computeView();

    std::atomic<int> state { stateNew };
    int channels = 0;
    int64_t length = 0;
    double sampleRate = 0.0;
    int detailCount = 0;
    double seconds = 0.0;
    float zoom = 0.0f;
    float viewStart = 0.0f;

    std::vector<std::vector<float>> detail;
    std::vector<std::vector<float>> overviewMean, overviewPeak, viewMean, viewPeak;

    // Progress of a chunked build: the next detail point and where its window starts.
    int buildPoint = 0;
};

} // namespace korvix
