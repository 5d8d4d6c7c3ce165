#include "tracks/SincResampler.h"

#include "common/LogCapture.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

using korvix::SincResampler;
using korvix::SincTableSet;

namespace
{
constexpr int supportedRates[] = { 44100, 48000, 88200, 96000, 176400, 192000 };
using std::numbers::pi;

const SincTableSet& tables()
{
    static juce::SharedResourcePointer<SincTableSet> shared;
    return *shared;
}

float keyOf (float from, float to)
{
    return SincTableSet::quantiseKey (SincTableSet::cutoffFor (from, to, SincTableSet::defaultTaps));
}

float interpolateMono (const SincResampler& rs, const std::vector<float>& source, double position)
{
    float result = 0.0f;
    float* out[] = { &result };
    const float* in[] = { source.data() };
    rs.interpolate (out, 0, in, 1, position, (std::int64_t) source.size());
    return result;
}
} // namespace

TEST (SincTableSet, KeysAndLookups)
{
    const auto& set = tables();
    const std::vector<double> expectedKeys { 0.1007091, 0.1096154, 0.1193093, 0.2014183,
                                             0.2192308, 0.2386185, 0.4028365, 0.4384615 };
    ASSERT_EQ (set.getKeys().size(), expectedKeys.size());
    ASSERT_EQ (set.getTables().size(), expectedKeys.size());

    for (std::size_t i = 0; i < expectedKeys.size(); ++i)
    {
        EXPECT_NEAR (set.getKeys()[i], expectedKeys[i], 2e-7) << i;
        EXPECT_EQ (set.getTables()[i].getNumRows(), SincTableSet::defaultPhases + 1);
        EXPECT_EQ (set.getTables()[i].getRowLength(), 67);
    }

    set.reportMisses(); // start from a clean count

    struct Case
    {
        float from, to;
        double cutoff;
        bool exact;
    };
    const Case cases[] = {
        { 44100, 96000, 0.4384615, true }, { 48000, 192000, 0.4384615, true }, { 96000, 48000, 0.2192308, true }, { 88200, 44100, 0.2192308, true }, { 192000, 44100, 0.1007091, true }, { 48000, 44100, 0.4028365, true }, { 32000, 44100, 0.4384615, true }, // every up-sampling pair shares one table
        { 44100, 32000, 0.2386185, false },                                                                                                                                                                                                                    // nearest table below the 0.318 needed, not the lowest
        { 192000, 22050, 0.1007091, false },                                                                                                                                                                                                                   // nothing that low: the lowest table
    };

    for (const auto& c : cases)
    {
        const auto found = set.find (c.from, c.to);
        EXPECT_NEAR (found.table->getCutoff(), c.cutoff, 2e-7) << c.from << " -> " << c.to;
        EXPECT_EQ (found.exact, c.exact) << c.from << " -> " << c.to;
    }

    // find() never logs (it runs on the audio thread); misses are logged later, one line each.
    korvix::test::LogCapture log;
    const int reported = set.reportMisses();
    EXPECT_EQ (reported, 2);
    EXPECT_EQ (log.lines(), juce::StringArray ({ "Sinc Key Not Found!", "Sinc Key Not Found!" }));

    log.clear();
    EXPECT_NEAR (set.getTable (44100, 32000).getCutoff(), 0.2386185, 2e-7);
    EXPECT_NEAR (set.getTable (32000, 44100).getCutoff(), 0.4384615, 2e-7);
    EXPECT_EQ (log.lines(), juce::StringArray ({ "Sinc Key Not Found!" }));

    EXPECT_EQ (keyOf (44100, 96000), keyOf (48000, 192000));
}

TEST (SincTableSetThreads, OneSharedSetForEveryThread)
{
    const SincTableSet* expected = &tables();
    std::vector<const SincTableSet*> seen (4, nullptr);
    std::vector<std::thread> threads;

    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] {
            juce::SharedResourcePointer<SincTableSet> shared;
            seen[i] = &shared.get();
        });

    for (auto& t : threads)
        t.join();

    for (auto* s : seen)
        EXPECT_EQ (s, expected);
}

