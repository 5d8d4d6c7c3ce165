/*
 * Runs a listening filter on one stream, or on two, built from eight sets of four state-variable
 * sections. The mode picks one of three shapes. "Inside" high-passes at the low edge and
 * low-passes at the high edge. "High" high-passes at the high edge, and "Low" low-passes at the
 * low edge. Each shape has one set for stream A and one for stream B. Setters called from any
 * thread only store pending values and raise a flag; each process call takes them first, glides
 * the edges over 10 ms, and fades sections in or out over 20 ms. The slope decides how many
 * sections of each set are engaged.
 */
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
// Sets whose cutoff follows the low edge are the lower "Inside" edges and both "Low" sets; the
// high edge drives the upper "Inside" edges and both "High" sets.
constexpr int lowEdgeSets[4] = { 1, 3, 6, 7 };
constexpr int highEdgeSets[4] = { 0, 2, 4, 5 };

constexpr double edgeRampSeconds = 0.01;
constexpr double engageRampSeconds = 0.02;

bool isLowPassSet (int set) noexcept
{
    // Sets 0 and 2 (upper "Inside") and 6 and 7 ("Low") low-pass; sets 1, 3, 4 and 5 high-pass.
    return set == 0 || set == 2 || set == 6 || set == 7;
}
} // namespace

//==============================================================================
void ListeningFilterRamp::setTarget (float value, bool immediately) noexcept
{
    // A change with a nonzero length glides over length steps. A zero length, or an immediate
    // call, jumps to the value. An unchanged target without an immediate request leaves a running
    // ramp alone.
    if (value != target && length > 0 && ! immediately)
    {
        target = value;
        stepsLeft = length;
        // For example, at 48 kHz the edge ramp is floor(480) = 480 steps, so moving from 20 Hz to
        // 500 Hz adds 1 Hz per frame.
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
    // The last step lands exactly on the target, so rounding in the increments cannot leave the
    // value short of it.
    current = stepsLeft == 0 ? target : current + increment;
}

//==============================================================================
void ListeningFilterBand::prepare (const juce::dsp::ProcessSpec& spec)
{
    // The band starts fully engaged with no fade running; the fade length is 20 ms of frames, for
    // example 960 at 48 kHz.
    engage = { 1.0f, 1.0f, 0, 0.0f, (int) std::floor (spec.sampleRate * engageRampSeconds) };
    engaged = true;
    sampleRate = spec.sampleRate;
    reset();
    updateCoefficients();
}

void ListeningFilterBand::setType (Filter::Type type) noexcept
{
    lowPass = type == Filter::Type::lowpass;
}

void ListeningFilterBand::setCutoffFrequency (float hz) noexcept
{
    cutoff = hz;
    updateCoefficients();
}

void ListeningFilterBand::setResonance (float newResonance) noexcept
{
    resonance = newResonance;
    updateCoefficients();
}

void ListeningFilterBand::updateCoefficients() noexcept
{
    // The framework's own formulas, in its order and precision, so the output is the same.
    g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate));
    // For example, a cut-off of a quarter of the rate gives g = tan(pi/4) = 1, and a resonance of
    // 0.7071 gives r2 = 1.4142 and h = 1/(1 + 1.4142 + 1), about 0.2929.
    r2 = static_cast<float> (1.0 / resonance);
    h = static_cast<float> (1.0 / (1.0 + r2 * g + g * g));
}

void ListeningFilterBand::reset() noexcept
{
    s1[0] = s1[1] = s2[0] = s2[1] = 0.0f;
}

float ListeningFilterBand::processSample (int channel, float x) noexcept
{
    // The state holds two channels only, so channel must be 0 or 1.
    float& ls1 = s1[channel];
    float& ls2 = s2[channel];
    const float yHP = h * (x - ls1 * (g + r2) - ls2);
    const float yBP = yHP * g + ls1;
    ls1 = yHP * g + yBP;
    const float yLP = yBP * g + ls2;
    ls2 = yBP * g + yLP;
    return lowPass ? yLP : yHP;
}

