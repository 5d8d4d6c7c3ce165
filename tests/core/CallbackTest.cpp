/*
 * These tests drive the processor's model block by block through a local render helper that copies
 * each slice of input into scratch buffers, processes them in place and copies the result out.
 * Each test builds a fresh processor at a rate and block size, may set parameters through the
 * parameter manager, and then compares the output sample by sample with the input shifted by the
 * reported latency and scaled by the expected gain or stereo formula. Further tests cover the
 * one-shot sync-capture burst, switching the graphics latency, and damaged parameters or extreme
 * host values, which must leave the output finite and the derived frames saturated.
 */
#include <gtest/gtest.h>

#include "common/Layouts.h"
#include "core/KorvidanAudioProcessor.h"

#include "core/CallbackParameters.h"
#include "core/Constants.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using Position = juce::AudioPlayHead::PositionInfo;

// Runs the model over a signal in blocks of the given size and returns both output channels.
struct Run
{
    std::vector<float> left, right;
};

// The input is cut into slices of `block` frames, and the last slice is shorter: 12000 frames in
// blocks of 333 give 36 full slices (11988 frames) and a final one of 12. Input and output are the
// same two buffers, so the model processes in place. The same position is passed with every slice,
// so the host time never advances across the run.
Run render (korvix::Korvidan& model, const std::vector<float>& inL, const std::vector<float>& inR, int numInputs,
            int block, const Position& position = {})
{
    Run out { std::vector<float> (inL.size()), std::vector<float> (inL.size()) };
    // Each scratch buffer holds 32768 frames, so `block` must not exceed that, because copy_n
    // writes n frames into it. The 20000-frame block used later fits.
    std::vector<float> bufL (16384 * 2), bufR (16384 * 2);
    for (size_t pos = 0; pos < inL.size(); pos += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, inL.size() - pos);
        std::copy_n (inL.data() + pos, n, bufL.data());
        std::copy_n (inR.data() + pos, n, bufR.data());
        float* io[] = { bufL.data(), bufR.data() };
        // With numInputs set to 1, only the left buffer is input. The right buffer is still passed
        // as an output channel.
        model.processBlock (io, 2, io, numInputs, position, n);
        std::copy_n (bufL.data(), n, out.left.data() + pos);
        std::copy_n (bufR.data(), n, out.right.data() + pos);
    }
    return out;
}

void set (korvix::Korvidan& model, const std::string& scope, int index, double value)
{
    // The value goes through the parameter manager with changeSourceModel. The scope and index
    // name the parameter.
    model.getParameterManager().setValue ({ scope, index }, value, nullptr, korvix::changeSourceModel);
}

std::vector<float> noise (size_t n, int seed)
{
    // A fixed seed makes each signal repeatable. nextFloat lies in [0, 1), so each value falls in
    // [-1, 1). Different seeds keep the left and right channels uncorrelated.
    juce::Random r (seed);
    std::vector<float> v (n);
    for (auto& x : v)
        x = r.nextFloat() * 2.0f - 1.0f;
    return v;
}
} // namespace

TEST (Callback, OutputIsTheInputDelayedByTheReportedLatencyOnceTheGainHasSettled)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        KorvidanAudioProcessor p;
        p.prepareToPlay (rate, 512);
        const int latency = p.getLatencySamples();
        // At both rates, the plain callback delays the signal by exactly one frame.
        ASSERT_EQ (latency, 1);

        // The gain fades in from silence over 12 ms when the first block runs.
        const size_t settle = 2048, total = 12000;
        auto left = noise (total, 1), right = noise (total, 2);
        std::vector<float> impulse (total, 0.0f);
        impulse[6000] = 1.0f;
        left[6000] = right[6000] = 0.0f;
        // These writes replace frames 6000 to 6099 with the impulse buffer, which is zero
        // everywhere except 1.0 at frame 6000.
        for (size_t i = 6000; i < 6100; ++i)
            left[i] = right[i] = impulse[i]; // a lone impulse between noise

        // A block of 333 divides neither 512 nor the total length, so short slices are exercised
        // as well.
        const auto out = render (p.getModel(), left, right, 2, 333);
        EXPECT_EQ (out.left[6000 + (size_t) latency], 1.0f);
        for (size_t i = settle; i < total; ++i)
        {
            ASSERT_EQ (out.left[i], left[i - (size_t) latency]) << i;
            ASSERT_EQ (out.right[i], right[i - (size_t) latency]) << i;
        }
        // The first frames rise from silence.
        EXPECT_EQ (out.left[0], 0.0f);
        // Ten frames in, the output is still below 5% of the input sample it delays.
        EXPECT_LT (std::abs (out.left[10]), std::abs (left[9]) * 0.05f + 1e-6f);
    }
}

