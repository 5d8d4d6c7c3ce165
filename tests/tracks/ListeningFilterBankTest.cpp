/*
 * Tests the listening filter bank against closed-form Butterworth magnitudes and against its
 * switching behaviour. Most tests set a bank up through configure and feed it a unit sine. They
 * read the sine's steady-state gain with measureGainDb and compare it with butterworthDb, the
 * expected response of a section at a given slope. Others feed seeded noise through fill, and
 * require bit-exact output when sections are bypassed, plus linear fades and edge glides of set
 * lengths. The last ones require finite output under the guard level while settings change at
 * random or from another thread.
 */
#include <gtest/gtest.h>

#include "tracks/ListeningFilterBank.h"

#include <atomic>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

using korvix::Audio;
using korvix::ListeningFilterBank;

namespace
{
using std::numbers::pi;
constexpr float guardLevel = 7.943282f; // 10^0.9, the level the output guard limits to

// One bank configuration: the mode, the lower and upper edge frequencies in Hz, and the slope
// index, 0 to 3.
struct Settings
{
    int mode;
    float low, high;
    int slope;
};

// Prepares for blocks of up to 512 frames on two channels, switches the bank on and applies the
// settings. A bank may be configured again this way, as the cut-off test does.
void configure (ListeningFilterBank& bank, double rate, const Settings& s)
{
    bank.prepare (rate, 512, 2);
    bank.setOn (true);
    bank.setLowFrequency (s.low);
    bank.setHighFrequency (s.high);
    bank.setSlope (s.slope);
    bank.setMode (s.mode);
}

// Runs a unit sine through processA on both channels and returns its steady-state gain in dB,
// from the correlation with the sine over a whole number of cycles after a settling time.
double measureGainDb (ListeningFilterBank& bank, double rate, double hz)
{
    // 0.4 s lets the filter settle before any sample counts.
    const int settle = (int) (rate * 0.4);
    // Round(hz / 2) whole cycles, at least one, make about half a second of signal. For example,
    // 1000 Hz at 48 kHz gives 500 cycles over exactly 24000 frames.
    const double cycles = std::max (1.0, std::round (0.5 * hz));
    const int length = (int) std::round (cycles * rate / hz);
    const double w = 2.0 * pi * hz / rate;

    Audio buffer (1, 512);
    // One complex sum per channel; the sine is fed in blocks of 512, the buffer's size.
    std::complex<double> sum[2] {};
    for (int start = 0; start < settle + length; start += 512)
    {
        const int n = std::min (512, settle + length - start);
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
                *buffer.getSamplePointer (ch, i) = (float) std::sin (w * (start + i));
        bank.processA (buffer, n);
        for (int i = 0; i < n; ++i)
        {
            const int k = start + i;
            if (k < settle)
                continue;
            // Projects the output onto e^(-iwk). For an output G sin(wk + φ) over whole cycles the
            // magnitude is G × length / 2, so 2|sum| / length below gives G.
            for (int ch = 0; ch < 2; ++ch)
                sum[ch] += (double) *buffer.getSamplePointer (ch, i) * std::polar (1.0, -w * k);
        }
    }
    // Both channels must carry the same gain, within 1e-6 per frame.
    EXPECT_NEAR (std::abs (sum[0]), std::abs (sum[1]), 1e-6 * length);
    return 20.0 * std::log10 (2.0 * std::abs (sum[0]) / length);
}

// Butterworth of order 2 (slope + 1) after the bilinear transform prewarped at the cut-off.
double butterworthDb (double rate, double cutoff, double hz, int slope, bool lowPass)
{
    // The ratio of the prewarped tangents is 1 at the cut-off and maps the digital frequency onto
    // the analogue axis.
    const double ratio = std::tan (pi * hz / rate) / std::tan (pi * cutoff / rate);
    const double x = lowPass ? ratio : 1.0 / ratio;
    // |H|² = 1 / (1 + x^(2N)) with order N = 2 (slope + 1). At the cut-off x = 1, so the result is
    // -10 log10 2 ≈ -3.01 dB.
    return -10.0 * std::log10 (1.0 + std::pow (x, 4.0 * (slope + 1)));
}

// Uniform noise in -1..1 from a seeded generator, so every run feeds the same samples.
std::vector<float> noise (int n, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    std::vector<float> out ((size_t) n);
    for (auto& x : out)
        x = value (random);
    return out;
}

// Copies n frames, starting at offset in the two vectors, into channels 0 and 1 of the buffer.
void fill (Audio& buffer, const std::vector<float>& left, const std::vector<float>& right, int offset, int n)
{
    for (int i = 0; i < n; ++i)
    {
        *buffer.getSamplePointer (0, i) = left[(size_t) (offset + i)];
        *buffer.getSamplePointer (1, i) = right[(size_t) (offset + i)];
    }
}
} // namespace

