// What the editor costs on the message thread, with the software renderer under a display server
// (xvfb-run, like the editor tests). Sections (--only=displays,editor,curve,pacing,realtime):
//  - displays: paint time per frame of each analysis display, painted with its children into an
//    image at the UI scales 0.75 to 1.5, with data the analysis engines made from programme-like
//    audio on both streams; the drawers' log lines go to the log file as built.
//  - editor: the whole editor painted once into an image on each tab (what a tab switch, an expose
//    or a resize costs), per scale, with the pages fed by the same engines.
//  - curve: `drawCurve` of a spectrum peak's opaque fill, with and without its transparency layer,
//    and how many pixels the two differ in.
//  - pacing: the editor's graph pacing alone (no window, nothing painting) with fake engines
//    that are ready at once and that need 30 ms.
//  - realtime: the real engines fed by a thread calling processBlock paced in real time (A and a
//    reference file on B), the editor in a window on the spectrum page: graph paints per second,
//    the message thread's busy share and the drawers' log lines (time spent writing, bytes).
// Each figure is printed with its target and "ok" or "MISSED". Options: --seconds=S (pacing and
// realtime windows, default 10), --only=SECTIONS, --png=FOLDER (pictures of the painted displays
// and editor pages).
#include "BenchSignals.h"

#include "analysis/Analyzer.h"
#include "analysis/graphs/CSpectrumAnalyserGraph.h"
#include "core/Audio.h"
#include "core/Constants.h"
#include "core/KorvidanAudioProcessor.h"
#include "core/KorvixLogger.h"
#include "tests/common/EngineTestSupport.h"
#include "tools/host/X11Support.h"
#include "ui/KorvidanAudioProcessorEditor.h"
#include "ui/meters/CorrelationDisplay.h"
#include "ui/meters/LoudnessDisplay.h"
#include "ui/meters/SpectralPan.h"
#include "ui/meters/SpectrumDisplay.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <time.h>
#include <vector>

