// The meter strip's share of the editor's 40 ms meter cycle: both streams' meter data handed to
// the strip (lamps, bars, read-outs) and the area those widgets cover repainted at a UI scale,
// background included, as the window would. Printed as time per cycle and as a share of the
// cycle's 40 ms (share_of_cycle_pct, from the message thread's CPU time), then a summary line per
// scale with the target. Run under a display server (xvfb-run) like the editor tests.
#include <benchmark/benchmark.h>

#include "core/KorvidanAudioProcessor.h"
#include "tracks/MeterData.h"
#include "ui/KorvidanAudioProcessorEditor.h"
#include "ui/meters/MeterController.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>

namespace
{
constexpr int meterStripFrames = 1920; // 40 ms at 48 kHz
// The message thread's time per cycle with painting, by UI scale, for the summary.
std::map<float, double> meterStripCycleMs;

double meterStripThreadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

void meterStripCycle (benchmark::State& state, float scale, bool paint)
{
    juce::ScopedJuceInitialiser_GUI init;
    KorvidanAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    auto editor = std::make_unique<KorvidanAudioProcessorEditor> (p);
    auto& root = editor->getContent();
    auto& strip = root.getMeterController();
    auto& column = root.getLeftBackground();

    korvix::Audio audio (1, meterStripFrames);
    korvix::MeterSnapshot snapshot (2);
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) column.getWidth() * scale),
                       juce::roundToInt ((float) column.getHeight() * scale), true, juce::SoftwareImageType());
    juce::Rectangle<int> dirty;
    for (int stream = 0; stream < 2; ++stream)
        dirty = dirty.getUnion (strip.getMeter (stream).getBounds()).getUnion (strip.getClipLamp (stream).getBounds());
    for (int i = 0; i < 4; ++i)
        dirty = dirty.getUnion (strip.getPeakValue (i).getBounds()).getUnion (strip.getRmsValue (i).getBounds());

    int cycle = 0;
    double busy = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // A level that moves every cycle, so bars rise and fall and read-outs change.
        const float level = 0.1f + 0.8f * (float) std::abs (std::sin (0.05 * cycle++));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < meterStripFrames; ++i)
                audio.getSamplePointer (ch, 0)[i] = level * (float) std::sin (0.13 * i + ch);
        for (int stream = 0; stream < 2; ++stream)
            p.getModel().getMeterData (stream).process (audio, meterStripFrames);
        state.ResumeTiming();

        const double start = meterStripThreadSeconds();
        for (int stream = 0; stream < 2; ++stream)
        {
            p.getModel().getMeterData (stream).copyTo (snapshot);
            strip.updateMeters (stream, snapshot);
        }
        if (paint)
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.reduceClipRegion (dirty);
            column.paintEntireComponent (g, true);
        }
        busy += meterStripThreadSeconds() - start;
    }

    state.counters["share_of_cycle_pct"] = busy / (double) state.iterations() / 0.040 * 100.0;
    if (paint)
        meterStripCycleMs[scale] = busy / (double) state.iterations() * 1000.0;
}
} // namespace

BENCHMARK_CAPTURE (meterStripCycle, update_only, 1.0f, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (meterStripCycle, update_and_paint_100pct, 1.0f, true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (meterStripCycle, update_and_paint_150pct, 1.5f, true)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [scale, ms] : meterStripCycleMs)
    {
        std::printf ("meter strip per 40 ms cycle, update and paint at scale %.2f: %.3f ms", scale, ms);
        if (scale == 1.0f)
            std::printf (" (target <= 1 ms) %s", ms <= 1.0 ? "ok" : "MISSED");
        std::printf ("\n");
    }
    return 0;
}