TEST (ListeningFilterBank, MagnitudeMatchesButterworthAtEverySlopeModeAndRate)
{
    // Slope one octave beyond the edge, analogue Butterworth: 12.3, 24.1, 36.1, 48.2 dB (only
    // checked where the bilinear transform bends the response by less than half a decibel).
    const double octaveDb[4] = { -12.30, -24.10, -36.12, -48.16 };

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int slope = 0; slope < 4; ++slope)
        {
            struct Probe
            {
                double hz;
                bool corner;
                bool octave;
            };
            struct Case
            {
                Settings settings;
                std::vector<Probe> probes;
                std::function<double (double)> expected;
            };
            // Low mode is checked as a low-pass at the low edge and High mode as a high-pass at
            // the high edge. Inside is checked as a high-pass at the low edge plus a low-pass at
            // the high edge, whose dB responses add.
            const std::vector<Case> cases {
                { { ListeningFilterBank::low, 1000.0f, 22000.0f, slope },
                  { { 1000.0, true, false }, { 2000.0, false, true }, { 500.0, false, false } },
                  [&] (double hz) { return butterworthDb (rate, 1000.0, hz, slope, true); } },
                { { ListeningFilterBank::high, 20.0f, 1000.0f, slope },
                  { { 1000.0, true, false }, { 500.0, false, true }, { 2000.0, false, false } },
                  [&] (double hz) { return butterworthDb (rate, 1000.0, hz, slope, false); } },
                { { ListeningFilterBank::inside, 250.0f, 4000.0f, slope },
                  { { 250.0, true, false }, { 4000.0, true, false }, { 125.0, false, true }, { 8000.0, false, false }, { 1000.0, false, false } },
                  [&] (double hz) { return butterworthDb (rate, 250.0, hz, slope, false) + butterworthDb (rate, 4000.0, hz, slope, true); } },
            };

            for (const auto& c : cases)
            {
                // Every probe must match the bilinear Butterworth within 0.05 dB. Corner probes
                // must also read -3.01 dB, and octave probes the analogue octave figure within 0.6
                // dB.
                for (const auto& probe : c.probes)
                {
                    SCOPED_TRACE (testing::Message() << rate << " Hz rate, slope " << slope << ", mode " << c.settings.mode
                                                     << ", probe " << probe.hz << " Hz");
                    // A fresh bank for each probe, so no filter state or glide from an earlier
                    // tone carries over.
                    ListeningFilterBank bank;
                    configure (bank, rate, c.settings);
                    const double measured = measureGainDb (bank, rate, probe.hz);
                    EXPECT_NEAR (measured, c.expected (probe.hz), 0.05);
                    if (probe.corner)
                        EXPECT_NEAR (measured, -3.01, 0.05);
                    if (probe.octave)
                        EXPECT_NEAR (measured, octaveDb[slope], 0.6);
                }
            }
        }
    }
}

