/*
 * Reduces a sample's audio to per-channel peak magnitudes, and then to column arrays for drawing.
 * The constructor fixes the channel count, length, seconds and number of detail points, and zeroes
 * the column arrays. A build fills the detail array window by window. It then derives the overview
 * columns and the view columns from zoom and view start, and publishes the ready state last. Zoom
 * and view-start changes recompute only the view columns, and only once the state is ready.
 */
#include "tracks/WaveformInfo.h"

#include "tracks/SampleInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvix
{

// Any layout other than stereo is read as one channel, or as none for a count below 1: six
// channels give min(6, 1) = 1.
WaveformInfo::WaveformInfo (const SampleInfo& sample)
    : channels (sample.getChannels() == 2 ? 2 : std::min (sample.getChannels(), 1)),
      length (std::max<int64_t> (0, sample.getLength())),
      sampleRate (sample.getSampleRate())
{
    // Known from the start, so that views can size themselves while the overview is computed.
    seconds = sampleRate > 0.0 ? (double) length / sampleRate : 0.0;
    const double points = 912.0 * seconds;
    // There are 912 points per second: 441000 frames at 44100 Hz are 10 s and 9120 points. The cap
    // keeps the conversion to int in range.
    detailCount = points >= (double) std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : (int) points;

    for (auto* arrays : { &overviewMean, &overviewPeak, &viewMean, &viewPeak })
        arrays->assign ((size_t) channels, std::vector<float> (numColumns, 0.0f));
}

void WaveformInfo::build (const Audio& source)
{
    beginBuild();
    addFrames (source, 0, length);
    finishBuild();
}

void WaveformInfo::beginBuild()
{
    // The detail array exists only from here on; before this, getDetail gives null.
    detail.assign ((size_t) channels, std::vector<float> ((size_t) detailCount, 0.0f));
    buildPoint = 0;
}

void WaveformInfo::addFrames (const Audio& chunk, int64_t fileStart, int64_t count)
{
    if (detailCount <= 0 || count <= 0)
        return;

    // Point i's window starts at floor(i * step) and is floor(step) frames long. With 9120 points
    // over 441000 frames, step is about 48.36 and point 1 covers frames 48 to 95.
    const double step = (double) length / detailCount;
    const auto framesPerPoint = (int64_t) step;
    const auto chunkEnd = fileStart + count;

    for (; buildPoint < detailCount; ++buildPoint)
    {
        const auto start = (int64_t) (buildPoint * step);
        if (start >= length)
            continue; // stays 0

        // This point lies past the chunk, so buildPoint stays put for the next call.
        if (start >= chunkEnd)
            return;

        const auto end = start + framesPerPoint;
        const auto from = std::max (start, fileStart);
        const auto to = std::min (end, chunkEnd);

        for (int c = 0; c < channels; ++c)
        {
            const float* samples = chunk.getSamplePointer (c, 0);
            // Starting from the stored value lets a window split across two chunks keep the larger
            // peak of both parts.
            float peak = detail[(size_t) c][(size_t) buildPoint];

            for (auto f = from; f < to; ++f)
                peak = std::max (peak, std::abs (samples[f - fileStart]));

            detail[(size_t) c][(size_t) buildPoint] = peak;
        }

        if (end > chunkEnd)
            return; // the window goes on in the next chunk
    }
}

void WaveformInfo::finishBuild()
{
    computeOverview();
    computeView();
    setState (stateReady);
}

void WaveformInfo::computeColumns (std::vector<std::vector<float>>& means, std::vector<std::vector<float>>& peaks,
                                   float pointsPerColumn, int count, int first)
{
    for (int c = 0; c < channels; ++c)
    {
        const auto& points = detail[(size_t) c];

        for (int j = 0; j < numColumns; ++j)
        {
            // Column j starts at point first + j * pointsPerColumn and reads count points,
            // stopping at the end of the array.
            const auto start = (int64_t) ((float) j * pointsPerColumn + (float) first);
            float sum = 0.0f, largest = 0.0f;

            for (int i = 0; i < count; ++i)
            {
                const auto p = start + i;
                if (p < 0 || p >= detailCount)
                    break;
                sum += points[(size_t) p];
                largest = std::max (largest, points[(size_t) p]);
            }

            // Means divide by the points a column stands for, not by the whole points summed.
            means[(size_t) c][(size_t) j] = count > 0 ? sum / pointsPerColumn : 0.0f;
            peaks[(size_t) c][(size_t) j] = largest;
        }
    }
}

void WaveformInfo::computeOverview()
{
    const auto s = (float) seconds;
    // Spreads the whole track over 912 columns: a 10 s file has 9120 points, and each column
    // covers 10 of them.
    computeColumns (overviewMean, overviewPeak, s, (int) s, 0);
}

void WaveformInfo::computeView()
{
    const float ppc = getPointsPerColumn();
    computeColumns (viewMean, viewPeak, ppc, seconds > 0.0 ? (int) ppc : 0, (int) ((float) detailCount * viewStart));
}

void WaveformInfo::updateView()
{
    if (getState() == stateReady)
        computeView();
}

float WaveformInfo::getPointsPerColumn() const noexcept
{
    // Runs linearly from seconds at zoom 0 to 1 at zoom 1: at 10 s and zoom 0.5 this is 0.5 * 9 +
    // 1 = 5.5.
    return (1.0f - zoom) * ((float) seconds - 1.0f) + 1.0f;
}

float WaveformInfo::getMagnification() const noexcept
{
    const float ppc = getPointsPerColumn();
    // The whole track divided by the view's width: 10 / 5.5 ≈ 1.82 in that case.
    return ppc > 0.0f ? (float) seconds / ppc : 1.0f;
}

float WaveformInfo::getLargestViewStart() const noexcept
{
    // Below one second at high zoom the view is wider than the track: it can only start at 0.
    if (seconds <= 0.0)
        return 0.0f;
    // The largest start that keeps the view's end inside the track: 1 - 5.5 / 10 = 0.45.
    return std::max (0.0f, 1.0f - getPointsPerColumn() / (float) seconds);
}

void WaveformInfo::setViewStart (float start)
{
    if (getState() != stateReady)
        return;

    viewStart = start < 0.0f ? 0.0f : std::min (start, getLargestViewStart());
    computeView();
}

void WaveformInfo::setZoom (float newZoom, int anchorColumn)
{
    if (getState() != stateReady)
        return;

    newZoom = juce::jlimit (0.0f, 1.0f, newZoom);
    // The start moves by the anchor's share of the width times the change in zoom: anchor 456 and
    // a zoom change from 0 to 0.5 add 0.25 before clamping.
    const float start = viewStart + ((float) anchorColumn / (float) numColumns) * (newZoom - zoom);
    zoom = newZoom;
    viewStart = juce::jlimit (0.0f, getLargestViewStart(), start);
    computeView();
}

const float* WaveformInfo::channelData (const std::vector<std::vector<float>>& arrays, int channel) noexcept
{
    return channel >= 0 && channel < (int) arrays.size() ? arrays[(size_t) channel].data() : nullptr;
}

const float* WaveformInfo::getDetail (int channel) const noexcept { return channelData (detail, channel); }
const float* WaveformInfo::getOverviewMean (int channel) const noexcept { return channelData (overviewMean, channel); }
const float* WaveformInfo::getOverviewPeak (int channel) const noexcept { return channelData (overviewPeak, channel); }
const float* WaveformInfo::getViewMean (int channel) const noexcept { return channelData (viewMean, channel); }
const float* WaveformInfo::getViewPeak (int channel) const noexcept { return channelData (viewPeak, channel); }

} // namespace korvix
