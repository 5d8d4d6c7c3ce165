// Throughput of one stream's loudness analyser as a multiple of real time, next to libebur128
// doing the same measurements, in one run. Our analyser runs on its worker, fed 256-frame chunks
// through its block queue as the stream engine feeds it (the feeder waits while the queue is
// full, so the worker sets the pace), with integration running: momentary, short-term,
// integrated, range, true and sample peak, PSR, histories. libebur128 gets the same chunks with
// the same modes, once only fed and once also read every 100 ms as our analyser updates.
// Also times building the history views of a two-hour measurement. Times are CPU times of the
// measuring thread (our worker, or the thread running libebur128), so that other load on the
// machine does not count; the worker's wall time is printed beside them.
#include "BenchSignals.h"
#include "analysis/CLoudnessAnalyser.h"

#include <ebur128.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int seconds = 300;
constexpr int chunkFrames = 256;

struct Signal
{
    int rate;
    std::vector<float> left, right, interleaved;
    int frames() const { return (int) left.size(); }
};

Signal makeSignal (int rate)
{
    Signal s { rate, {}, {}, {} };
    benchsignals::makeProgramme (rate, rate * seconds, s.left, s.right);
    s.interleaved.resize (2 * s.left.size());
    for (size_t i = 0; i < s.left.size(); ++i)
    {
        s.interleaved[2 * i] = s.left[i];
        s.interleaved[2 * i + 1] = s.right[i];
    }
    return s;
}

// CPU seconds used so far by this process's threads of the given name.
double threadCpuSeconds (const std::string& name)
{
    double ticks = 0.0;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::string comm;
        std::getline (std::ifstream (task.path() / "comm"), comm);
        if (comm != name)
            continue;
        std::string stat;
        std::getline (std::ifstream (task.path() / "stat"), stat);
        std::istringstream fields (stat.substr (stat.rfind (')') + 2));
        std::string field;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i == 14 || i == 15) // user and system time
                ticks += std::stod (field);
    }
    return ticks / (double) sysconf (_SC_CLK_TCK);
}

double threadCpuNow()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

template <typename Predicate>
void spinUntil (Predicate p)
{
    while (! p())
        std::this_thread::yield();
}

// The worker's CPU time for the whole signal, its wall time in `wall`, the integrated loudness
// in `result`.
double runOurs (const Signal& s, double& result, double& wall)
{
    zanalysis::CLoudnessAnalyser analyser;
    analyser.startWorker();
    analyser.setSampleRate (s.rate);
    analyser.setEnabled (true);
    analyser.startIntegration();

    zanalysis::CArrayGeneric<double> chunk (0.0, 2, chunkFrames);
    auto load = [&] (int pos) {
        const int n = std::min (chunkFrames, s.frames() - pos);
        chunk.setSize (2, n);
        std::copy (s.left.begin() + pos, s.left.begin() + pos + n, chunk[0]);
        std::copy (s.right.begin() + pos, s.right.begin() + pos + n, chunk[1]);
    };
    auto sync = [&] {
        spinUntil ([&] { return analyser.getQueuedBlockCount() == 0; });
        analyser.requestResults (0.0);
        spinUntil ([&] { return analyser.isResultReady(); });
    };

    // The first chunk runs the queued commands alone (they forget chunks queued behind it).
    load (0);
    analyser.pushBlock (chunk);
    sync();

    const auto t0 = Clock::now();
    const double cpu0 = threadCpuSeconds ("tdthread");
    for (int pos = chunkFrames; pos < s.frames(); pos += chunkFrames)
    {
        load (pos);
        spinUntil ([&] { return analyser.getQueuedBlockCount() < analyser.getBlockCapacity() - 1; });
        analyser.pushBlock (chunk);
    }
    sync();
    const double elapsed = threadCpuSeconds ("tdthread") - cpu0;
    wall = std::chrono::duration<double> (Clock::now() - t0).count();

    zanalysis::SLoudnessAnalyserResults r;
    analyser.copyResults (r);
    result = r.values.integrated.value;
    if (analyser.getDroppedBlockCount() != 0)
        std::printf ("warning: %d chunks dropped\n", analyser.getDroppedBlockCount());
    return elapsed;
}