void ListeningFilterBand::setEngaged (bool shouldEngage, bool immediately) noexcept
{
    // A band that comes back from full bypass starts from silence: its resting state belongs to
    // whatever cut-off it had when it left and would otherwise come out as a burst.
    if (shouldEngage && ! engaged && engage.current == 0.0f)
        reset();

    engaged = shouldEngage;
    engage.setTarget (shouldEngage ? 1.0f : 0.0f, immediately);
}

void ListeningFilterBand::process (float* const* channels, int numChannels, int start, int end) noexcept
{
    int k = start;
    // While the engage fade runs, each frame mixes wet and dry by the fade value, a frame at a
    // time.
    for (; k < end && engage.isRunning(); ++k)
    {
        engage.advance();
        const float mix = engage.current;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float x = channels[ch][k];
            channels[ch][k] = processSample (ch, x) * mix + x * (1.0f - mix);
        }
    }

    // A disengaged band passes its input untouched and its state rests.
    if (! engaged || k >= end)
        return;
    ListeningFilterBand* self = this;
    // After the fade, an engaged band runs the rest of the range as a cascade of one.
    processCascade (&self, 1, channels, numChannels, k, end);
}

void ListeningFilterBand::processCascade (ListeningFilterBand* const* bands, int count, float* const* channels,
                                          int numChannels, int start, int end) noexcept
{
    constexpr int most = 4;
    jassert (count <= most);
    // Local arrays hold four bands, so a larger count is cut down to four.
    count = std::min (count, most);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        // Coefficients and state in locals, so they stay in registers over the block.
        float g[most], h[most], gr[most], s1[most], s2[most];
        bool lowPass[most];
        for (int b = 0; b < count; ++b)
        {
            g[b] = bands[b]->g;
            h[b] = bands[b]->h;
            gr[b] = bands[b]->g + bands[b]->r2;
            lowPass[b] = bands[b]->lowPass;
            s1[b] = bands[b]->s1[ch];
            s2[b] = bands[b]->s2[ch];
        }

        float* p = channels[ch];
        for (int i = start; i < end; ++i)
        {
            float x = p[i];
            for (int b = 0; b < count; ++b)
            {
                const float yHP = h[b] * (x - s1[b] * gr[b] - s2[b]);
                const float yBP = yHP * g[b] + s1[b];
                s1[b] = yHP * g[b] + yBP;
                const float yLP = yBP * g[b] + s2[b];
                s2[b] = yBP * g[b] + yLP;
                x = lowPass[b] ? yLP : yHP;
            }
            p[i] = x;
        }

        // The state is written back once per channel, after the whole range.
        for (int b = 0; b < count; ++b)
        {
            bands[b]->s1[ch] = s1[b];
            bands[b]->s2[ch] = s2[b];
        }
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
            band.setType (isLowPassSet (s) ? ListeningFilterBand::Filter::Type::lowpass
                                           : ListeningFilterBand::Filter::Type::highpass);
        }
    }

    const int edgeRampLength = (int) std::floor (newSampleRate * edgeRampSeconds);
    lowEdge = ListeningFilterRamp { 20.0f, 20.0f, 0, 0.0f, edgeRampLength };
    highEdge = ListeningFilterRamp { maximumEdge, maximumEdge, 0, 0.0f, edgeRampLength };
    pendingLow.store (lowEdge.target, std::memory_order_relaxed);
    pendingHigh.store (highEdge.target, std::memory_order_relaxed);
    // The cutoffs are set directly here, because the edges were just reset without a ramp.
    for (int s : lowEdgeSets)
        for (auto& band : sets[(size_t) s])
            band.setCutoffFrequency (cutoffFor (lowEdge.current));
    for (int s : highEdgeSets)
        for (auto& band : sets[(size_t) s])
            band.setCutoffFrequency (cutoffFor (highEdge.current));
    appliedLow = lowEdge.current;
    appliedHigh = highEdge.current;

    // The first block after a prepare starts from the settings as they are then, without
    // gliding or fading from these defaults.
    settleRequested.store (true, std::memory_order_release);
}