TEST (SincTableSet, RowsAreNormalisedAndTheLastRowHasNoSlope)
{
    for (const auto& table : tables().getTables())
    {
        double largestSum = 0.0;

        for (int r = 0; r < table.getNumRows(); ++r)
        {
            double sum = 0.0;
            const auto* row = table.row (r);

            for (int e = 0; e < table.getRowLength(); ++e)
                sum += row[e];

            for (int e = table.getRowLength(); e < table.getRowStride(); ++e)
                EXPECT_EQ (row[e], 0.0f);

            largestSum = std::max (largestSum, sum);
        }

        // 67 entries, each rounded to single precision (2^-24 of itself at most).
        EXPECT_NEAR (largestSum, 0.985, 67 * 0.6e-7) << table.getCutoff();

        // The row read after the last one repeats it: no slope past the last phase.
        const auto* last = table.row (table.getNumRows() - 1);
        for (int e = 0; e < table.getRowStride(); ++e)
            EXPECT_EQ (last[table.getRowStride() + e], last[e]) << e;
    }
}

// Every entry against the closed form: sin (w t) / t under a 4-term Blackman-Harris window over
// the kernel's length, scaled so that the largest row sums to 0.985. Odd and even tap counts,
// and a phase count that is no power of two, so the later rows cannot mirror the earlier ones
// exactly and are computed on their own.
TEST (SincTableSet, EntriesAreTheWindowedSincOfTheirOffset)
{
    struct Shape
    {
        int taps, phases;
    };

    for (const Shape shape : { Shape { 65, 256 }, Shape { 16, 64 }, Shape { 65, 1000 } })
    {
        const SincTableSet set (shape.taps, shape.phases);
        const int rowLength = shape.taps + 2, centre = (shape.taps + 1) / 2;
        const double n = shape.taps + 1;

        for (const auto& table : set.getTables())
        {
            const double w = 2.0 * pi * (double) table.getCutoff();
            std::vector<double> expected;
            double largestSum = 0.0;

            for (int r = 0; r <= shape.phases; ++r)
            {
                double sum = 0.0;

                for (int e = 0; e < rowLength; ++e)
                {
                    const double x = (e - 1) + (double) r / shape.phases;
                    const double t = x - centre;
                    const double y = x / n;
                    const double window = 0.35875 - 0.48829 * std::cos (2.0 * pi * y) + 0.14128 * std::cos (4.0 * pi * y)
                                          - 0.01168 * std::cos (6.0 * pi * y);
                    const double value = (t == 0.0 ? w : std::sin (w * t) / t) * window;
                    expected.push_back (value);
                    sum += value;
                }

                largestSum = std::max (largestSum, sum);
            }

            double worst = 0.0;

            for (int r = 0; r <= shape.phases; ++r)
                for (int e = 0; e < rowLength; ++e)
                    worst = std::max (worst, std::abs (table.row (r)[e]
                                                       - expected[(std::size_t) (r * rowLength + e)] / largestSum * 0.985));

            // Entries are single precision: each within half a unit in the last place of the
            // largest (0.985 x w / pi < 1), 2^-25.
            EXPECT_LT (worst, 3e-8) << shape.taps << " taps, " << shape.phases << " phases, cut-off " << table.getCutoff();
        }
    }
}

