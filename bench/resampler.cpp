// Cost and quality of the windowed-sinc resampler against libsamplerate's SRC_SINC_MEDIUM_QUALITY
// on the same stereo conversions. Prints ns per output stereo frame, the ratio, and the residual
// of a sine after a least-squares sine fit (THD+N), for both; ours is held to at most -120 dB at
// both tones of every conversion ("ok" or "MISSED").

#include "tracks/SincResampler.h"

#include <samplerate.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Two channels of equal length; both runners take and return this planar form.
struct Stereo
{
    std::vector<float> left, right;
};

// Half-amplitude sine, the right channel one radian ahead of the left, so the two channels differ.
Stereo makeSine (double frequency, int rate, std::size_t frames)
{
    Stereo s { std::vector<float> (frames), std::vector<float> (frames) };
    const double w = 2.0 * pi * frequency / rate;

    for (std::size_t i = 0; i < frames; ++i)
    {
        s.left[i] = (float) (0.5 * std::sin (w * (double) i));
        s.right[i] = (float) (0.5 * std::sin (w * (double) i + 1.0));
    }

    return s;
}

// Residual after fitting a sin + b cos + c at the known output frequency, in dB below the sine.
double residualDb (const std::vector<float>& y, double frequency, int rate, std::size_t first, std::size_t last)
{
    // Accumulates the normal equations over [first, last): m holds the sums of products of the
    // three basis functions, v their products with y.
    const double w = 2.0 * pi * frequency / rate;
    double m[3][3] = {}, v[3] = {};

    for (std::size_t n = first; n < last; ++n)
    {
        const double basis[3] = { std::sin (w * (double) n), std::cos (w * (double) n), 1.0 };
        for (int i = 0; i < 3; ++i)
        {
            v[i] += basis[i] * y[n];
            for (int j = 0; j < 3; ++j)
                m[i][j] += basis[i] * basis[j];
        }
    }

    // Solve the 3 x 3 normal equations (Cramer).
    auto det = [] (double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
               + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    // Cramer's rule: each x[k] is the determinant of m with column k replaced by v, over det(m);
    // x[0] and x[1] are the sine and cosine amplitudes, x[2] the offset.
    const double d = det (m);
    double x[3];
    for (int k = 0; k < 3; ++k)
    {
        double mk[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                mk[i][j] = j == k ? v[i] : m[i][j];
        x[k] = det (mk) / d;
    }

    // The error leaves out the fitted sine and the offset, so it holds only distortion and noise;
    // power is the fitted sine's energy over the same frames, and a ratio of 1e-12 returns -120
    // dB.
    double error = 0.0, power = 0.0;
    for (std::size_t n = first; n < last; ++n)
    {
        const double fit = x[0] * std::sin (w * (double) n) + x[1] * std::cos (w * (double) n);
        error += (y[n] - fit - x[2]) * (y[n] - fit - x[2]);
        power += fit * fit;
    }

    return 10.0 * std::log10 (error / power);
}

template <typename Fn>
double bestSeconds (Fn&& fn)
{
    // The fastest of five timed runs, so one slow run from scheduling or cold caches does not set
    // the result.
    double best = 1e30;
    for (int run = 0; run < 5; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        fn();
        best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// The voices' loop: one interpolated stereo frame per output frame at position += step.
Stereo runOurs (const korvix::SincTableSet& tables, const Stereo& in, int from, int to, std::size_t outFrames)
{
    korvix::SincResampler rs (tables);
    rs.setInputRate (from);
    rs.setOutputRate (to);
    Stereo out { std::vector<float> (outFrames), std::vector<float> (outFrames) };
    float* dest[] = { out.left.data(), out.right.data() };
    const float* src[] = { in.left.data(), in.right.data() };
    // Input frames per output frame: 44100 -> 48000 gives 0.91875, so output frame 1000 is read at
    // input position 918.75.
    const double step = (double) from / to;
    double position = 0.0;

    for (std::size_t n = 0; n < outFrames; ++n, position += step)
        rs.interpolate (dest, (int) n, src, 2, position, (std::int64_t) in.left.size());

    return out;
}

Stereo runLibsamplerate (const Stereo& in, int from, int to, std::size_t outFrames)
{
    std::vector<float> interleavedIn (in.left.size() * 2), interleavedOut (outFrames * 2);
    for (std::size_t i = 0; i < in.left.size(); ++i)
    {
        interleavedIn[2 * i] = in.left[i];
        interleavedIn[2 * i + 1] = in.right[i];
    }

    int error = 0;
    SRC_STATE* state = src_new (SRC_SINC_MEDIUM_QUALITY, 2, &error);
    SRC_DATA data {};
    // libsamplerate's ratio is output over input, the inverse of step in runOurs: 48000 / 44100 ≈
    // 1.088.
    data.src_ratio = (double) to / from;
    const long block = 512; // output frames per call, as a host block would ask
    long inUsed = 0, outMade = 0;

    // Each call asks for at most 512 output frames and offers all remaining input; the offsets
    // advance by what the converter reports it used and made, until enough output exists or the
    // input runs out.
    while (outMade < (long) outFrames && inUsed < (long) in.left.size())
    {
        data.data_in = interleavedIn.data() + 2 * inUsed;
        data.input_frames = (long) in.left.size() - inUsed;
        data.data_out = interleavedOut.data() + 2 * outMade;
        data.output_frames = std::min (block, (long) outFrames - outMade);
        // end_of_input stays 0, so the converter keeps its filter state between calls as for a
        // stream.
        data.end_of_input = 0;
        src_process (state, &data);
        inUsed += data.input_frames_used;
        outMade += data.output_frames_gen;
    }

    src_delete (state);
    Stereo out { std::vector<float> (outFrames), std::vector<float> (outFrames) };
    for (std::size_t i = 0; i < outFrames; ++i)
    {
        out.left[i] = interleavedOut[2 * i];
        out.right[i] = interleavedOut[2 * i + 1];
    }
    return out;
}
} // namespace

int main()
{
    const auto buildStart = std::chrono::steady_clock::now();
    const korvix::SincTableSet tables;
    const double buildMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - buildStart).count();
    std::size_t tableBytes = 0;
    // Memory of the kernel tables: for each, (rows + 1) rows of getRowStride floats.
    for (const auto& t : tables.getTables())
        tableBytes += (std::size_t) (t.getNumRows() + 1) * (std::size_t) t.getRowStride() * sizeof (float);

    std::printf ("kernel tables: %zu, %.1f MB, built in %.0f ms\n\n", tables.getTables().size(), tableBytes / 1e6, buildMs);
    std::printf ("conversion        ours ns/frame  SRC_SINC_MEDIUM ns/frame  ours/SRC   "
                 "THD+N ours / SRC at 1 kHz    at 0.3 x in (<= out 0.4)      target ours <= -120 dB\n");

    const int pairs[][2] = { { 44100, 48000 }, { 48000, 44100 }, { 44100, 96000 }, { 96000, 48000 }, { 88200, 48000 }, { 192000, 44100 }, { 48000, 192000 } };

    for (const auto& pair : pairs)
    {
        const int from = pair[0], to = pair[1];
        // Four seconds of input; the output length keeps the last read position 200 input frames
        // before its end: 44100 -> 48000 gives 176400 input and 176200 x 48000 / 44100 = 191782
        // output frames.
        const std::size_t inFrames = (std::size_t) from * 4;
        const std::size_t outFrames = (std::size_t) ((double) (inFrames - 200) * to / from);

        const auto timing = makeSine (997.0, from, inFrames);
        // Timing uses a 997 Hz sine and is divided by outFrames, giving ns per output stereo
        // frame.
        const double ours = bestSeconds ([&] { runOurs (tables, timing, from, to, outFrames); }) / (double) outFrames * 1e9;
        const double theirs = bestSeconds ([&] { runLibsamplerate (timing, from, to, outFrames); }) / (double) outFrames * 1e9;

        double quality[2][2];
        // The upper tone is 90% of the lower of 0.3 x input rate and 0.4 x output rate: 48000 ->
        // 44100 gives min(14400, 17640) x 0.9 = 12960 Hz.
        const double highTone = std::min (0.3 * from, 0.4 * to) * 0.9;
        const double tones[2] = { 1000.0, highTone };

        for (int k = 0; k < 2; ++k)
        {
            const auto sine = makeSine (tones[k], from, inFrames);
            const auto a = runOurs (tables, sine, from, to, outFrames);
            const auto b = runLibsamplerate (sine, from, to, outFrames);
            // Only the left channel's middle half is fitted, leaving out the first and last
            // quarter of the output, where the conversion starts and the input ends.
            const std::size_t first = outFrames / 4, last = outFrames - outFrames / 4;
            quality[k][0] = residualDb (a.left, tones[k], to, first, last);
            quality[k][1] = residualDb (b.left, tones[k], to, first, last);
        }

        // The target covers only our resampler, at both tones; the libsamplerate figures are
        // printed for comparison.
        const bool met = quality[0][0] <= -120.0 && quality[1][0] <= -120.0;
        std::printf ("%6d -> %6d  %10.1f  %18.1f  %14.2f   %7.1f / %7.1f dB       %7.1f / %7.1f dB (%5.0f Hz)   %s\n",
                     from, to, ours, theirs, ours / theirs, quality[0][0], quality[0][1], quality[1][0], quality[1][1], highTone,
                     met ? "ok" : "MISSED");
    }

    return 0;
}
