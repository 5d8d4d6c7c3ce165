#include "tracks/ListeningFilterBank.h"

#include <algorithm>
#include <cmath>

namespace korvix
{

namespace
{
// Butterworth section resonances by slope (12, 24, 36, 48 dB), for bands 3, 2, 1, 0.
constexpr float resonances[4][4] = {
    { 0.7071068f, 0.7071068f, 0.7071068f, 0.7071068f },
    { 0.5411961f, 1.3065630f, 0.7071068f, 0.7071068f },
    { 0.5176381f, 0.7071068f, 1.9318517f, 0.7071068f },
    { 0.5097956f, 0.6013449f, 0.8999762f, 2.5629153f },
};

// Set indices: 0/2 "Inside" upper edge A/B, 1/3 "Inside" lower edge A/B, 4/5 "High" A/B,
// 6/7 "Low" A/B. Each stream runs Low, lower Inside, upper Inside, High in that order.
constexpr int streamASets[4] = { 6, 1, 0, 4 };
constexpr int streamBSets[4] = { 7, 3, 2, 5 };
constexpr int lowEdgeSets[4] = { 1, 3, 6, 7 };
constexpr int highEdgeSets[4] = { 0, 2, 4, 5 };

constexpr double edgeRampSeconds = 0.01;
constexpr double engageRampSeconds = 0.02;

bool isLowPassSet (int set) noexcept
{
    return set == 0 || set == 2 || set == 6 || set == 7;
}
} // namespace

//==============================================================================
void ListeningFilterRamp::setTarget (float value, bool immediately) noexcept
{
    if (value != target && length > 0 && ! immediately)
    {
        target = value;
        stepsLeft = length;
        increment = (value - current) / (float) length;
    }
    else if (value != target || immediately)
    {
        target = current = value;
        stepsLeft = 0;
    }
}

void ListeningFilterRamp::advance() noexcept
{
    if (stepsLeft <= 0)
        return;
    --stepsLeft;
    current = stepsLeft == 0 ? target : current + increment;
}

//==============================================================================
void ListeningFilterBand::prepare (const juce::dsp::ProcessSpec& spec)
{
    engage = { 1.0f, 1.0f, 0, 0.0f, (int) std::floor (spec.sampleRate * engageRampSeconds) };
    engaged = true;
    filter.prepare (spec);
}

void ListeningFilterBand::setEngaged (bool shouldEngage, bool immediately) noexcept
{
    // A band that comes back from full bypass starts from silence: its resting state belongs to
    // whatever cut-off it had when it left and would otherwise come out as a burst.
    if (shouldEngage && ! engaged && engage.current == 0.0f)
        filter.reset();

    engaged = shouldEngage;
    engage.setTarget (shouldEngage ? 1.0f : 0.0f, immediately);
}

void ListeningFilterBand::process (float* const* channels, int numChannels, int start, int end) noexcept
{
    int k = start;
    for (; k < end && engage.isRunning(); ++k)
    {
        engage.advance();
        const float g = engage.current;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float x = channels[ch][k];
            channels[ch][k] = filter.processSample (ch, x) * g + x * (1.0f - g);
        }
    }

    // A disengaged band passes its input untouched and its state rests.
    if (! engaged || k >= end)
        return;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* p = channels[ch];
        for (int i = k; i < end; ++i)
            p[i] = filter.processSample (ch, p[i]);
    }
}

//==============================================================================
ListeningFilterBank::ListeningFilterBank()
{
    // Ready at the construction rate, so a block processed before the host prepares passes
    // through the bank switched off rather than through unconfigured sections.
    prepare (sampleRate, 512, 2);
}