//==============================================================================
void ListeningFilterBank::setLowFrequency (float hz) noexcept
{
    // Non-finite values are dropped. The rest are clamped to the edge range and published: a
    // relaxed store of the value, then a release of the flag, which the audio thread's acquire
    // exchange pairs with.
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
    // The mode is stored unclamped; a value that matches none of inside, high or low leaves every
    // set bypassed in updateSections.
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
    // Both exchanges always run, so both flags are cleared together.
    if (! settingsChanged.exchange (false, std::memory_order_acquire) && ! settle)
        return;

    bool sectionsChanged = settle;
    auto take = [&sectionsChanged] (auto& applied, const auto& pending) {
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
        // A settle jumps the edge; otherwise a glide starts from the current value. Applying the
        // current value keeps the sections and the bypass check in step with it.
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
    // The edge itself stays as set, since it decides bypass in updateSections; only the cutoff
    // handed to the sections is capped at maximumCutoffRatio times the rate.
    return std::min (edge, (float) (maximumCutoffRatio * sampleRate));
}

void ListeningFilterBank::applyLowFrequency (float hz) noexcept
{
    const float cutoff = cutoffFor (hz);
    for (int s : lowEdgeSets)
        for (auto& band : sets[(size_t) s])
            band.setCutoffFrequency (cutoff);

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
            band.setCutoffFrequency (cutoff);

    const bool update = (hz >= maximumEdge && appliedHigh < maximumEdge) || ! sets[0][3].isEngaged();
    appliedHigh = hz;
    if (update)
        updateSections();
}

void ListeningFilterBank::updateSections (bool immediately) noexcept
{
    for (int s = 0; s < (int) sets.size(); ++s)
    {
        bool active = on && (s < 4 ? mode == inside : s < 6 ? mode == high
                                                            : mode == low);
        if (s == 1 || s == 3)
            active = active && lowEdge.current > minimumEdge;
        if (s == 0 || s == 2)
            active = active && highEdge.current < maximumEdge;

        for (int b = 0; b < 4; ++b)
        {
            auto& band = sets[(size_t) s][(size_t) b];
            // The resonance is only set when it differs, because each set recomputes the tangent.
            if (band.getResonance() != resonances[slope][3 - b])
                band.setResonance (resonances[slope][3 - b]);
            // Band b is engaged when slope is at least 3 - b, so band 3 always runs and band 0
            // only at slope 3. For example, slope 1 engages bands 3 and 2 with resonances 0.5412
            // and 1.3066.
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

    // Frames beyond a buffer's channel stride are never processed.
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
                band.reset();
    // Stream B's sets are cleared whenever they resume after blocks that processA handled alone.
    streamBSetsRan = b != nullptr;

    int k = 0;
    // While either edge glides, each frame moves the cutoffs and then filters that one frame
    // through every set of each stream.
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

    // Once the glides end, the rest of the block runs a whole section range at a time.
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
    // Only as many channels as the buffer has are filtered, and never more than the bank's two.
    const int count = std::min (buffer.getNumChannels(), numChannels);
    for (int i = 0; i < 4; ++i)
    {
        auto& set = sets[(size_t) setOrder[i]];
        // Steady sections run as one cascade; a section that fades in or out runs alone, in
        // its place in the order.
        ListeningFilterBand* cascade[4];
        int inCascade = 0;
        // Bands run from 3 down to 0. Steady engaged bands are gathered, and steady bypassed ones
        // are skipped. A band that is not steady first flushes the gathered cascade, then runs
        // alone, which keeps the order. For example, with bands 3 and 2 steady and band 1 fading
        // in, the cascade runs 3 and 2, then band 1 mixes on its own.
        for (int b = 3; b >= 0; --b)
        {
            auto& band = set[(size_t) b];
            if (band.isSteady())
            {
                if (band.isEngaged())
                    cascade[inCascade++] = &band;
                continue;
            }
            ListeningFilterBand::processCascade (cascade, inCascade, channels, count, start, end);
            inCascade = 0;
            band.process (channels, count, start, end);
        }
        ListeningFilterBand::processCascade (cascade, inCascade, channels, count, start, end);
    }
}

} // namespace korvix