TEST (ListeningFilterBank, SubBandPassesFortyHertzAndRemovesOneKilohertz)
{
    for (int slope = 0; slope < 4; ++slope)
    {
        SCOPED_TRACE (slope);
        ListeningFilterBank bank;
        // A 10 to 60 Hz band. 40 Hz lies inside and must lose less than 1 dB, while 1 kHz, over
        // four octaves above the upper edge, must be down more than 45 dB even at the gentlest
        // slope.
        configure (bank, 48000.0, { ListeningFilterBank::inside, 10.0f, 60.0f, slope });
        EXPECT_GT (measureGainDb (bank, 48000.0, 40.0), -1.0);
        EXPECT_LT (measureGainDb (bank, 48000.0, 1000.0), -45.0);
    }
}

TEST (ListeningFilterBank, MonoHostStillFiltersBothStreamChannels)
{
    // The model makes stream A stereo even when the host's input is mono.
    ListeningFilterBank bank;
    // Prepared for one channel, yet measureGainDb requires channel 1 to match channel 0, and both
    // to match the slope-0 low-pass.
    bank.prepare (48000.0, 512, 1);
    bank.setOn (true);
    bank.setMode (ListeningFilterBank::low);
    bank.setLowFrequency (1000.0f);
    EXPECT_NEAR (measureGainDb (bank, 48000.0, 2000.0), butterworthDb (48000.0, 1000.0, 2000.0, 0, true), 0.05);
}

TEST (ListeningFilterBank, CutoffStaysBelowHalfTheRate)
{
    for (double rate : { 22050.0, 32000.0 })
    {
        SCOPED_TRACE (rate);
        // 0.49 of the rate is 10804.5 Hz at 22050 and 15680 Hz at 32000, both below the 20000 Hz
        // edge that is asked for.
        const double limit = 0.49 * rate;

        // An edge above the limit filters at the limit.
        ListeningFilterBank low;
        configure (low, rate, { ListeningFilterBank::low, 20000.0f, 22000.0f, 3 });
        EXPECT_NEAR (measureGainDb (low, rate, limit), -3.01, 0.05);
        // 1 kHz is far below the clamped edge and must pass within 0.01 dB.
        EXPECT_NEAR (measureGainDb (low, rate, 1000.0), 0.0, 0.01);

        // The upper "Inside" edge just below 22000 Hz is still engaged (at the limit) ...
        ListeningFilterBank inside;
        configure (inside, rate, { ListeningFilterBank::inside, 100.0f, 21999.0f, 3 });
        EXPECT_NEAR (measureGainDb (inside, rate, limit), -3.01, 0.05);

        // ... and at 22000 Hz it is bypassed, whatever the rate.
        configure (inside, rate, { ListeningFilterBank::inside, 100.0f, 22000.0f, 3 });
        // With that section bypassed the limit frequency passes at 0 dB; the 100 Hz high-pass adds
        // nothing measurable up there.
        EXPECT_NEAR (measureGainDb (inside, rate, limit), 0.0, 0.02);
    }
}

TEST (ListeningFilterBank, BypassedSectionsPassInputUnchanged)
{
    const auto left = noise (4096, 1), right = noise (4096, 2);
    Audio buffer (1, 4096);

    // Never prepared, or switched off: unchanged from the first frame, in any mode.
    for (int mode = -1; mode < 3; ++mode)
    {
        // Mode -1 stands for a bank that is never prepared and runs with mode 0. The others are
        // prepared, but setOn is never called, so the bank stays off.
        ListeningFilterBank bank;
        if (mode >= 0)
            bank.prepare (44100.0, 512, 2);
        bank.setMode (std::max (mode, 0));
        bank.setSlope (3);
        bank.setLowFrequency (200.0f);
        bank.setHighFrequency (2000.0f);
        fill (buffer, left, right, 0, 4096);
        bank.processA (buffer, 4096);
        // The output must equal the input bit for bit from frame 0, with no fade; channel 0 is the
        // one checked.
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (*buffer.getSamplePointer (0, i), left[(size_t) i]) << "mode " << mode << " frame " << i;
    }

    // "Inside" over the whole range: every section bypassed.
    ListeningFilterBank bank;
    // 10 Hz is the lowest edge the bank accepts (see the clamp in the glide test), and 22050 Hz is
    // above 22000. So neither section runs, and both channels must come through bit-exact.
    configure (bank, 44100.0, { ListeningFilterBank::inside, 10.0f, 22050.0f, 2 });
    fill (buffer, left, right, 0, 4096);
    bank.processA (buffer, 4096);
    for (int i = 0; i < 4096; ++i)
    {
        ASSERT_EQ (*buffer.getSamplePointer (0, i), left[(size_t) i]);
        ASSERT_EQ (*buffer.getSamplePointer (1, i), right[(size_t) i]);
    }
}