double runReference (const Signal& s, bool readEvery100ms, double& result)
{
    ebur128_state* st = ebur128_init (2, (unsigned long) s.rate,
                                      EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA
                                          | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_HISTOGRAM);
    const int hop = s.rate / 10;
    int nextRead = hop;
    double m = 0.0, sh = 0.0, i = 0.0, lra = 0.0;

    const double t0 = threadCpuNow();
    for (int pos = 0; pos < s.frames(); pos += chunkFrames)
    {
        const int n = std::min (chunkFrames, s.frames() - pos);
        ebur128_add_frames_float (st, s.interleaved.data() + 2 * (size_t) pos, (size_t) n);
        if (readEvery100ms && pos + n >= nextRead)
        {
            nextRead += hop;
            ebur128_loudness_momentary (st, &m);
            ebur128_loudness_shortterm (st, &sh);
            ebur128_loudness_global (st, &i);
            ebur128_loudness_range (st, &lra);
        }
    }
    ebur128_loudness_global (st, &i);
    const double elapsed = threadCpuNow() - t0;
    ebur128_destroy (&st);
    result = i;
    return elapsed;
}

double best (int runs, const std::function<double (double&)>& run, double& result)
{
    double fastest = 1e30;
    for (int k = 0; k < runs; ++k)
        fastest = std::min (fastest, run (result));
    return fastest;
}

// Time to build an 800-column view over a two-hour history (four such views per request).
double timeTwoHourView()
{
    zanalysis::CValueHistory h (30.0, 3, { zanalysis::kNoValue, zanalysis::kNoValue });
    for (int i = 0; i < 30 * 7200; ++i)
        h.addValue (-23.0 + 10.0 * std::sin (i * 0.001));
    zanalysis::CArrayGeneric<zanalysis::SValueMinMax> view;
    h.setView (800, 0.0, h.getDuration());
    double fastest = 1e30;
    for (int k = 0; k < 20; ++k)
    {
        const auto t0 = Clock::now();
        h.buildView (view);
        fastest = std::min (fastest, std::chrono::duration<double> (Clock::now() - t0).count());
    }
    return fastest;
}

} // namespace

int main()
{
    std::printf ("one stream, %d s stereo programme-like signal, %d-frame chunks, best of 3, CPU time of the measuring thread\n",
                 seconds, chunkFrames);
    std::printf ("%-46s %7s %10s %12s\n", "", "rate", "CPU ms", "x real time");
    for (const int rate : { 48000, 44100 })
    {
        const auto s = makeSignal (rate);
        double ours = 0.0, fed = 0.0, read = 0.0, wall = 1e30;
        const double oursTime = best (
            3, [&] (double& r) {
                double w = 0.0;
                const double t = runOurs (s, r, w);
                wall = std::min (wall, w);
                return t;
            },
            ours);
        const double fedTime = best (
            3, [&] (double& r) { return runReference (s, false, r); }, fed);
        const double readTime = best (
            3, [&] (double& r) { return runReference (s, true, r); }, read);

        auto row = [&] (const char* what, double t, double i) {
            std::printf ("%-46s %7d %10.1f %12.0f   I = %.2f\n", what, rate, t * 1e3, seconds / t, i);
        };
        row ("loudness analyser on its worker", oursTime, ours);
        std::printf ("%-46s %7d %10.1f %12.0f   (wall time: feed to last result)\n", "", rate, wall * 1e3, seconds / wall);
        row ("libebur128, same modes, fed only", fedTime, fed);
        row ("libebur128, same modes, read every 100 ms", readTime, read);
        std::printf ("%-46s %7d %23.2f\n", "speed ratio ours / libebur128 (read)", rate, readTime / oursTime);
    }

    std::printf ("\nhistory view, 800 columns over 2 h of values: %.3f ms\n", timeTwoHourView() * 1e3);
    return 0;
}
