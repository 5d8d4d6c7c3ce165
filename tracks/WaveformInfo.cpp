#include "tracks/WaveformInfo.h"

#include "tracks/SampleInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvix
{

WaveformInfo::WaveformInfo (const SampleInfo& sample)
    : channels (sample.getChannels() == 2 ? 2 : std::min (sample.getChannels(), 1)),
      length (std::max<juce::int64> (0, sample.getLength())),
      sampleRate (sample.getSampleRate())
{
    // Known from the start, so that views can size themselves while the overview is computed.
    seconds = sampleRate > 0.0 ? (double) length / sampleRate : 0.0;
    const double points = 912.0 * seconds;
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
    detail.assign ((size_t) channels, std::vector<float> ((size_t) detailCount, 0.0f));
    buildPoint = 0;
}

void WaveformInfo::addFrames (const Audio& chunk, juce::int64 fileStart, juce::int64 count)
{
    if (detailCount <= 0 || count <= 0)
        return;

    const double step = (double) length / detailCount;
    const auto framesPerPoint = (juce::int64) step;
    const auto chunkEnd = fileStart + count;

    for (; buildPoint < detailCount; ++buildPoint)
    {
        const auto start = (juce::int64) (buildPoint * step);
        if (start >= length)
            continue; // stays 0

        if (start >= chunkEnd)
            return;

        const auto end = start + framesPerPoint;
        const auto from = std::max (start, fileStart);
        const auto to = std::min (end, chunkEnd);

        for (int c = 0; c < channels; ++c)
        {
            const float* samples = chunk.getSamplePointer (c, 0);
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

void WaveformInfo::computeOverview()
{
    const auto s = (float) seconds;
    const int n = (int) s;

    for (int c = 0; c < channels; ++c)
    {
        const auto& points = detail[(size_t) c];
        auto& mean = overviewMean[(size_t) c];
        auto& peak = overviewPeak[(size_t) c];

        for (int j = 0; j < numColumns; ++j)
        {
            const int first = (int) ((float) j * s);
            float sum = 0.0f, largest = 0.0f;

            for (int i = 0; i < n; ++i)
            {
                const auto p = (juce::int64) first + i;
                if (p >= detailCount)
                    break;
                sum += points[(size_t) p];
                largest = std::max (largest, points[(size_t) p]);
            }

            mean[(size_t) j] = n > 0 ? sum / s : 0.0f;
            peak[(size_t) j] = largest;
        }
    }
}

void WaveformInfo::computeView()
{
    const float ppc = getPointsPerColumn();
    const int perColumn = seconds > 0.0 ? (int) ppc : 0;
    const int first = (int) ((float) detailCount * viewStart);

    for (int c = 0; c < channels; ++c)
    {
        const auto& points = detail[(size_t) c];
        auto& mean = viewMean[(size_t) c];
        auto& peak = viewPeak[(size_t) c];

        for (int j = 0; j < numColumns; ++j)
        {
            const auto start = (juce::int64) ((float) j * ppc + (float) first);
            float sum = 0.0f, largest = 0.0f;

            for (int i = 0; i < perColumn; ++i)
            {
                const auto p = start + i;
                if (p < 0 || p >= detailCount)
                    break;
                sum += points[(size_t) p];
                largest = std::max (largest, points[(size_t) p]);
            }

            mean[(size_t) j] = perColumn > 0 ? sum / ppc : 0.0f;
            peak[(size_t) j] = largest;
        }
    }
}

void WaveformInfo::updateView()
{
    if (getState() == stateReady)
        computeView();
}

float WaveformInfo::getPointsPerColumn() const noexcept
{
    return (1.0f - zoom) * ((float) seconds - 1.0f) + 1.0f;
}

float WaveformInfo::getMagnification() const noexcept
{
    const float ppc = getPointsPerColumn();
    return ppc > 0.0f ? (float) seconds / ppc : 1.0f;
}

float WaveformInfo::getLargestViewStart() const noexcept
{
    // Below one second at high zoom the view is wider than the track: it can only start at 0.
    if (seconds <= 0.0)
        return 0.0f;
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