TEST (ListeningFilterBank, SwitchingOnFadesOverTwentyMilliseconds)
{
    // A high-pass removes DC, so the output shows the fade from dry to filtered.
    ListeningFilterBank bank;
    bank.prepare (44100.0, 512, 2);
    bank.setMode (ListeningFilterBank::high);
    bank.setHighFrequency (1000.0f);
    Audio buffer (1, 2048);
    // Feeds n frames of 1.0 on both channels and filters them in place.
    auto feedDc = [&] (int n) {
        for (int i = 0; i < n; ++i)
            *buffer.getSamplePointer (0, i) = *buffer.getSamplePointer (1, i) = 1.0f;
        bank.processA (buffer, n);
    };
    // The bank is not switched on yet, so DC passes unchanged.
    feedDc (1000);
    EXPECT_EQ (*buffer.getSamplePointer (0, 999), 1.0f);

    bank.setOn (true);
    feedDc (2048);
    // 20 ms at 44.1 kHz is 882 frames, so frame k is the dry DC weighted by 1 - (k + 1)/882 plus
    // the filtered DC, which tends to zero. The first 100 frames are left out to let the
    // high-pass's response to the step die away, and the tolerance is 0.01.
    for (int k = 100; k < 882; ++k)
        ASSERT_NEAR (*buffer.getSamplePointer (0, k), 1.0f - (float) (k + 1) / 882.0f, 0.01f) << k;
    // From 100 frames after the fade on, only the filtered signal remains, within 1e-3 of zero.
    for (int k = 982; k < 2048; ++k)
        ASSERT_NEAR (*buffer.getSamplePointer (0, k), 0.0f, 1e-3f) << k;
}

TEST (ListeningFilterBank, EdgeGlidesLinearlyOverTenMilliseconds)
{
    ListeningFilterBank bank;
    configure (bank, 44100.0, { ListeningFilterBank::low, 100.0f, 22000.0f, 1 });
    Audio buffer (1, 512);
    // A first block leaves the edge at its set value, 100 Hz.
    bank.processA (buffer, 512);
    EXPECT_EQ (bank.getLowEdge(), 100.0f);

    bank.setLowFrequency (1000.0f);
    // 10 ms at 44.1 kHz is 441 frames. Processed one frame at a time, the edge moves 900 / 441 ≈
    // 2.04 Hz per frame, linearly in Hz, and lands exactly on 1000.
    for (int k = 0; k < 441; ++k)
    {
        bank.processA (buffer, 1);
        ASSERT_NEAR (bank.getLowEdge(), 100.0f + 900.0f * (float) (k + 1) / 441.0f, 0.01f) << k;
    }
    EXPECT_EQ (bank.getLowEdge(), 1000.0f);

    // Values outside the range are clamped before they are used.
    bank.setLowFrequency (3.0f);
    // 3 Hz is raised to the 10 Hz minimum; the 512-frame block outlasts the 441-frame glide.
    bank.processA (buffer, 512);
    EXPECT_EQ (bank.getLowEdge(), 10.0f);
}