namespace juce
{
// Forward declaration so the file can drive the message queue by hand: with true it returns false
// at once when nothing is pending, with false it blocks until a message arrives.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
using PaintClock = std::chrono::steady_clock;
// Sample rate of every engine, processor, programme signal and reference file in this file.
constexpr double paintRate = 48000.0;
// Block size for the engines and the processor; in the realtime feeder one block is 512 / 48000 ≈
// 10.67 ms of audio.
constexpr int paintBlock = 512;
// Indexed by the "UI Scale" parameter value: editorSection sets choice 0..3 and paints at
// paintScales[choice]; realtimeSection uses choices 1 and 3, that is 1.0 and 1.5.
constexpr float paintScales[] = { 0.75f, 1.0f, 1.25f, 1.5f };
// Ordered as the values 0..5 of the "Selected Tab" parameter; used only for printed labels and
// picture names.
const char* const tabNames[] = { "Playback", "Spectrum", "Correlation", "Stereo Image", "Dynamics", "Loudness" };

// CPU time used by the calling thread alone, so a difference of two readings leaves out time spent
// blocked or waiting for a core; used for the paint CPU figures and the message thread's busy
// share.
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

double secondsSince (PaintClock::time_point start)
{
    return std::chrono::duration<double> (PaintClock::now() - start).count();
}

// Runs only what is already queued and returns when the queue is empty.
void pumpPending()
{
    // The 100000 cap ends the loop even if handlers keep posting new messages.
    for (int i = 0; i < 100000 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
}

// Runs the message loop as an application does (blocking until something arrives) for that long.
void runMessageLoop (double seconds)
{
    bool done = false;
    // The timer's callback runs on this thread inside one of the dispatches below, so the flag
    // needs no synchronisation.
    juce::Timer::callAfterDelay ((int) (seconds * 1000.0), [&done] { done = true; });
    while (! done)
        juce::dispatchNextMessageOnSystemQueue (false);
}

// Paint or wait times in ms; figureOf fills only median and p95, and paintFrames adds the CPU
// pair.
struct Figure
{
    double median = 0.0, p95 = 0.0;
    double cpuMedian = 0.0, cpuP95 = 0.0; // the thread's CPU time, without the time it waited for a core
};

// Takes the vector by value so sorting leaves the caller's order alone. The vector must not be
// empty; the realtime section checks that before calling. For 300 values the median is element 150
// and p95 is element 285; for 20 values they are elements 10 and 19, where the min keeps p95
// inside the vector.
Figure figureOf (std::vector<double> ms)
{
    std::sort (ms.begin(), ms.end());
    return { ms[ms.size() / 2], ms[std::min (ms.size() - 1, (ms.size() * 95) / 100)] };
}

const char* verdict (bool met) { return met ? "ok" : "MISSED"; }

// With --png=FOLDER, pictures of what was painted, to look at.
juce::File pngFolder;

// Does nothing unless --png gave a folder. Spaces and commas become dashes, so "spectral pan" at
// 1.25 is written as spectral-pan-1.25.png.
void writePicture (juce::Component& component, float scale, const juce::String& name)
{
    if (pngFolder == juce::File())
        return;
    pngFolder.createDirectory();
    const auto file = pngFolder.getChildFile (name.replaceCharacters (" ,", "--") + ".png");
    // Deleted first because a JUCE FileOutputStream on an existing file writes at its end, which
    // would leave older bytes ahead of the new picture.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // The snapshot is taken at the same scale that was timed, clipped to the component's bounds.
    juce::PNGImageFormat().writeImageToStream (component.createComponentSnapshot (component.getLocalBounds(), true, scale), out);
}

// Paints the component with its children into an image of its size at the scale, `frames` times
// after `warmUp` frames, and returns the paint times in ms.
Figure paintFrames (juce::Component& component, float scale, int warmUp, int frames)
{
    // The image holds the scaled size, e.g. 912 x 400 at 1.25 gives 1140 x 500, and uses the
    // software image type so the software renderer is what gets timed. It is cleared once, not
    // between frames, so each frame paints over the last.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true, juce::SoftwareImageType());
    std::vector<double> ms, cpuMs;
    for (int i = 0; i < warmUp + frames; ++i)
    {
        const auto start = PaintClock::now();
        const double cpuStart = threadCpuSeconds();
        {
            // The Graphics lives in its own scope so its destruction falls inside the timed span,
            // which ends only after the brace.
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            // true ignores the component's own alpha level, as for a top-level paint.
            component.paintEntireComponent (g, true);
        }
        // Warm-up frames are painted but not recorded, keeping one-off costs of the first paints
        // out of the figures.
        if (i >= warmUp)
        {
            ms.push_back (secondsSince (start) * 1000.0);
            cpuMs.push_back ((threadCpuSeconds() - cpuStart) * 1000.0);
        }
    }
    auto f = figureOf (ms);
    const auto cpu = figureOf (cpuMs);
    f.cpuMedian = cpu.median;
    f.cpuP95 = cpu.p95;
    return f;
}

// Depth-first search that checks the root itself first and returns the first match in child order,
// or nullptr when no component in the tree has that type.
template <typename Type>
Type* findComponent (juce::Component& root)
{
    if (auto* found = dynamic_cast<Type*> (&root))
        return found;
    for (auto* child : root.getChildren())
        if (auto* found = findComponent<Type> (*child))
            return found;
    return nullptr;
}

// Sets a model parameter by section and index, marked as a model change.
void setModelParameter (KorvidanAudioProcessor& processor, const std::string& section, int index, double value)
{
    processor.getModel().getParameterManager().setValue ({ section, index }, value, nullptr, korvix::changeSourceModel);
}

// Applies a model change the way the editor's 40 ms timer does, then lets posted messages run.
void settleEditor (KorvidanAudioProcessor& processor)
{
    // Three rounds so that changes made while one round's messages are handled get flushed and
    // dispatched by the next round; longer chains are not waited for.
    for (int i = 0; i < 3; ++i)
    {
        processor.getModel().getParameterManager().flushPendingNotifications();
        pumpPending();
    }
}

//==============================================================================
// Two stream engines fed with programme-like audio, different on A and B, at several times real
// time but never faster than their workers take it.
struct FedAnalyzer
{
    // The streams are filled once here and replayed by feed; the two calls differ only in their
    // first argument, which is what makes A's audio differ from B's.
    FedAnalyzer()
    {
        analyzer.createStreamEngines();
        analyzer.getSettings().graphWidth = 880; // the editor's axis lengths at 912 x 400
        analyzer.getSettings().graphHeight = 350;
        // The graph size set above takes effect only through applySettings, as with the plot type
        // in fillDisplays.
        analyzer.applySettings();
        std::vector<float> left, right;
        for (int s = 0; s < 2; ++s)
        {
            benchsignals::makeProgramme ((int) paintRate + 331 * s, length, left, right);
            std::copy (left.begin(), left.end(), streams[s]->getSamplePointer (0, 0));
            std::copy (right.begin(), right.end(), streams[s]->getSamplePointer (1, 0));
        }
    }

    // Feeds `seconds` of audio in 512-sample blocks, e.g. 4 s is 192000 samples, that is 375
    // blocks.
    void feed (double seconds)
    {
        korvix::Audio a (1, paintBlock), b (1, paintBlock);
        korvix::Audio* pointers[2] { &a, &b };
        for (int done = 0; done < (int) (seconds * paintRate); done += paintBlock)
        {
            // Wraps over the 10 s streams, taking the offset modulo length - 512 so a block never
            // reads past the end.
            const int at = done % (length - paintBlock);
            for (int s = 0; s < 2; ++s)
                for (int c = 0; c < 2; ++c)
                    std::copy_n (streams[s]->getSamplePointer (c, at), paintBlock, pointers[s]->getSamplePointer (c, 0));
            analyzer.processStreams (pointers, paintBlock);
            for (auto* engine : analyzer.getStreamEngines())
                enginetest::waitForRoom (*engine, paintBlock);
            // Every second block: 48000 / 512 / 2 ≈ 47 requests per second of audio.
            if ((done / paintBlock) % 2 == 0) // graph requests at about 47 per second of audio
            {
                // These locals hide the audio buffers a and b; the snapshots are discarded, and
                // the cycle only keeps the engines' graph path running during the feed.
                const zanalysis::SAnalysisGraphSnapshot *a = nullptr, *b = nullptr;
                cycle (a, b);
            }
            // A 512-sample block is 10.67 ms of audio, so 1.3 ms per block is about 8.2x real
            // time, if the engines keep up.
            std::this_thread::sleep_for (std::chrono::microseconds (1300)); // about 8x real time
        }
    }

    // One graph cycle on both engines; the snapshots stay valid until the next cycle.
    bool cycle (const zanalysis::SAnalysisGraphSnapshot*& a, const zanalysis::SAnalysisGraphSnapshot*& b)
    {
        const auto& engines = analyzer.getStreamEngines();
        a = enginetest::runGraphCycle (*engines[0]);
        b = enginetest::runGraphCycle (*engines[1]);
        return a != nullptr && b != nullptr;
    }

    // Cycles until both snapshots hold every spectral part.
    bool completeCycle (const zanalysis::SAnalysisGraphSnapshot*& a, const zanalysis::SAnalysisGraphSnapshot*& b)
    {
        const auto complete = [] (const zanalysis::SAnalysisGraphSnapshot* s) { return s != nullptr && s->spectrumValid && s->spectralPanValid && s->spectralCorrelationValid; };
        // Gives up after 200 tries, at least 2 s of sleeping, leaving a and b at whatever the last
        // cycle returned.
        for (int i = 0; i < 200; ++i)
        {
            if (cycle (a, b) && complete (a) && complete (b))
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return false;
    }

    // The engines as the graph interface type that setGraphEngines takes, in the order A, B.
    std::vector<zanalysis::IAnalysisStreamGraphInterface*> graphInterfaces()
    {
        return { analyzer.getStreamEngines().begin(), analyzer.getStreamEngines().end() };
    }

    // 10 s at 48 kHz, 480000 samples per channel.
    static constexpr int length = 48000 * 10;
    korvix::Analyzer analyzer { paintRate };
    std::unique_ptr<korvix::Audio> streams[2] { std::make_unique<korvix::Audio> (1, length), std::make_unique<korvix::Audio> (1, length) };
};

//==============================================================================
// The analysis displays on their own, each 912 x 400 as on its page, overlaid layout.
struct DisplaySet
{
    // Only the four spectral and correlation displays take the parameter delegate; the two
    // loudness displays are built without one.
    explicit DisplaySet (korvix::ParameterDelegate* delegate)
        : curves (delegate), bars (delegate), correlation (delegate), pan (delegate)
    {
        for (juce::Component* c : std::initializer_list<juce::Component*> { &curves, &bars, &correlation, &pan, &history, &dynamics })
            c->setSize (912, 400);
        // Both loudness displays get two streams in the overlaid layout, and the second is
        // switched to its dynamics view.
        history.setStreamLayout (2);
        dynamics.setStreamLayout (2);
        dynamics.setDynamicsMode (true);
    }

    korvix::SpectrumDisplay curves, bars;
    korvix::CorrelationDisplay correlation;
    korvix::SpectralPan pan;
    korvix::LoudnessDisplay history, dynamics;
};

// Stream A's side of the graph receives both snapshots, and stream B's side only its own.
template <typename Display>
void deliverTo (Display& display, const zanalysis::SAnalysisGraphSnapshot& a, const zanalysis::SAnalysisGraphSnapshot& b)
{
    display.getGraph().setStreamAData (a, b);
    display.getGraph().setStreamBData (b);
}

// Three phases, each returning false if the engines give no complete snapshot or an empty result.
// First spectrum, pan and correlation after 4 s of audio; then the loudness histories after 8 s
// more; then the 3rd-octave bars after a plot type change and 3 s more. It restores plot type 0 at
// the end.
bool fillDisplays (DisplaySet& set, FedAnalyzer& fed)
{
    const zanalysis::SAnalysisGraphSnapshot *a = nullptr, *b = nullptr;
    fed.feed (4.0);
    // A snapshot that is complete can still carry a curve with no columns, which is why the column
    // count is checked as well.
    if (! fed.completeCycle (a, b) || a->spectrumPeak.getCurve().getNumColumns() == 0)
        return false;
    deliverTo (set.curves, *a, *b);
    deliverTo (set.correlation, *a, *b);
    deliverTo (set.pan, *a, *b);
    std::printf ("  data: spectrum curve %d points, spectral pan %d, correlation %d\n", a->spectrumPeak.getCurve().getNumColumns(),
                 a->spectralPanAverage.getCurve().getNumColumns(), a->spectralCorrelationAverage.getCurve().getNumColumns());

    // The loudness histories at 1000 columns, over more than their 10 s window.
    const double noRange[2] { 0.0, 0.0 };
    for (auto* engine : fed.analyzer.getStreamEngines())
        engine->setLoudnessHistoryView (1000, 0, noRange, 10.0, 10.0);
    // 4 s plus these 8 s makes 12 s of history, more than the 10 s window the view asks for.
    fed.feed (8.0);
    if (! fed.completeCycle (a, b))
        return false;
    // The loudness displays take each stream by index rather than through their graph.
    for (auto* display : { &set.history, &set.dynamics })
    {
        display->setStreamData (0, *a);
        display->setStreamData (1, *b);
    }
    std::printf ("  data: loudness history %d columns (momentary, short-term, integrated), dynamics %d\n",
                 a->loudness.shortTermHistory.getNumColumns(), a->loudness.dynamicsHistory.getNumColumns());

    fed.analyzer.getSettings().plotType = 2; // "3rd Octave"
    fed.analyzer.applySettings();
    fed.feed (3.0);
    // After the plot type change the bars, not the curve, are what must hold columns.
    if (! fed.completeCycle (a, b) || a->spectrumPeak.getBars().getNumColumns() == 0)
        return false;
    deliverTo (set.bars, *a, *b);
    std::printf ("  data: spectrum bars %d\n", a->spectrumPeak.getBars().getNumColumns());
    fed.analyzer.getSettings().plotType = 0;
    fed.analyzer.applySettings();
    return true;
}

// Targets by scale: 0.75 within those of 1.0, 1.25 within those of 1.5.
bool isLargeScale (float scale) { return scale > 1.1f; }

// Uses the delegate of an editor that main keeps alive for the whole section. Every display is
// timed at every scale, 24 rows in all.
void displaysSection (korvix::ParameterDelegate& delegate)
{
    std::printf ("\ndisplays: paint per frame into an image with children, 300 frames after 30 warm-up, log lines on\n");
    FedAnalyzer fed;
    DisplaySet set (&delegate);
    if (! fillDisplays (set, fed))
    {
        std::printf ("  the engines gave no complete snapshot\n");
        return;
    }

    const std::pair<const char*, juce::Component*> cases[] = {
        { "spectrum curves, peak and average", &set.curves },
        { "spectrum 3rd-octave bars", &set.bars },
        { "correlation, range and legends", &set.correlation },
        { "spectral pan", &set.pan },
        { "loudness history, 3 traces x 2", &set.history },
        { "dynamics view with legend", &set.dynamics },
    };
    std::printf ("  %-36s %5s  %8s %8s   %-26s  %s\n", "display", "scale", "median", "p95", "target median / p95 (ms)",
                 "CPU median / p95");
    for (const auto& [name, component] : cases)
        for (const float scale : paintScales)
        {
            const auto f = paintFrames (*component, scale, 30, 300);
            writePicture (*component, scale, juce::String (name) + " " + juce::String (scale));
            // Targets of 8 ms median and 12 ms p95 at 0.75 and 1.0, and 13 and 18 ms at 1.25 and
            // 1.5. A row passes only if both are met.
            const double medianTarget = isLargeScale (scale) ? 13.0 : 8.0, p95Target = isLargeScale (scale) ? 18.0 : 12.0;
            std::printf ("  %-36s %5.2f  %8.2f %8.2f   <= %2.0f / <= %2.0f  %-10s  %6.2f / %6.2f\n", name, scale, f.median, f.p95,
                         medianTarget, p95Target, verdict (f.median <= medianTarget && f.p95 <= p95Target), f.cpuMedian, f.cpuP95);
        }
}

//==============================================================================
// drawCurve alone over the spectrum plot, with and without the layer for its opaque fill.
class CurveBenchGraph : public zanalysis::CSpectrumAnalyserGraph
{
public:
    // Sets the graph's layer flag for a single drawCurve call and clears it again, so the graph is
    // left with the flag off.
    void drawPeak (juce::Graphics& g, const zanalysis::SSpectrumResults& peak, bool layer)
    {
        opaqueCurveFillLayer = layer;
        drawCurve (g, peak.getCurve(), getCurveRange(), streamAStyle.spectrumPeakFill, {}, 0.0f); // as the graph fills it
        opaqueCurveFillLayer = false;
    }

    // Exposes the style's fill colour so its alpha can be printed.
    juce::Colour peakFill() const { return streamAStyle.spectrumPeakFill; }
};

void curveSection()
{
    std::printf ("\ncurve: drawCurve of a spectrum peak's opaque fill over an 860 x 350 plot, 300 calls after 30\n");
    FedAnalyzer fed;
    fed.feed (4.0);
    const zanalysis::SAnalysisGraphSnapshot *a = nullptr, *b = nullptr;
    if (! fed.completeCycle (a, b))
        return;
    // A copy of the peak results, so the data drawn no longer depends on the snapshot, which stays
    // valid only until the next cycle.
    zanalysis::SSpectrumResults peak;
    peak.copyFrom (a->spectrumPeak);
    CurveBenchGraph graph;
    std::printf ("  fill colour alpha %d, %d points\n", graph.peakFill().getAlpha(), peak.getCurve().getNumColumns());

    for (const float scale : { 1.0f, 1.5f })
    {
        juce::Image images[2];
        Figure figures[2];
        for (const bool layer : { true, false })
        {
            // Index 0 holds the run with the layer and index 1 the run without it; figures uses
            // the same mapping.
            auto& image = images[layer ? 0 : 1];
            image = juce::Image (juce::Image::ARGB, juce::roundToInt (860 * scale), juce::roundToInt (350 * scale), true,
                                 juce::SoftwareImageType());
            std::vector<double> ms;
            for (int i = 0; i < 330; ++i)
            {
                // Cleared before each draw, outside the timed span, so every call starts from the
                // same background and both final images compare like with like.
                image.clear (image.getBounds(), juce::Colour (0xff2a2a2e)); // a plot's dark grey
                const auto start = PaintClock::now();
                {
                    juce::Graphics g (image);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    graph.drawPeak (g, peak, layer);
                }
                if (i >= 30)
                    ms.push_back (secondsSince (start) * 1000.0);
            }
            figures[layer ? 0 : 1] = figureOf (ms);
        }
        // Compares the two final images pixel by pixel on the largest red, green or blue
        // difference, ignoring alpha. The printed ratio is the median without the layer over the
        // median with it, so above 1 means the layer was faster.
        int differing = 0, largest = 0;
        for (int y = 0; y < images[0].getHeight(); ++y)
            for (int x = 0; x < images[0].getWidth(); ++x)
            {
                const auto p = images[0].getPixelAt (x, y), q = images[1].getPixelAt (x, y);
                const int d = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                          std::abs (p.getBlue() - q.getBlue()) });
                differing += d > 0 ? 1 : 0;
                largest = std::max (largest, d);
            }
        std::printf ("  scale %.2f: with the layer median %.3f ms p95 %.3f ms; without median %.3f ms p95 %.3f ms; "
                     "ratio %.2f; %d pixels differ, by at most %d levels\n",
                     scale, figures[0].median, figures[0].p95, figures[1].median, figures[1].p95,
                     figures[1].median / figures[0].median, differing, largest);
    }
}

//==============================================================================
// The whole editor painted on each tab, per UI scale, its pages fed by running engines.
void editorSection()
{
    std::printf ("\neditor: the whole editor painted once into an image, per tab and scale (median and p95 of 20 after 3)\n");
    FedAnalyzer fed;
    fed.feed (4.0);
    // The processor supplies the editor and its parameters, while the graphs are driven by the fed
    // engines passed in below, not by the processor's own.
    KorvidanAudioProcessor processor;
    processor.prepareToPlay (paintRate, paintBlock);
    auto editor = std::make_unique<KorvidanAudioProcessorEditor> (processor);
    auto& root = editor->getContent();
    root.setGraphEngines (fed.graphInterfaces());
    settleEditor (processor);

    std::printf ("  %-6s %-13s %8s %8s   %-24s  %s\n", "scale", "tab", "median", "p95", "target median (ms)", "CPU median / p95");
    // The parameter value equals the index into paintScales, so choice 0..3 gives 0.75 to 1.5.
    for (int choice = 0; choice < 4; ++choice)
    {
        const float scale = paintScales[choice];
        setModelParameter (processor, korvix::globalSection, 7, choice); // "UI Scale"
        settleEditor (processor);
        for (int tab = 0; tab < 6; ++tab)
        {
            setModelParameter (processor, korvix::globalSection, 3, tab); // "Selected Tab"
            settleEditor (processor);
            // Let the pacing deliver the engines' results to the page and any fade finish.
            const auto start = PaintClock::now();
            // 0.4 s of dispatching with 2 ms sleeps before painting; the engines are not fed in
            // this section, so the results come from the 4 s fed above.
            while (secondsSince (start) < 0.4)
            {
                pumpPending();
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
            // 3 warm-up and 20 timed paints of the editor's content. Only the median is judged,
            // against 30 ms at 0.75 and 1.0 and 60 ms at 1.25 and 1.5.
            const auto f = paintFrames (root, scale, 3, 20);
            writePicture (root, scale, juce::String ("editor ") + tabNames[tab] + " " + juce::String (scale));
            const double target = isLargeScale (scale) ? 60.0 : 30.0;
            std::printf ("  %-6.2f %-13s %8.2f %8.2f   <= %2.0f  %-16s  %6.2f / %6.2f\n", scale, tabNames[tab], f.median, f.p95, target,
                         verdict (f.median <= target), f.cpuMedian, f.cpuP95);
        }
    }
    // Destroyed and its posted messages run while the processor and the engines it was given still
    // exist.
    editor.reset();
    pumpPending();
}

//==============================================================================
// A stream engine as the editor's pacing sees it, ready at once or after a delay; records when it
// was asked and whether it was asked while busy.
class PacingEngine : public zanalysis::IAnalysisStreamGraphInterface
{
public:
    // secondsToReady is the time from a request until isGraphUpdateReady turns true; 0 makes it
    // ready at every check.
    explicit PacingEngine (double secondsToReady) : delay (secondsToReady) {}

    // A request made while the previous one is not yet ready counts as made while busy. The stored
    // stamp is the pacing's last clock reading through `clock`, which must be set before the first
    // request. readiness is measured from the real time.
    void requestGraphUpdate() override
    {
        if (! isReadyAt (juce::Time::getMillisecondCounterHiRes() / 1000.0))
            ++requestsWhileBusy;
        requests.push_back (*clock);
        requestedAt = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    }
    bool isGraphUpdateReady() override { return isReadyAt (juce::Time::getMillisecondCounterHiRes() / 1000.0); }
    // Counts each fetch and always returns the same default-built snapshot.
    const zanalysis::SAnalysisGraphSnapshot* getGraphData() override
    {
        ++deliveries;
        return &snapshot;
    }

    // The settings the editor pushes to an engine are ignored here.
    void setSpectrumPlotType (int) override {}
    void setSpectrumDisplayRange (int, double, double) override {}
    void setSpectrumGridFrequencies (const zanalysis::CValueList<double>&, const zanalysis::CValueList<double>&) override {}
    void setSpectralPanPlotType (int) override {}
    void setSpectralPanDisplayRange (int, double, double) override {}
    void setSpectralPanGridFrequencies (const zanalysis::CValueList<double>&, const zanalysis::CValueList<double>&) override {}
    void setSpectralCorrelationPlotType (int) override {}
    void setSpectralCorrelationDisplayRange (int, double, double) override {}
    void setSpectralCorrelationGridFrequencies (const zanalysis::CValueList<double>&, const zanalysis::CValueList<double>&) override {}
    void setLoudnessHistoryView (int, int, const double*, double, double) override {}
    void setLoudnessHistoryTraces (bool, bool, bool) override {}
    void setLoudnessDistributionView (int, int, const double*) override {}
    void setDynamicsDistributionView (int, int, const double*) override {}
    void setDynamicsWindowLength (double) override {}
    void setCorrelationMeterHistoryView (int, int, const double*, double, double) override {}

    // Points at the time the pacing read last; requests hold those values in seconds.
    const double* clock = nullptr;
    std::vector<double> requests;
    int requestsWhileBusy = 0;
    int deliveries = 0;

private:
    // Ready when nothing was ever asked, or once `delay` has passed since the last request.
    bool isReadyAt (double now) const { return requests.empty() || now - requestedAt >= delay; }

    double requestedAt = 0.0;

    double delay;
    zanalysis::SAnalysisGraphSnapshot snapshot;
};

// For each delay a fresh editor runs the real message loop for `seconds` while nothing is painted.
// It is judged on the rate engine A's results are fetched, the shortest gap between A's requests,
// and requests made while busy on either engine.
void pacingSection (double seconds)
{
    std::printf ("\npacing: the editor's graph timer alone over %.0f s (no window, nothing painting), fake engines\n", seconds);
    KorvidanAudioProcessor processor;
    processor.prepareToPlay (paintRate, paintBlock);
    for (const double delay : { 0.0, 0.030 })
    {
        auto editor = std::make_unique<KorvidanAudioProcessorEditor> (processor);
        PacingEngine a (delay), b (delay);
        // Requests are stamped with the time the pacing itself read last.
        double pacingNow = 0.0;
        a.clock = b.clock = &pacingNow;
        // Each time the pacing reads its clock the value is also stored in pacingNow, so request
        // stamps show the pacing's own view of time rather than the moment the engine was called.
        editor->getContent().setClock ([&pacingNow] { return pacingNow = juce::Time::getMillisecondCounterHiRes() / 1000.0; });
        editor->getContent().setGraphEngines ({ &a, &b });
        const auto start = PaintClock::now();
        runMessageLoop (seconds);
        const double wall = secondsSince (start);
        // Reset here because a and b were declared after the editor and would otherwise be
        // destroyed first while the editor still holds pointers to them.
        editor.reset();

        // Starts at 1 s, so with fewer than two requests the gap check passes.
        double shortest = 1.0;
        for (size_t i = 1; i < a.requests.size(); ++i)
            shortest = std::min (shortest, a.requests[i] - a.requests[i - 1]);
        // Counts engine A's fetches only.
        const double perSecond = a.deliveries / wall;
        // Ready at once should give 55 to 60.5 fetches a second, and ready after 30 ms should give
        // 30 to 33.4. The gap target of 1 / 60.5 s is 16.53 ms.
        const bool rateMet = delay == 0.0 ? perSecond >= 55.0 && perSecond <= 60.5 : perSecond >= 30.0 && perSecond <= 33.4;
        std::printf ("  engine ready %s: %.2f deliveries per second (target %s) %s; shortest gap between requests %.2f ms "
                     "(target > %.2f) %s; requests while one was pending %d (target 0) %s\n",
                     delay == 0.0 ? "at once" : "after 30 ms", perSecond, delay == 0.0 ? "55 to 60.5" : "30 to 33.4",
                     verdict (rateMet), shortest * 1000.0, 1000.0 / 60.5, verdict (shortest > 1.0 / 60.5),
                     a.requestsWhileBusy + b.requestsWhileBusy, verdict (a.requestsWhileBusy + b.requestsWhileBusy == 0));
    }
}

//==============================================================================
// Counts the paints of a component, their time and the area they cover, without changing them.
class PaintCounter : public juce::CachedComponentImage
{
public:
    // Installed as a component's cached image. JUCE then paints the component through paint here,
    // which counts the call and paints the component as usual.
    explicit PaintCounter (juce::Component& c) : component (c) {}

    void paint (juce::Graphics& g) override
    {
        ++paints;
        // The clip is in the Graphics' logical coordinates, so a full 912 x 400 clip adds 364800
        // at any scale.
        area += (double) g.getClipBounds().getWidth() * g.getClipBounds().getHeight();
        const auto start = PaintClock::now();
        component.paintEntireComponent (g, false);
        seconds += secondsSince (start);
    }

    void reset()
    {
        paints = 0;
        seconds = 0.0;
        area = 0.0;
    }
    // Returning true lets each invalidation go on as a normal repaint, so counting does not
    // suppress or add repaints.
    bool invalidateAll() override { return true; }
    bool invalidate (const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override {}

    juce::Component& component;
    int paints = 0;
    double seconds = 0.0, area = 0.0; // area in logical pixels
};

// Passes every line on to the logger it replaces and weighs the writing.
class WeighingLogger : public juce::Logger
{
public:
    explicit WeighingLogger (KorvixLogger& inner_) : inner (inner_) {}

    // Times only the inner logger's write and counts the lines that pass through.
    void logMessage (const juce::String& message) override
    {
        const auto start = PaintClock::now();
        inner.logMessage (message);
        seconds += secondsSince (start);
        ++lines;
    }

    KorvixLogger& inner;
    double seconds = 0.0;
    long lines = 0;
};

// A real stream engine as the editor's pacing sees it, with its deliveries counted and the time
// from each request to its readiness measured.
class CountingEngine : public zanalysis::IAnalysisStreamGraphInterface
{
public:
    // Wraps a real engine and forwards every call to it. It adds a count of fetches and the wait
    // from each request until the engine first reports ready.
    explicit CountingEngine (zanalysis::IAnalysisStreamGraphInterface& e) : engine (e) {}

    // The timestamp is taken after the request is forwarded, so the wait leaves out the request
    // call itself.
    void requestGraphUpdate() override
    {
        engine.requestGraphUpdate();
        requestedAt = PaintClock::now();
        waiting = true;
    }
    bool isGraphUpdateReady() override
    {
        const bool ready = engine.isGraphUpdateReady();
        // Only the first ready check after a request records a wait; later checks add nothing
        // until the next request.
        if (ready && waiting)
        {
            waits.push_back (secondsSince (requestedAt) * 1000.0);
            waiting = false;
        }
        return ready;
    }
    const zanalysis::SAnalysisGraphSnapshot* getGraphData() override
    {
        ++deliveries;
        return engine.getGraphData();
    }

    void setSpectrumPlotType (int t) override { engine.setSpectrumPlotType (t); }
    void setSpectrumDisplayRange (int p, double l, double h) override { engine.setSpectrumDisplayRange (p, l, h); }
    void setSpectrumGridFrequencies (const zanalysis::CValueList<double>& f, const zanalysis::CValueList<double>& s) override { engine.setSpectrumGridFrequencies (f, s); }
    void setSpectralPanPlotType (int t) override { engine.setSpectralPanPlotType (t); }
    void setSpectralPanDisplayRange (int p, double l, double h) override { engine.setSpectralPanDisplayRange (p, l, h); }
    void setSpectralPanGridFrequencies (const zanalysis::CValueList<double>& f, const zanalysis::CValueList<double>& s) override { engine.setSpectralPanGridFrequencies (f, s); }
    void setSpectralCorrelationPlotType (int t) override { engine.setSpectralCorrelationPlotType (t); }
    void setSpectralCorrelationDisplayRange (int p, double l, double h) override { engine.setSpectralCorrelationDisplayRange (p, l, h); }
    void setSpectralCorrelationGridFrequencies (const zanalysis::CValueList<double>& f, const zanalysis::CValueList<double>& s) override { engine.setSpectralCorrelationGridFrequencies (f, s); }
    void setLoudnessHistoryView (int p, int m, const double* r, double s, double f) override { engine.setLoudnessHistoryView (p, m, r, s, f); }
    void setLoudnessHistoryTraces (bool m, bool s, bool d) override { engine.setLoudnessHistoryTraces (m, s, d); }
    void setLoudnessDistributionView (int o, int p, const double* r) override { engine.setLoudnessDistributionView (o, p, r); }
    void setDynamicsDistributionView (int o, int p, const double* r) override { engine.setDynamicsDistributionView (o, p, r); }
    void setDynamicsWindowLength (double s) override { engine.setDynamicsWindowLength (s); }
    void setCorrelationMeterHistoryView (int p, int m, const double* r, double s, double f) override { engine.setCorrelationMeterHistoryView (p, m, r, s, f); }

    // Clears the counts but not the pending state, so a request made before the reset is still
    // timed when it becomes ready.
    void reset()
    {
        deliveries = 0;
        waits.clear();
    }

    zanalysis::IAnalysisStreamGraphInterface& engine;
    int deliveries = 0;
    std::vector<double> waits; // ms
    PaintClock::time_point requestedAt;
    bool waiting = false;
};

// A play head that always reports playing at 120 BPM; the feeder thread updates its sample
// position before each block.
struct PlayingHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

// Writes `seconds` of the programme signal as a 16-bit stereo WAV in the folder, or returns an
// empty File if no writer could be made. The writer owns the stream and finishes the file when it
// is destroyed at return.
juce::File writeProgrammeFile (const juce::File& folder, double seconds)
{
    const auto file = folder.getChildFile ("reference.wav");
    std::vector<float> left, right;
    benchsignals::makeProgramme ((int) paintRate, (int) (seconds * paintRate), left, right);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        file.createOutputStream().release(), paintRate, 2, 16, {}, 0));
    if (writer == nullptr)
        return {};
    const float* channels[] { left.data(), right.data() };
    writer->writeFromFloatArrays (channels, 2, (int) left.size());
    return file;
}

void realtimeSection (const juce::File& folder, double seconds)
{
    std::printf ("\nrealtime: engines fed by processBlock paced in real time (A and a reference on B), the editor in a "
                 "window on the spectrum page, %.0f s per case after 2 s\n",
                 seconds);
    KorvidanAudioProcessor processor;
    PlayingHead head;
    head.info.setIsPlaying (true);
    head.info.setBpm (120.0);
    processor.setPlayHead (&head);
    processor.setNonRealtime (false);
    processor.prepareToPlay (paintRate, paintBlock);
    // 120 s of reference audio, loaded as sample 0 for stream B.
    const auto reference = writeProgrammeFile (folder, 120.0);
    auto& samples = processor.getModel().getSampleManager();
    const auto loadStart = PaintClock::now();
    // A failed load ends the section without a printout.
    if (samples.loadSample (0, reference.getFullPathName()) != 0)
        return;
    // Waits up to 30 s, dispatching messages meanwhile; after that it goes on even if the sample
    // is not ready.
    while (! samples.isSampleReady (0) && secondsSince (loadStart) < 30.0)
    {
        pumpPending();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    std::atomic<bool> feeding { true };
    // The feeder loops 10 s of programme audio through processBlock at real-time pace until
    // `feeding` is cleared.
    std::thread feeder ([&] {
        std::vector<float> left, right;
        benchsignals::makeProgramme ((int) paintRate, (int) (10 * paintRate), left, right);
        juce::AudioBuffer<float> buffer (2, paintBlock);
        juce::MidiBuffer midi;
        juce::int64 position = 0;
        auto next = PaintClock::now();
        // One block period, 512 / 48000 s ≈ 10.67 ms.
        const auto period = std::chrono::duration_cast<PaintClock::duration> (std::chrono::duration<double> (paintBlock / paintRate));
        while (feeding)
        {
            const auto at = (size_t) (position % (juce::int64) (left.size() - paintBlock));
            buffer.copyFrom (0, 0, left.data() + at, paintBlock);
            buffer.copyFrom (1, 0, right.data() + at, paintBlock);
            head.info.setTimeInSamples (position);
            processor.processBlock (buffer, midi);
            position += paintBlock;
            // Sleeping until an absolute schedule means a late block shortens the next sleep
            // instead of shifting every later block.
            next += period;
            std::this_thread::sleep_until (next);
        }
    });

    auto editor = std::make_unique<KorvidanAudioProcessorEditor> (processor);
    std::vector<std::unique_ptr<CountingEngine>> counting;
    std::vector<zanalysis::IAnalysisStreamGraphInterface*> countingInterfaces;
    // counting[0] wraps stream A and counting[1] stream B; the printouts below read both.
    for (auto* engine : processor.getModel().getAnalyzer().getStreamEngines())
    {
        counting.push_back (std::make_unique<CountingEngine> (*engine));
        countingInterfaces.push_back (counting.back().get());
    }
    editor->getContent().setGraphEngines (countingInterfaces);
    setModelParameter (processor, korvix::globalSection, 3, 1); // "Selected Tab" Spectrum
    editor->setTopLeftPosition (10, 10);
    editor->setOpaque (true); // as both plug-in wrappers make it
    editor->addToDesktop (0);
    editor->setVisible (true);
    settleEditor (processor);

    // Searches from the editor itself for the first spectrum display in its tree.
    auto* display = findComponent<korvix::SpectrumDisplay> (*editor);
    if (display == nullptr)
    {
        std::printf ("  no spectrum display in the editor\n");
    }
    else
    {
        auto& graph = display->getGraph();
        auto& root = editor->getContent();
        // Owned by their components from here.
        const std::pair<const char*, juce::Component*> watched[] = {
            { "spectrum graph", &graph }, { "whole editor", &root }, { "left background", &root.getLeftBackground() }, { "main background", &root.getMainBackground() }
        };
        std::vector<PaintCounter*> counters;
        for (const auto& w : watched)
        {
            counters.push_back (new PaintCounter (*w.second));
            w.second->setCachedComponentImage (counters.back());
        }
        auto* counter = counters.front();
        // Names of the "Analyser Stream Layout" values 0 to 2; only 0 and 2 are measured.
        const char* const layouts[] = { "Single", "Dual", "Layered" };
        // Choices 1 and 3 are the scales 1.0 and 1.5, each with the single and the layered layout.
        for (int choice : { 1, 3 })
            for (int layout : { 0, 2 })
            {
                setModelParameter (processor, korvix::globalSection, 7, choice);   // "UI Scale"
                setModelParameter (processor, korvix::analysisSection, 0, layout); // "Analyser Stream Layout"
                // 2 s for the new scale and layout to settle, not measured.
                runMessageLoop (2.0);

                // The same shared logger instance that main holds, which is wrapped so every line
                // written while measuring is counted and timed.
                juce::SharedResourcePointer<KorvixLogger> logger;
                WeighingLogger weighing (*logger);
                const auto logFile = KorvixLogger::getLogFile();
                const auto bytesBefore = logFile.getSize();
                juce::Logger::setCurrentLogger (&weighing);
                for (auto* c : counters)
                    c->reset();
                for (auto& c : counting)
                    c->reset();
                const double cpuBefore = threadCpuSeconds();
                const auto start = PaintClock::now();
                runMessageLoop (seconds);
                const double wall = secondsSince (start), cpu = threadCpuSeconds() - cpuBefore;
                juce::Logger::setCurrentLogger (&weighing.inner);
                writePicture (editor->getContent(), paintScales[choice],
                              "realtime spectrum " + juce::String (layouts[layout]) + " " + juce::String (paintScales[choice]));

                // Targets are at least 50 graph paints a second at scale 1.0 and 35 at 1.5. The
                // busy share must be at most 15 % and 25 %; e.g. 1.2 s of CPU over 10 s is 12 %.
                const double paintsPerSecond = counter->paints / wall;
                const double paintsTarget = choice == 1 ? 50.0 : 35.0;
                const double busyTarget = choice == 1 ? 15.0 : 25.0;
                std::printf ("  scale %.2f, %s: spectrum paints %.1f per second (target >= %.0f) %s; message thread busy %.1f %% "
                             "(target <= %.0f %%) %s\n",
                             paintScales[choice], layouts[layout], paintsPerSecond, paintsTarget, verdict (paintsPerSecond >= paintsTarget),
                             100.0 * cpu / wall, busyTarget, verdict (100.0 * cpu / wall <= busyTarget));
                // Fetch rate for stream A only. An engine with no recorded wait prints zeros.
                std::printf ("    deliveries %.1f per second; an engine's results ready after median %.1f ms, p95 %.1f ms (A), "
                             "median %.1f ms, p95 %.1f ms (B)\n",
                             counting[0]->deliveries / wall,
                             counting[0]->waits.empty() ? 0.0 : figureOf (counting[0]->waits).median,
                             counting[0]->waits.empty() ? 0.0 : figureOf (counting[0]->waits).p95,
                             counting[1]->waits.empty() ? 0.0 : figureOf (counting[1]->waits).median,
                             counting[1]->waits.empty() ? 0.0 : figureOf (counting[1]->waits).p95);
                for (size_t i = 0; i < counters.size(); ++i)
                    std::printf ("    %-16s %6.1f paints per second, %6.2f ms each, %8.0f logical px each\n", watched[i].first,
                                 counters[i]->paints / wall, counters[i]->paints > 0 ? 1000.0 * counters[i]->seconds / counters[i]->paints : 0.0,
                                 counters[i]->paints > 0 ? counters[i]->area / counters[i]->paints : 0.0);
                // Only at scale 1.0, scaled to 60 paints a second: e.g. 0.05 ms and 200 bytes a
                // paint give 3 ms per second and 60 x 3600 x 200 / 10^6 = 43.2 MB per hour.
                if (choice == 1 && counter->paints > 0)
                {
                    // Per paint of the graph, then at 60 paints a second.
                    const double bytes = (double) (logFile.getSize() - bytesBefore), paints = counter->paints;
                    std::printf ("    drawers' log lines: %.1f a paint, %.3f ms a paint writing them, %.0f bytes a paint; at 60 "
                                 "deliveries per second %.2f ms per second and %.1f MB per hour (no target)\n",
                                 weighing.lines / paints, 1000.0 * weighing.seconds / paints, bytes / paints,
                                 60.0 * 1000.0 * weighing.seconds / paints, 60.0 * 3600.0 * bytes / paints / 1.0e6);
                }
            }
    }

    // The editor goes first so nothing pulls from the engines while the feeder stops. The play
    // head is detached because it was declared after the processor and is destroyed before it.
    editor.reset();
    feeding = false;
    feeder.join();
    processor.setPlayHead (nullptr);
    pumpPending();
}
} // namespace

int main (int argc, char** argv)
{
    double seconds = 10.0;
    juce::String only;
    for (int i = 1; i < argc; ++i)
    {
        // --seconds is read with atof, so text that is not a number gives 0.
        if (std::strncmp (argv[i], "--seconds=", 10) == 0)
            seconds = std::atof (argv[i] + 10);
        else if (std::strncmp (argv[i], "--png=", 6) == 0)
            pngFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i] + 6);
        else if (std::strncmp (argv[i], "--only=", 7) == 0)
            only = argv[i] + 7;
        else
        {
            // Any other argument prints the usage and exits with 2.
            std::printf ("usage: %s [--seconds=S] [--only=displays,editor,curve,pacing,realtime] [--png=FOLDER]\n", argv[0]);
            return 2;
        }
    }
    // An empty --only selects every section; otherwise a section runs when its name is one of the
    // comma-separated tokens.
    const auto wanted = [&only] (const char* section) { return only.isEmpty() || juce::StringArray::fromTokens (only, ",", "").contains (section); };

    // The plug-in's settings and log go to a folder of the run's own.
    const auto home = juce::File::createTempFile ("editor-paint");
    home.createDirectory();
    // Set before JUCE is initialised and before the logger is created, so paths built from HOME
    // and XDG_CONFIG_HOME point into the run's folder.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    korvix::host::prepareX11();
    juce::ScopedJuceInitialiser_GUI gui;
    {
        // Held across all sections so the one shared logger instance stays alive, and the
        // WeighingLogger in the realtime section wraps this same instance.
        juce::SharedResourcePointer<KorvixLogger> logger; // the drawers' lines go to the log file as built
        std::printf ("editor paint benchmark: software renderer, log file %s\n", KorvixLogger::getLogFile().getFullPathName().toRawUTF8());

        if (wanted ("displays"))
        {
            // The processor and editor exist only to give the displays a parameter delegate, the
            // editor's content.
            KorvidanAudioProcessor processor; // the displays' filter parameters
            processor.prepareToPlay (paintRate, paintBlock);
            KorvidanAudioProcessorEditor editor (processor);
            displaysSection (editor.getContent());
        }
        if (wanted ("editor"))
            editorSection();
        if (wanted ("curve"))
            curveSection();
        if (wanted ("pacing"))
            pacingSection (seconds);
        if (wanted ("realtime"))
            realtimeSection (home, seconds);
    }
    // Removed after the logger's block has closed.
    home.deleteRecursively();
    return 0;
}