TEST (SincResampler, EdgeCasesOfTheRead)
{
    SincResampler rs (tables());
    rs.setInputRate (44100);
    rs.setOutputRate (48000);

    // DC comes out at the tables' 0.985 gain.
    const std::vector<float> dc (1000, 0.5f);
    EXPECT_NEAR (interpolateMono (rs, dc, 500.25), 0.5 * 0.985, 5e-6);

    // An overshooting full-scale edge is clamped to exactly 1.0 (and -1.0).
    std::vector<float> square (1000);
    for (std::size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 100) % 2 == 0 ? 1.0f : -1.0f;

    float largest = 0.0f, smallest = 0.0f;
    for (double p = 150.0; p < 450.0; p += 0.125)
    {
        largest = std::max (largest, interpolateMono (rs, square, p));
        smallest = std::min (smallest, interpolateMono (rs, square, p));
    }
    EXPECT_EQ (largest, 1.0f);
    EXPECT_EQ (smallest, -1.0f);

    // Near the ends the source is read circularly: position 0 sees the last 32 frames.
    juce::Random random (7);
    std::vector<float> noise (500);
    for (auto& s : noise)
        s = random.nextFloat() - 0.5f;

    for (const int shift : { 100, 250 })
    {
        std::vector<float> rotated (noise.size());
        for (std::size_t i = 0; i < noise.size(); ++i)
            rotated[(i + (std::size_t) shift) % noise.size()] = noise[i];

        for (const double p : { 0.0, 0.37, 10.5, 480.9 })
            EXPECT_EQ (interpolateMono (rs, noise, p), interpolateMono (rs, rotated, p + shift)) << p;
    }

    // A ring shorter than the kernel wraps as often as it must (true modulo).
    std::vector<float> tiny { 0.1f, -0.2f, 0.3f, 0.05f, -0.4f };
    std::vector<float> periodic (500);
    for (std::size_t i = 0; i < periodic.size(); ++i)
        periodic[i] = tiny[i % tiny.size()];

    for (const double p : { 0.0, 1.5, 3.75 })
        EXPECT_EQ (interpolateMono (rs, tiny, p), interpolateMono (rs, periodic, p + 250.0)) << p;

    // An empty ring gives silence instead of a read.
    std::vector<float> empty;
    float out = 0.7f;
    float* outs[] = { &out };
    const float* ins[] = { empty.data() };
    rs.interpolate (outs, 0, ins, 1, 12.5, 0);
    EXPECT_EQ (out, 0.0f);

    // At frac 0 the last row (no slope) weighs the frame itself at the kernel's centre.
    const auto* last = rs.getCurrentTable().row (SincTableSet::defaultPhases);
    float centre = 0.0f;
    for (int e = 0; e < 67; ++e)
        centre = std::max (centre, last[e]);
    EXPECT_EQ (last[33], centre);
    std::vector<float> impulse (200, 0.0f);
    impulse[100] = 1.0f;
    EXPECT_EQ (interpolateMono (rs, impulse, 100.0), centre);
    EXPECT_EQ (interpolateMono (rs, impulse, 99.0), last[34]);
}

