#include "SpectrumTestSupport.h"
#include "TestSignals.h"

#include "analysis/CPanCorrelationMeterAnalyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace zanalysis;
using namespace spectrumtest;

namespace
{
using testsignals::rate;
constexpr int blockFrames = 480; // the meter's 10 ms blocks

// Drives the meter as a stream engine does: enabled and started, fed in chunks of 256 frames
// (waiting instead of dropping when the worker falls behind), results through request and ready.
class MeterDriver
{
public:
    MeterDriver()
    {
        meter.startWorker();
        meter.setSampleRate (rate);
        meter.setEnabled (true);
        meter.start();
    }

    // The meter's own commands run at its next chunk and forget the chunks queued behind it:
    // that chunk goes alone, and feeding goes on once the worker is past it.
    template <typename Command>
    void command (Command&& c)
    {
        c (meter);
        commandsPending = true;
    }

    void feed (const std::vector<double>& left, const std::vector<double>& right)
    {
        for (size_t pos = 0; pos < left.size(); pos += 256)
        {
            const int n = (int) std::min<size_t> (256, left.size() - pos);
            chunk.setSize (2, n);
            std::copy (left.begin() + (long) pos, left.begin() + (long) pos + n, chunk[0]);
            std::copy (right.begin() + (long) pos, right.begin() + (long) pos + n, chunk[1]);
            waitUntil ([this] { return meter.getQueuedBlockCount() < meter.getBlockCapacity() - 1; });
            meter.pushBlock (chunk);
            if (commandsPending)
            {
                sync(); // answered only once the worker is past the chunk
                commandsPending = false;
            }
        }
    }

    // Once every chunk is measured: the published values.
    SPanCorrelationMeterValues sync()
    {
        waitUntil ([this] { return meter.getQueuedBlockCount() == 0; });
        meter.requestResults (0.0);
        waitUntil ([this] { return meter.isResultReady(); });
        return meter.getValues();
    }

    CPanCorrelationMeterAnalyser meter;

private:
    template <typename Predicate>
    static void waitUntil (Predicate done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (! done())
        {
            if (std::chrono::steady_clock::now() > limit)
            {
                ADD_FAILURE() << "the worker did not answer";
                return;
            }
            std::this_thread::yield();
        }
    }

    CArrayGeneric<double> chunk { 0.0, 2, 256 };
    bool commandsPending = false;
};

std::vector<double> silence (int n) { return std::vector<double> ((size_t) n, 0.0); }
} // namespace

TEST (PanCorrelationMeter, CorrelationAndPanOfGeneratedSignals)
{
    const int n = rate;                                              // 1 s: both windows well filled
    const auto tone = sine (n, rate, 1000.0, 0.5 * std::sqrt (2.0)); // rms 0.5
    Noise noise (11);

    struct Case
    {
        const char* name;
        std::vector<double> left, right;
        double correlation, pan, tolerance;
    };
    const Case cases[] = {
        { "identical", tone, tone, 1.0, 0.0, 1.0e-9 },
        { "inverted", tone, scaled (tone, -1.0), -1.0, 0.0, 1.0e-9 },
        { "left only", tone, silence (n), 0.0, -0.99999992, 1.0e-8 },
        { "right at half level", tone, scaled (tone, 0.5), 1.0, (0.25 - 1.0) / (0.25 + 1.0), 1.0e-9 },
        { "silence", silence (n), silence (n), 0.0, 0.0, 0.0 },
        { "independent noise", noise.next (n, 0.5), noise.next (n, 0.5), 0.0, 0.0, 0.05 },
    };

    for (const auto& c : cases)
    {
        MeterDriver d;
        d.feed (c.left, c.right);
        const auto v = d.sync();
        ASSERT_TRUE (v.correlationValid && v.panValid && v.correlationRangeValid && v.panRangeValid) << c.name;
        EXPECT_NEAR (v.correlation, c.correlation, c.tolerance) << c.name;
        EXPECT_NEAR (v.pan, c.pan, c.tolerance) << c.name;
        EXPECT_LE (v.correlationLow, v.correlationHigh) << c.name;
        EXPECT_LE (v.panLow, v.panHigh) << c.name;
    }
}