TEST (Callback, MonoInputReachesBothOutputs)
{
    KorvidanAudioProcessor p;
    ASSERT_TRUE (p.setBusesLayout (korvix::test::monoToStereo()));
    p.prepareToPlay (48000.0, 256);

    const auto mono = noise (4000, 3);
    // The right input is silent and only one input channel is declared. Both outputs must
    // therefore carry the mono signal.
    const auto out = render (p.getModel(), mono, std::vector<float> (4000, 0.0f), 1, 256);
    for (size_t i = 1000; i < 4000; ++i)
    {
        ASSERT_EQ (out.left[i], mono[i - 1]) << i;
        ASSERT_EQ (out.right[i], mono[i - 1]) << i;
    }
}

TEST (Callback, OfflineRenderingIsOnlyTheLatencyDelay)
{
    KorvidanAudioProcessor p;
    p.setNonRealtime (true);
    p.prepareToPlay (44100.0, 1024);
    const auto left = noise (5000, 4), right = noise (5000, 5);
    const auto out = render (p.getModel(), left, right, 2, 1024);
    // The delay line starts empty, so frame 0 is silent. With no fade, every later frame equals
    // the input one frame earlier.
    EXPECT_EQ (out.left[0], 0.0f);
    for (size_t i = 1; i < 5000; ++i) // no fade-in: the gains do not run offline
    {
        ASSERT_EQ (out.left[i], left[i - 1]) << i;
        ASSERT_EQ (out.right[i], right[i - 1]) << i;
    }
}

TEST (Callback, SyncCaptureWritesATriangleOfNoiseOnlyWhileStopped)
{
    for (int block : { 64, 32 })
    {
        KorvidanAudioProcessor p;
        p.prepareToPlay (48000.0, block);
        auto& model = p.getModel();
        const std::vector<float> silence ((size_t) block, 0.0f);

        Position playing;
        playing.setIsPlaying (true);
        // This request is made while the host plays. The block below must stay silent, and
        // afterwards the next call is expected to return false.
        model.requestSyncCapture();
        auto out = render (model, silence, silence, 2, block, playing);
        for (float x : out.left)
            ASSERT_EQ (x, 0.0f); // playing: the request is only cleared
        EXPECT_FALSE (model.requestSyncCapture());

        // The render passes no position, so the host is stopped. That is when the pending request
        // turns into the burst.
        out = render (model, silence, silence, 2, block); // stopped: the burst
        // The burst spans m frames under a triangle. With block 64: m = 48 and half = 24, rising
        // over frames 0 to 23, falling over 24 to 47, then zero. With block 32: m = 32 and half =
        // 16.
        const int m = std::min (block, 48), half = m / 2;
        int nonZero = 0;
        for (int i = 0; i < block; ++i)
        {
            const float envelope = i < half ? (float) i / (float) half : i < 2 * half ? 1.0f - (float) (i - half) / (float) half
                                                                                      : 0.0f;
            for (float x : { out.left[(size_t) i], out.right[(size_t) i] })
            {
                // Each sample stays within 1e-4 times the envelope. The 1e-9 slack lets exact
                // zeros pass where the envelope is 0.
                ASSERT_LE (std::abs (x), 1.0e-4f * envelope + 1e-9f) << block << " " << i;
                nonZero += x != 0.0f ? 1 : 0;
            }
        }
        // Both channels together give 2 × block samples. More than m nonzero samples means noise
        // is not confined to one channel.
        EXPECT_GT (nonZero, m); // both channels carry noise
        EXPECT_EQ (out.left[0], 0.0f);

        // A second stopped render with no new request must be silent.
        out = render (model, silence, silence, 2, block); // once only
        for (float x : out.left)
            ASSERT_EQ (x, 0.0f);
    }
}