// A sine through every ordered pair of the supported rates: the output must be the sine at
// the requested position (not one source frame early or late), scaled by the tables' 0.985,
// with an error below -100 dB over the passband (up to the cut-off less the Blackman-Harris
// main-lobe half-width 4 / (taps + 1), as a fraction of the input rate).
TEST (SincResampler, SineThroughEveryRatePairIsAlignedAndClean)
{
    std::string report = "from -> to       cut-off  passband Hz  worst error dB (at Hz)  delay frames\n";
    double worstOverall = -1000.0;

    for (const int from : supportedRates)
        for (const int to : supportedRates)
        {
            if (from == to)
                continue;

            SincResampler rs (tables());
            rs.setInputRate (from);
            rs.setOutputRate (to);
            ASSERT_TRUE (rs.hasOwnTable());

            const double cutoff = rs.getCurrentTable().getCutoff();
            const double edge = (cutoff - 4.0 / (SincTableSet::defaultTaps + 1)) * from;
            const double step = (double) from / to;

            double worst = -1000.0, worstAt = 0.0, worstDelay = 0.0;

            for (int k = 1; k <= 12; ++k)
            {
                // 12 tones spread over the passband, off any simple ratio of the rates.
                const double f = edge * (k - 0.37) / 12.0;
                const double w = 2.0 * pi * f / from;

                std::vector<float> source (8192);
                for (std::size_t i = 0; i < source.size(); ++i)
                    source[i] = (float) (0.5 * std::sin (w * (double) i));

                double error = 0.0, power = 0.0;
                double ys = 0.0, yc = 0.0, ss = 0.0, cc = 0.0, sc = 0.0; // least-squares fit y = a sin + b cos

                for (double p = 100.0; p < (double) source.size() - 100.0; p += step)
                {
                    const double y = interpolateMono (rs, source, p);
                    const double ideal = 0.985 * 0.5 * std::sin (w * p);
                    error += (y - ideal) * (y - ideal);
                    power += ideal * ideal;
                    const double sn = std::sin (w * p), cs = std::cos (w * p);
                    ys += y * sn;
                    yc += y * cs;
                    ss += sn * sn;
                    cc += cs * cs;
                    sc += sn * cs;
                }

                const double db = 10.0 * std::log10 (error / power);
                // Phase of the output against the requested position, in source frames.
                const double det = ss * cc - sc * sc;
                const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
                const double delay = -std::atan2 (b, a) / w;

                EXPECT_LT (db, -100.0) << from << " -> " << to << " at " << f << " Hz";
                EXPECT_LT (std::abs (delay), 1e-4) << from << " -> " << to << " at " << f << " Hz";

                if (db > worst)
                {
                    worst = db;
                    worstAt = f;
                }

                worstDelay = std::max (worstDelay, std::abs (delay));
            }

            worstOverall = std::max (worstOverall, worst);
            char line[160];
            std::snprintf (line, sizeof (line), "%6d -> %6d  %.4f  %10.0f  %8.1f (%6.0f)  %12.1e\n",
                           from, to, cutoff, edge, worst, worstAt, worstDelay);
            report += line;
        }

    RecordProperty ("worst_error_db", std::to_string (worstOverall));
    std::printf ("%s", report.c_str());
}