// After a reset the means count unwritten blocks as 0: a mono signal's correlation rises to 1
// over the first 21 blocks at the default 0.2 s (11 at 0.1 s, which a short time of 0.05 s
// becomes). The live values follow every third block.
TEST (PanCorrelationMeter, MeansRampUpFromAReset)
{
    const auto tone = sine (30 * blockFrames, rate, 1000.0, 0.5);
    const auto blocks = [&] (int from, int count) {
        return std::vector<double> (tone.begin() + from * blockFrames, tone.begin() + (from + count) * blockFrames);
    };

    MeterDriver d;
    d.feed (blocks (0, 10), blocks (0, 10));
    EXPECT_NEAR (d.sync().correlation, 10.0 / 21.0, 1.0e-12);
    d.feed (blocks (10, 2), blocks (10, 2)); // blocks 11 and 12: no update
    EXPECT_NEAR (d.sync().correlation, 10.0 / 21.0, 1.0e-12);
    d.feed (blocks (12, 10), blocks (12, 10));
    EXPECT_NEAR (d.sync().correlation, 1.0, 1.0e-12);

    MeterDriver shortWindow;
    shortWindow.command ([] (auto& m) { m.setTimes (0.05, 4.0); });
    shortWindow.feed (blocks (0, 10), blocks (0, 10));
    EXPECT_NEAR (shortWindow.sync().correlation, 10.0 / 11.0, 1.0e-12);
}

// The range is the 12th to 88th percentile of the newest 4 s of block values.
TEST (PanCorrelationMeter, RangeIsThePercentilesOfTheLongWindow)
{
    const int blocksFed = 451; // the last block updates the live values
    Noise gains (5);
    const auto g = gains.next (blocksFed, 1.0);
    std::vector<double> left, right, pans;
    for (int b = 0; b < blocksFed; ++b)
    {
        const auto s = sine (blockFrames, rate, 1000.0, 0.5); // ten whole periods per block
        const double gain = 0.1 + std::abs (g[(size_t) b]);
        left.insert (left.end(), s.begin(), s.end());
        for (double x : s)
            right.push_back (gain * x);
        pans.push_back ((gain * gain - 1.0) / (gain * gain + 1.0));
    }

    MeterDriver d;
    d.feed (left, right);
    const auto v = d.sync();

    std::vector<double> window (pans.end() - 401, pans.end());
    std::sort (window.begin(), window.end());
    EXPECT_NEAR (v.panLow, window[48], 1.0e-9);   // floor (400 x 0.12 + 0.5)
    EXPECT_NEAR (v.panHigh, window[352], 1.0e-9); // floor (400 x 0.88 + 0.5)
    EXPECT_NEAR (v.correlationLow, 1.0, 1.0e-9);
}

// The history records the mean correlation while running; its view follows the view mode.
TEST (PanCorrelationMeter, HistoryAndItsView)
{
    const auto tone = sine (2 * rate, rate, 1000.0, 0.5);
    MeterDriver d;
    SHistoryViewSettings view;
    view.points = 100;
    d.meter.setHistoryView (view); // fit, 10 s
    d.feed (tone, scaled (tone, -1.0));
    d.sync();

    EXPECT_NEAR (d.meter.getHistoryDuration(), 1.99, 1.0e-9);
    const auto interval = d.meter.getViewInterval();
    EXPECT_NEAR (interval.start, 1.99 - 10.0, 1.0e-9);
    EXPECT_NEAR (interval.end, 1.99, 1.0e-9);
    CArrayGeneric<SValueMinMax> history;
    d.meter.copyHistoryView (history);
    ASSERT_EQ (history.getNumColumns(), 100);
    EXPECT_EQ (history[0][0].minimum, 0.0) << "before the first value: the default pair";
    EXPECT_NEAR (history[0][98].minimum, -1.0, 1.0e-12);
    EXPECT_NEAR (history[0][80].maximum, -1.0 / 21.0, 1.0e-12) << "the ramp of the first ten blocks";
    EXPECT_NEAR (history[0][80].minimum, -10.0 / 21.0, 1.0e-12);

    // Stopped: values go on, the history and its view stand still.
    d.command ([] (auto& m) { m.stop(); });
    d.feed (tone, tone);
    const auto v = d.sync();
    EXPECT_NEAR (v.correlation, 1.0, 1.0e-12);
    EXPECT_NEAR (d.meter.getHistoryDuration(), 1.99, 1.0e-9);

    d.command ([] (auto& m) { m.clearHistory(); });
    d.feed (silence (blockFrames), silence (blockFrames));
    d.sync();
    EXPECT_EQ (d.meter.getHistoryDuration(), 0.0) << "an empty history has no duration";
}