void ListeningFilterBank::prepare (double newSampleRate, int maximumBlockSize, int channels)
{
    juce::ignoreUnused (channels);
    sampleRate = newSampleRate;

    // The streams are made stereo even for a mono host, so every section keeps two channels.
    const juce::dsp::ProcessSpec spec { newSampleRate, (juce::uint32) std::max (1, maximumBlockSize), (juce::uint32) numChannels };
    for (int s = 0; s < (int) sets.size(); ++s)
    {
        for (auto& band : sets[(size_t) s])
        {
            band.prepare (spec);
            band.filter.setType (isLowPassSet (s) ? ListeningFilterBand::Filter::Type::lowpass
                                                  : ListeningFilterBand::Filter::Type::highpass);
        }
    }

    const int edgeRampLength = (int) std::floor (newSampleRate * edgeRampSeconds);
    lowEdge = ListeningFilterRamp { 20.0f, 20.0f, 0, 0.0f, edgeRampLength };
    highEdge = ListeningFilterRamp { maximumEdge, maximumEdge, 0, 0.0f, edgeRampLength };
    pendingLow.store (lowEdge.target, std::memory_order_relaxed);
    pendingHigh.store (highEdge.target, std::memory_order_relaxed);
    for (int s : lowEdgeSets)
        for (auto& band : sets[(size_t) s])
            band.filter.setCutoffFrequency (cutoffFor (lowEdge.current));
    for (int s : highEdgeSets)
        for (auto& band : sets[(size_t) s])
            band.filter.setCutoffFrequency (cutoffFor (highEdge.current));
    appliedLow = lowEdge.current;
    appliedHigh = highEdge.current;

    // The first block after a prepare starts from the settings as they are then, without
    // gliding or fading from these defaults.
    settleRequested.store (true, std::memory_order_release);
}

//==============================================================================
void ListeningFilterBank::setLowFrequency (float hz) noexcept
{
    if (! std::isfinite (hz))
        return;
    pendingLow.store (std::clamp (hz, minimumEdge, maximumEdge), std::memory_order_relaxed);
    settingsChanged.store (true, std::memory_order_release);
}

void ListeningFilterBank::setHighFrequency (float hz) noexcept
{
    if (! std::isfinite (hz))
        return;
    pendingHigh.store (std::clamp (hz, minimumEdge, maximumEdge), std::memory_order_relaxed);
    settingsChanged.store (true, std::memory_order_release);
}

void ListeningFilterBank::setSlope (int newSlope) noexcept
{
    pendingSlope.store (std::clamp (newSlope, 0, 3), std::memory_order_relaxed);
    settingsChanged.store (true, std::memory_order_release);
}

void ListeningFilterBank::setMode (int newMode) noexcept
{
    pendingMode.store (newMode, std::memory_order_relaxed);
    settingsChanged.store (true, std::memory_order_release);
}

void ListeningFilterBank::setOn (bool shouldBeOn) noexcept
{
    pendingOn.store (shouldBeOn, std::memory_order_relaxed);
    settingsChanged.store (true, std::memory_order_release);
}

//==============================================================================
void ListeningFilterBank::takePendingSettings() noexcept
{
    const bool settle = settleRequested.exchange (false, std::memory_order_acquire);
    if (! settingsChanged.exchange (false, std::memory_order_acquire) && ! settle)
        return;

    bool sectionsChanged = settle;
    auto take = [&sectionsChanged] (auto& applied, const auto& pending)
    {
        const auto value = pending.load (std::memory_order_relaxed);
        if (value != applied)
        {
            applied = value;
            sectionsChanged = true;
        }
    };
    take (on, pendingOn);
    take (slope, pendingSlope);
    take (mode, pendingMode);

    const float low = pendingLow.load (std::memory_order_relaxed);
    if (low != lowEdge.target || settle)
    {
        lowEdge.setTarget (low, settle);
        applyLowFrequency (lowEdge.current);
    }
    const float high = pendingHigh.load (std::memory_order_relaxed);
    if (high != highEdge.target || settle)
    {
        highEdge.setTarget (high, settle);
        applyHighFrequency (highEdge.current);
    }

    if (sectionsChanged)
        updateSections (settle);
}

float ListeningFilterBank::cutoffFor (float edge) const noexcept
{
    return std::min (edge, (float) (maximumCutoffRatio * sampleRate));
}