// The tables hold single-precision rows at fewer phases than the double-precision kernel they
// approximate. Held against that kernel, evaluated in double precision at every tap's exact offset,
// with the bench's tones (1 kHz, and 0.9 x the lower of 0.3 x the input rate and 0.4 x the output
// rate) through every ordered pair of rates: the THD+N (residual after a least-squares sine fit,
// relative to the sine's power) must stay at or below -120 dB.
// Tolerance: ours is the exact kernel's output plus a deviation d, so its residual is at most
// (sqrt (R) + sqrt (D))^2, with R the exact kernel's residual and D the power of d, both relative
// to the sine. Holding -120 dB therefore asks sqrt (D) <= 10^-6 - sqrt (R) for each pair and tone;
// R itself reaches -122 dB (192 to 44.1 kHz), where that leaves D about -135 dB.
TEST (SincResampler, SingleShortTablesStayWithinTheExactKernelsBound)
{
    constexpr int taps = SincTableSet::defaultTaps, half = (taps - 1) / 2, centre = (taps + 1) / 2;
    constexpr double boundDb = -120.0;

    // The kernel of one cut-off at offset x (0 .. taps + 1), normalised as the tables are: by the
    // largest sum of a row at 4096 phases, to 0.985.
    struct Kernel
    {
        explicit Kernel (double cutoff) : w (2.0 * pi * cutoff)
        {
            for (int r = 0; r <= 4096; ++r)
            {
                double sum = 0.0;
                for (int e = 0; e < taps + 2; ++e)
                    sum += raw ((e - 1) + r / 4096.0);
                scale = std::max (scale, sum);
            }
            scale = 0.985 / scale;
        }

        double raw (double x) const
        {
            const double t = x - centre, y = x / (taps + 1);
            const double window = 0.35875 - 0.48829 * std::cos (2.0 * pi * y) + 0.14128 * std::cos (4.0 * pi * y)
                                  - 0.01168 * std::cos (6.0 * pi * y);
            return (t == 0.0 ? w : std::sin (w * t) / t) * window;
        }

        double at (double x) const { return raw (x) * scale; }

        double w, scale = 0.0;
    };

    // Residual after fitting a sin + b cos + c at w, relative to the fitted sine's power.
    const auto residual = [] (const std::vector<double>& y, const std::vector<double>& at, double w) {
        double m[3][3] = {}, v[3] = {};
        for (std::size_t n = 0; n < y.size(); ++n)
        {
            const double basis[3] = { std::sin (w * at[n]), std::cos (w * at[n]), 1.0 };
            for (int i = 0; i < 3; ++i)
            {
                v[i] += basis[i] * y[n];
                for (int j = 0; j < 3; ++j)
                    m[i][j] += basis[i] * basis[j];
            }
        }

        // Gaussian elimination of the 3 x 3 normal equations.
        for (int i = 0; i < 3; ++i)
            for (int k = i + 1; k < 3; ++k)
            {
                const double f = m[k][i] / m[i][i];
                for (int j = i; j < 3; ++j)
                    m[k][j] -= f * m[i][j];
                v[k] -= f * v[i];
            }
        double x[3];
        for (int i = 2; i >= 0; --i)
        {
            x[i] = v[i];
            for (int j = i + 1; j < 3; ++j)
                x[i] -= m[i][j] * x[j];
            x[i] /= m[i][i];
        }

        double error = 0.0, power = 0.0;
        for (std::size_t n = 0; n < y.size(); ++n)
        {
            const double fit = x[0] * std::sin (w * at[n]) + x[1] * std::cos (w * at[n]);
            error += (y[n] - fit - x[2]) * (y[n] - fit - x[2]);
            power += fit * fit;
        }
        return 10.0 * std::log10 (error / power);
    };

    std::string report = "from -> to      tone Hz  exact THD+N dB  ours dB  deviation dB (allowed)\n";

    for (const int from : supportedRates)
        for (const int to : supportedRates)
        {
            if (from == to)
                continue;

            SincResampler rs (tables());
            rs.setInputRate (from);
            rs.setOutputRate (to);
            const Kernel kernel (rs.getCurrentTable().getCutoff());
            const double step = (double) from / to;

            for (const double tone : { 1000.0, std::min (0.3 * from, 0.4 * to) * 0.9 })
            {
                const double w = 2.0 * pi * tone / from;
                std::vector<float> source (6000);
                for (std::size_t i = 0; i < source.size(); ++i)
                    source[i] = (float) (0.5 * std::sin (w * (double) i));

                std::vector<double> ours, exact, at;
                double deviation = 0.0;

                for (double p = 100.0; p < (double) source.size() - 100.0; p += step)
                {
                    const double whole = std::floor (p), frac = p - whole;
                    double y = 0.0;
                    for (int t = 0; t < taps; ++t)
                        y += source[(std::size_t) whole - half + (std::size_t) t] * kernel.at (t + 1 - frac);

                    ours.push_back (interpolateMono (rs, source, p));
                    exact.push_back ((float) y);
                    at.push_back (p);
                    deviation += (ours.back() - y) * (ours.back() - y);
                }

                const double exactDb = residual (exact, at, w), oursDb = residual (ours, at, w);
                // Relative to the sine's power (0.985 x 0.5)^2 / 2 per frame.
                const double devDb = 10.0 * std::log10 (deviation / (double) ours.size() / (0.985 * 0.985 * 0.125));

                EXPECT_LT (exactDb, boundDb) << from << " -> " << to << " at " << tone << " Hz";
                const double allowedDb = 20.0 * std::log10 (std::pow (10.0, boundDb / 20.0) - std::pow (10.0, exactDb / 20.0));
                EXPECT_LE (devDb, allowedDb) << from << " -> " << to << " at " << tone << " Hz";
                EXPECT_LE (oursDb, boundDb) << from << " -> " << to << " at " << tone << " Hz";

                char line[120];
                std::snprintf (line, sizeof (line), "%6d -> %6d  %7.0f  %14.1f  %7.1f  %12.1f (%6.1f)\n",
                               from, to, tone, exactDb, oursDb, devDb, allowedDb);
                report += line;
            }
        }

    std::printf ("%s", report.c_str());
}