TEST (Callback, StereoModesGiveTheirFormulaOnBothChannels)
{
    struct Case
    {
        int mode;
        bool inPlace;
        // Captureless lambdas convert to these function pointers, so each case can hold its own
        // formulas.
        float (*left) (float, float);
        float (*right) (float, float);
    };
    // Global index 8 selects the stereo mode and index 9 selects in place. In place, modes 2 and 3
    // keep their source only on their own side and silence the other.
    const Case cases[] = {
        { 0, false, [] (float l, float) { return l; }, [] (float, float r) { return r; } },
        { 1, false, [] (float l, float r) { return (l + r) * 0.5f; }, [] (float l, float r) { return (l + r) * 0.5f; } },
        { 2, false, [] (float l, float) { return l; }, [] (float l, float) { return l; } },
        { 2, true, [] (float l, float) { return l; }, [] (float, float) { return 0.0f; } },
        { 3, false, [] (float, float r) { return r; }, [] (float, float r) { return r; } },
        { 3, true, [] (float, float) { return 0.0f; }, [] (float, float r) { return r; } },
        { 4, false, [] (float l, float r) { return (l - r) * 0.5f; }, [] (float l, float r) { return (l - r) * 0.5f; } },
    };
    for (const auto& c : cases)
    {
        KorvidanAudioProcessor p;
        p.prepareToPlay (48000.0, 512);
        set (p.getModel(), korvix::globalSection, 8, c.mode);
        set (p.getModel(), korvix::globalSection, 9, c.inPlace ? 1.0 : 0.0);
        const auto left = noise (6000, 6), right = noise (6000, 7);
        const auto out = render (p.getModel(), left, right, 2, 512);
        for (size_t i = 2048; i < 6000; ++i)
        {
            // Both sides take the input one frame earlier, which is the latency. Checks start at
            // frame 2048, after the fade.
            ASSERT_EQ (out.left[i], c.left (left[i - 1], right[i - 1])) << c.mode << c.inPlace << " " << i;
            ASSERT_EQ (out.right[i], c.right (left[i - 1], right[i - 1])) << c.mode << c.inPlace << " " << i;
        }
    }
}

TEST (Callback, StreamGainsAndTheABMix)
{
    const auto input = noise (12000, 8);
    struct Case
    {
        double fader;
        double ab;
        bool listenBoth;
        int trackSync;
        float expectedGain;
    };
    const Case cases[] = {
        { 6.0, 0.0, false, 0, (float) std::pow (10.0, 0.3) },       // x1.9953
        { 3.9999998, 0.0, false, 0, (float) std::pow (10.0, 0.2) }, // on its 0.1 dB step after a float round trip
        { -18.0, 0.0, false, 0, (float) std::pow (10.0, -0.9) },
        { 0.0, 1.0, false, 0, 0.0f }, // B without a track: silence after 50 ms
        { 0.0, 0.0, true, 0, 1.0f },  // "Listen A + B" outside SYNC crossfades
        { 0.0, 0.0, true, 2, 1.0f },  // in SYNC: (A + B) x 10^-0.3
    };
    for (const auto& c : cases)
    {
        KorvidanAudioProcessor p;
        p.prepareToPlay (48000.0, 512);
        auto& model = p.getModel();
        set (model, korvix::globalSection, 1, c.fader);
        set (model, korvix::globalSection, 0, c.ab);
        set (model, korvix::globalSection, 15, c.listenBoth ? 1.0 : 0.0);
        set (model, korvix::firstTrackSection, 0, c.trackSync);
        // The A + B sum is scaled by 10^-0.3, about 0.501, only when "Listen A + B" is on and the
        // track is in SYNC.
        const float mix = c.listenBoth && c.trackSync == 2 ? (float) std::pow (10.0, -0.3) : 1.0f;

        // A block of 480 is 10 ms at 48 kHz.
        const auto out = render (model, input, input, 2, 480);
        for (size_t i = 4096; i < input.size(); ++i)
            ASSERT_EQ (out.left[i], input[i - 1] * c.expectedGain * mix) << c.fader << " " << c.ab << " " << i;

        if (c.ab == 1.0) // the crossfade takes 2400 frames at 48 kHz
        {
            // Halfway through the 2400-frame crossfade, output frame 1201 carries input frame 1200
            // at half level. By frame 2401 the fade has reached silence.
            EXPECT_NEAR (out.left[1201] / input[1200], 0.5f, 0.01f);
            EXPECT_EQ (out.left[2401], 0.0f);
        }
    }
}

TEST (Callback, GraphicsLatencyIsOneTenthOfTheRateAtEveryRate)
{
    struct Case
    {
        double rate;
        int latency;
    };
    for (auto c : { Case { 44100.0, 4410 }, Case { 48000.0, 4800 }, Case { 96000.0, 9600 }, Case { 192000.0, 19200 },
                    Case { 384000.0, 38400 } })
    {
        KorvidanAudioProcessor p;
        auto& model = p.getModel();
        // Preferences index 1 is switched on before prepareToPlay, so the latency is fixed when
        // the processor is prepared.
        set (model, korvix::preferencesSection, 1, 1.0);
        p.prepareToPlay (c.rate, 4096);
        EXPECT_EQ (p.getLatencySamples(), c.latency);
        EXPECT_EQ (model.getLatencySamples(), c.latency);

        // The buffer is long enough for the impulse at frame 5000 to come out at 5000 + latency,
        // for example 5000 + 38400 = 43400 at 384 kHz.
        std::vector<float> impulse ((size_t) c.latency + 8192, 0.0f);
        impulse[5000] = 1.0f;
        const auto out = render (model, impulse, impulse, 2, 4096);
        for (size_t i = 0; i < out.left.size(); ++i)
            ASSERT_EQ (out.left[i], i == 5000 + (size_t) c.latency ? 1.0f : 0.0f) << c.rate << " " << i;

        // Turned off while running: the next block already uses one frame.
        set (model, korvix::preferencesSection, 1, 0.0);
        // applyLatency takes up the switched-off preference. Both the processor and the next
        // render are then back to a one-frame delay.
        model.applyLatency();
        EXPECT_EQ (p.getLatencySamples(), 1);
        const auto after = render (model, impulse, impulse, 2, 4096);
        EXPECT_EQ (after.left[5001], 1.0f);
    }
}