void ListeningFilterBank::applyLowFrequency (float hz) noexcept
{
    const float cutoff = cutoffFor (hz);
    for (int s : lowEdgeSets)
        for (auto& band : sets[(size_t) s])
            band.filter.setCutoffFrequency (cutoff);

    // Reaching the bottom of the range bypasses the lower "Inside" edge; leaving it engages it.
    const bool update = (hz <= minimumEdge && appliedLow > minimumEdge) || ! sets[1][3].isEngaged();
    appliedLow = hz;
    if (update)
        updateSections();
}

void ListeningFilterBank::applyHighFrequency (float hz) noexcept
{
    const float cutoff = cutoffFor (hz);
    for (int s : highEdgeSets)
        for (auto& band : sets[(size_t) s])
            band.filter.setCutoffFrequency (cutoff);

    const bool update = (hz >= maximumEdge && appliedHigh < maximumEdge) || ! sets[0][3].isEngaged();
    appliedHigh = hz;
    if (update)
        updateSections();
}

void ListeningFilterBank::updateSections (bool immediately) noexcept
{
    for (int s = 0; s < (int) sets.size(); ++s)
    {
        bool active = on && (s < 4 ? mode == inside : s < 6 ? mode == high : mode == low);
        if (s == 1 || s == 3)
            active = active && lowEdge.current > minimumEdge;
        if (s == 0 || s == 2)
            active = active && highEdge.current < maximumEdge;

        for (int b = 0; b < 4; ++b)
        {
            auto& band = sets[(size_t) s][(size_t) b];
            if (band.filter.getResonance() != resonances[slope][3 - b])
                band.filter.setResonance (resonances[slope][3 - b]);
            band.setEngaged (active && slope >= 3 - b, immediately);
        }
    }
}

//==============================================================================
void ListeningFilterBank::processA (Audio& buffer, int n) noexcept
{
    process (&buffer, nullptr, n);
}

void ListeningFilterBank::processB (Audio& a, Audio& b, int n) noexcept
{
    process (&a, &b, n);
}

void ListeningFilterBank::process (Audio* a, Audio* b, int n) noexcept
{
    takePendingSettings();

    n = (int) std::min<int64_t> (n, a->getChannelStride());
    if (b != nullptr)
        n = (int) std::min<int64_t> (n, b->getChannelStride());

    // While an edge glides the coefficients change every frame; otherwise each section runs
    // over the rest of the block at once.
    // The stream-B sets rest in blocks filtered by processA; their state is stale when they
    // resume.
    if (b != nullptr && ! streamBSetsRan)
        for (int s : streamBSets)
            for (auto& band : sets[(size_t) s])
                band.filter.reset();
    streamBSetsRan = b != nullptr;

    int k = 0;
    for (; k < n && (lowEdge.isRunning() || highEdge.isRunning()); ++k)
    {
        if (lowEdge.isRunning())
        {
            lowEdge.advance();
            applyLowFrequency (lowEdge.current);
        }
        if (highEdge.isRunning())
        {
            highEdge.advance();
            applyHighFrequency (highEdge.current);
        }
        filterRange (*a, streamASets, k, k + 1);
        if (b != nullptr)
            filterRange (*b, streamBSets, k, k + 1);
    }

    if (k < n)
    {
        filterRange (*a, streamASets, k, n);
        if (b != nullptr)
            filterRange (*b, streamBSets, k, n);
    }
}

void ListeningFilterBank::filterRange (Audio& buffer, const int* setOrder, int start, int end) noexcept
{
    float* channels[2] { buffer.getSamplePointer (0, 0), buffer.getSamplePointer (1, 0) };
    const int count = std::min (buffer.getNumChannels(), numChannels);
    for (int i = 0; i < 4; ++i)
    {
        auto& set = sets[(size_t) setOrder[i]];
        for (int b = 3; b >= 0; --b)
            set[(size_t) b].process (channels, count, start, end);
    }
}

} // namespace korvix