TEST (ListeningFilterBank, SwitchingNeverGivesNanOrExceedsTheGuard)
{
    for (double rate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        // Six seconds of noise per rate. Stream B gets A's channels swapped, so the two streams
        // differ.
        const int total = (int) rate * 6;
        const auto left = noise (total, 3), right = noise (total, 4);
        // Seeded the same for every rate, so each rate replays the same sequence of changes.
        std::mt19937 random (5);
        // One edge in eight is exactly 10 Hz and one exactly 22000 Hz, the values at which a
        // section is bypassed. The rest are log-uniform from 5 to 30000 Hz, so values beyond both
        // ends of the accepted range are tried too.
        auto edge = [&] {
            const int pick = (int) (random() % 8);
            if (pick == 0)
                return 10.0f;
            if (pick == 1)
                return 22000.0f;
            return (float) std::exp (std::uniform_real_distribution<double> (std::log (5.0), std::log (30000.0)) (random));
        };

        ListeningFilterBank bank;
        bank.prepare (rate, 1024, 2);
        Audio a (1, 1024), b (1, 1024);
        float largest = 0.0f;
        for (int done = 0; done < total;)
        {
            // Each block first changes one setting at random, or none when case 5 is drawn. setOn
            // gets true two times in three, and blocks run 1 to 1024 frames, within the 1024
            // prepared for.
            switch (random() % 6)
            {
                case 0: bank.setOn (random() % 3 != 0); break;
                case 1: bank.setSlope ((int) (random() % 4)); break;
                case 2: bank.setMode ((int) (random() % 3)); break;
                case 3: bank.setLowFrequency (edge()); break;
                case 4: bank.setHighFrequency (edge()); break;
                default: break;
            }
            const int n = std::min (total - done, 1 + (int) (random() % 1024));
            fill (a, left, right, done, n);
            fill (b, right, left, done, n);
            // Half the blocks filter both streams through processB. The other half filter only A
            // and leave B unchecked.
            const bool both = random() % 2 == 0;
            if (both)
                bank.processB (a, b, n);
            else
                bank.processA (a, n);
            for (int ch = 0; ch < 2; ++ch)
            {
                for (int i = 0; i < n; ++i)
                {
                    const float x = *a.getSamplePointer (ch, i);
                    const float y = both ? *b.getSamplePointer (ch, i) : 0.0f;
                    ASSERT_TRUE (std::isfinite (x) && std::isfinite (y)) << "frame " << done + i;
                    largest = std::max ({ largest, std::abs (x), std::abs (y) });
                }
            }
            done += n;
        }
        // The peak over all frames of both streams must stay below the guard level.
        EXPECT_LT (largest, guardLevel);
    }
}

// Parameter changes arrive on another thread while the audio thread filters; run under the
// thread sanitizer build to check the hand-over.
TEST (ListeningFilterBankThreads, SettersFromAnotherThreadWhileProcessing)
{
    ListeningFilterBank bank;
    bank.prepare (48000.0, 256, 2);
    std::atomic<bool> done { false };
    std::thread parameters ([&] {
        // Unsigned: on a loaded machine the loop turns millions of times, past where i * 997
        // fits an int.
        for (unsigned i = 0; ! done.load(); ++i)
        {
            // Each pass changes every setting. The bank is off one pass in five, low edges range
            // over 10 to 2009 Hz, and high edges over 500 to 22499 Hz.
            bank.setOn (i % 5 != 0);
            bank.setSlope ((int) (i % 4));
            bank.setMode ((int) (i % 3));
            bank.setLowFrequency ((float) (10 + (i * 37) % 2000));
            bank.setHighFrequency ((float) (500 + (i * 997) % 22000));
            std::this_thread::yield();
        }
    });

    const auto left = noise (256, 6);
    Audio buffer (1, 256);
    float largest = 0.0f;
    // 2000 blocks of 256 frames, the prepared block size, are filtered in place while the setters
    // run.
    for (int block = 0; block < 2000; ++block)
    {
        fill (buffer, left, left, 0, 256);
        bank.processA (buffer, 256);
        for (int i = 0; i < 256; ++i)
            largest = std::max (largest, std::abs (*buffer.getSamplePointer (0, i)));
    }
    // Stops the setter loop and joins the thread before the checks.
    done = true;
    parameters.join();
    EXPECT_TRUE (std::isfinite (largest));
    EXPECT_LT (largest, guardLevel);
}