TEST (Callback, DamagedParameterValuesNeverBreakTheCallback)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    KorvidanAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    auto& model = p.getModel();
    // These are raw pointers into the stored values. Writing through them bypasses setValue, as
    // values read from a document would.
    auto* global = model.getParameterManager().getValues (korvix::globalSection);
    auto* analysis = model.getParameterManager().getValues (korvix::analysisSection);
    auto* track = model.getParameterManager().getValues (korvix::firstTrackSection);

    // Values restored from a document are kept as read, whatever they are.
    for (double selected : { 99.0, -3.0, nan, 1e300 })
    {
        global[4] = selected; // "Selected Track"
        global[8] = nan;      // "Stereo Mode"
        global[0] = nan;      // "AB Switch"
        global[1] = nan;      // "A Stream Fader"
        global[15] = 1.0;     // "Listen A + B"
        analysis[60] = 1e30;  // "PDC Value"
        track[0] = 2.0;       // SYNC
        track[30] = -1e300;   // "Cue Sync Box Frame"
        track[14] = nan;      // "Cue 5 Frame"

        // A tempo of 0 counts as none, 120 beats per minute: quarter notes 1 to 3 are 0.5 to 1.5 s.
        juce::AudioPlayHead::PositionInfo playing;
        playing.setIsPlaying (true);
        playing.setTimeInSamples (1000);
        playing.setBpm (0.0);
        playing.setIsLooping (true);
        playing.setLoopPoints (juce::AudioPlayHead::LoopPoints { 1.0, 3.0 });
        const auto out = render (model, noise (2048, 9), noise (2048, 10), 2, 512, playing);
        for (float x : out.left)
            ASSERT_TRUE (std::isfinite (x));
        EXPECT_NE (out.left[2000], 0.0f); // A still plays at the faders' default

        const auto& loop = model.getSlotTable().getHostLoop();
        EXPECT_EQ (loop.enabled, 1);
        EXPECT_EQ (loop.start, 24000);
        EXPECT_EQ (loop.end, 72000);
    }
}

// Hosts may report anything: the frames the callback derives from their values saturate as
// parameter readings do, instead of overflowing.
TEST (Callback, ExtremeHostValuesGiveSaturatedFrames)
{
    using P = korvix::CallbackParameters;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // far is the saturated frame value that the loop ends and sync position are expected to reach
    // instead of overflowing.
    const auto far = P::saturate (std::numeric_limits<int64_t>::max());

    KorvidanAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    auto& model = p.getModel();

    struct Loop
    {
        double bpm, from, to;
        int enabled;
        int64_t start, end;
    };
    const Loop loops[] = {
        { 1e-300, 1.0, 3.0, 0, far, far }, // both ends past any frame: an empty loop
        { 120.0, -1e300, 1e300, 1, -far, far },
        { 120.0, nan, 3.0, 1, 0, 72000 },
    };
    for (const auto& l : loops)
    {
        Position looping;
        looping.setIsPlaying (true);
        looping.setTimeInSamples (0);
        looping.setBpm (l.bpm);
        looping.setIsLooping (true);
        looping.setLoopPoints (juce::AudioPlayHead::LoopPoints { l.from, l.to });
        render (model, noise (512, 11), noise (512, 12), 2, 512, looping);
        const auto& loop = model.getSlotTable().getHostLoop();
        EXPECT_EQ (loop.enabled, l.enabled) << l.bpm << " " << l.from;
        EXPECT_EQ (loop.start, l.start) << l.bpm << " " << l.from;
        EXPECT_EQ (loop.end, l.end) << l.bpm << " " << l.from;
    }

    // A host block longer than the stream buffers runs in pieces, each at its own first frame:
    // near the last frame an int64 holds, the later pieces' frames saturate.
    Position playing;
    playing.setIsPlaying (true);
    playing.setTimeInSamples (std::numeric_limits<int64_t>::max() - 100);
    // A block of 20000 frames starting 100 frames before the int64 maximum is run in pieces. The
    // position handed out for the last one saturates to far.
    const auto out = render (model, noise (20000, 13), noise (20000, 14), 2, 20000, playing);
    EXPECT_TRUE (std::isfinite (out.left.back()));
    EXPECT_EQ (model.getHostSyncPosition(), far);
}
