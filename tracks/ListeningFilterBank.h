#pragma once

#include "core/Audio.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

namespace korvix
{

// A value that moves linearly to its target over a fixed number of frames.
struct ListeningFilterRamp
{
    float current = 0.0f, target = 0.0f;
    int stepsLeft = 0;
    float increment = 0.0f;
    int length = 0;

    bool isRunning() const noexcept { return stepsLeft > 0; }
    // Starts a ramp from the current value, or jumps when told to or when no length is set.
    void setTarget (float value, bool immediately) noexcept;
    // One frame; the last step lands exactly on the target.
    void advance() noexcept;
};

// One second-order section with its engage ramp: while the ramp runs the section crossfades
// between its input and its filtered output, so sections come and go without clicks.
//
// The section runs the arithmetic of the framework's state-variable TPT filter itself, with the
// state of both channels at hand, so that a set's steady sections can run together in one pass.
class ListeningFilterBand
{
public:
    using Filter = juce::dsp::StateVariableTPTFilter<float>;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void setEngaged (bool shouldEngage, bool immediately) noexcept;
    bool isEngaged() const noexcept { return engaged; }
    // Neither fading in nor out: the section either filters fully or passes its input.
    bool isSteady() const noexcept { return ! engage.isRunning(); }

    void setType (Filter::Type type) noexcept;
    void setCutoffFrequency (float hz) noexcept;
    void setResonance (float resonance) noexcept;
    float getResonance() const noexcept { return resonance; }
    void reset() noexcept;

    // Filters frames [start, end) of each channel in place.
    void process (float* const* channels, int numChannels, int start, int end) noexcept;

    // The cascade of the steady, engaged sections given, in order, over frames [start, end)
    // of both channels, one frame through all of them at a time.
    static void processCascade (ListeningFilterBand* const* bands, int count, float* const* channels, int numChannels,
                                int start, int end) noexcept;

private:
    float processSample (int channel, float x) noexcept;
    void updateCoefficients() noexcept;

    double sampleRate = 44100.0;
    float cutoff = 1000.0f, resonance = 0.70710678f;
    float g = 0.0f, h = 0.0f, r2 = 0.0f;
    bool lowPass = true;
    float s1[2] {}, s2[2] {};
    ListeningFilterRamp engage { 1.0f, 1.0f, 0, 0.0f, 0 };
    bool engaged = true;
};

// The listening filters: Butterworth low-pass ("Low"), band-pass ("Inside") or high-pass
// ("High") of 12 to 48 dB per octave, built from cascades of up to four sections per edge.
// Edges glide over 10 ms and sections fade in and out over 20 ms.
//
// Setters may be called from any thread: they only store the values, which the audio thread
// takes over at the start of its next block, so coefficients are only ever touched there.
class ListeningFilterBank
{
public:
    enum Mode
    {
        low = 0,
        inside = 1,
        high = 2
    };

    static constexpr float minimumEdge = 10.0f;
    static constexpr float maximumEdge = 22000.0f;
    // Cut-offs at or above half the sample rate make the sections unstable.
    static constexpr double maximumCutoffRatio = 0.49;

    ListeningFilterBank();

    // Message thread, while the audio thread is not processing.
    void prepare (double sampleRate, int maximumBlockSize, int channels);

    // Any thread.
    void setLowFrequency (float hz) noexcept;
    void setHighFrequency (float hz) noexcept;
    void setSlope (int slope) noexcept;
    void setMode (int mode) noexcept;
    void setOn (bool on) noexcept;

    // Audio thread. processA filters one buffer through the stream-A sets (the mix);
    // processB filters a through the stream-A sets and b through the stream-B sets.
    void processA (Audio& buffer, int n) noexcept;
    void processB (Audio& a, Audio& b, int n) noexcept;

    // Audio thread: the edges as currently applied (they glide toward the set values).
    float getLowEdge() const noexcept { return lowEdge.current; }
    float getHighEdge() const noexcept { return highEdge.current; }

private:
    using BandSet = std::array<ListeningFilterBand, 4>;

    void takePendingSettings() noexcept;
    void applyLowFrequency (float hz) noexcept;
    void applyHighFrequency (float hz) noexcept;
    void updateSections (bool immediately = false) noexcept;
    float cutoffFor (float edge) const noexcept;
    void process (Audio* a, Audio* b, int n) noexcept;
    void filterRange (Audio& buffer, const int* sets, int start, int end) noexcept;

    // Applied state, audio thread (and prepare).
    int mode = inside;
    int slope = 0;
    bool on = false;
    double sampleRate = 44100.0;
    ListeningFilterRamp lowEdge, highEdge;
    float appliedLow = 0.0f, appliedHigh = 0.0f;
    std::array<BandSet, 8> sets;
    int numChannels = 2;
    bool streamBSetsRan = false;

    // Handed over from the setters.
    std::atomic<int> pendingMode { inside };
    std::atomic<int> pendingSlope { 0 };
    std::atomic<bool> pendingOn { false };
    std::atomic<float> pendingLow { 20.0f };
    std::atomic<float> pendingHigh { maximumEdge };
    std::atomic<bool> settingsChanged { false };
    std::atomic<bool> settleRequested { false };
};

} // namespace korvix
