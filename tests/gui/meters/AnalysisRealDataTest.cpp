// The analysis pages with what the model's engines make of real audio. Stream A is the host's
// input, stream B a reference file (a 100 Hz tone) played in LATCH mode while the host plays.
// The spectrum page is watched in the open editor, fed by the editor's own graph timer; the
// correlation and stereo-image displays take the engines' snapshots directly.

#include "gui/meters/AnalysisDisplayFixture.h"

#include "common/EngineTestSupport.h"
#include "core/KorvidanAudioProcessor.h"
#include "tools/host/HostTransport.h"
#include "ui/meters/CorrelationDisplay.h"
#include "ui/meters/SpectralPan.h"
#include "ui/meters/SpectrumDisplay.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <tuple>

using namespace zanalysis;
using enginetest::waitFor;

namespace analysis_real_data_test
{
constexpr double realDataRate = 48000.0;
constexpr int realDataBlock = 512;

// Fills one block of the host's input, left and right.
using StereoSignal = std::function<void (float* left, float* right, int frames)>;

// The model with both streams running.
struct RealDataSession
{
    RealDataSession()
    {
        reference = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("hundred-hertz.wav");
        korvix::gui::WavFixtures::write (reference, 2, realDataRate, (int) (8 * realDataRate), 24, [] (int, int i) { return (float) (0.5 * std::sin (2.0 * M_PI * 100.0 * i / realDataRate)); });
        transport.setSampleRate (realDataRate);
        processor.setPlayHead (&transport);
        processor.setNonRealtime (false);
        processor.setPlayConfigDetails (2, 2, realDataRate, realDataBlock);
        processor.prepareToPlay (realDataRate, realDataBlock);
        auto& model = processor.getModel();
        // The resolutions the editor's analysis pages ask for at 912 x 400.
        model.getAnalyzer().getSettings().graphWidth = 880;
        model.getAnalyzer().getSettings().graphHeight = 350;
        model.getAnalyzer().applySettings();
        loaded = model.getSampleManager().loadSample (0, reference.getFullPathName()) == 0
                 && waitFor ([&] { return model.getSampleManager().getSampleInfo (0) != nullptr; });
    }

    ~RealDataSession() { processor.setPlayHead (nullptr); }

    // Plays that much of the signal, waiting after each block for the workers as a host's block
    // interval would; afterBlock runs between blocks (the editor's message loop).
    void run (double seconds, const std::function<void()>& afterBlock = {})
    {
        auto& model = processor.getModel();
        auto& diskWorker = model.getDiskTaskManager().getWorkerA();
        juce::AudioBuffer<float> buffer (2, realDataBlock);
        juce::MidiBuffer midi;
        for (int done = 0; done < (int) (seconds * realDataRate); done += realDataBlock)
        {
            signal (buffer.getWritePointer (0), buffer.getWritePointer (1), realDataBlock);
            processor.processBlock (buffer, midi);
            transport.advance (realDataBlock);
            waitFor ([&] { return diskWorker.getReadCount() == diskWorker.getWriteCount(); });
            for (auto* engine : engines())
                enginetest::waitForRoom (*engine, realDataBlock);
            if (afterBlock)
                afterBlock();
        }
    }

    // Plays in real time with a graph request to each engine at the editor's pace, as a host and
    // the editor's graph timer would: the spectral analysers average over the time between requests.
    void runPaced (double seconds)
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        double lastRequest = 0.0;
        int blocks = 0;
        run (seconds, [&] {
            const double audioMs = ++blocks * realDataBlock * 1000.0 / realDataRate;
            while (juce::Time::getMillisecondCounterHiRes() - start < audioMs)
                juce::Thread::sleep (1);
            const double now = juce::Time::getMillisecondCounterHiRes();
            if (now - lastRequest >= 1000.0 / 60.5)
            {
                lastRequest = now;
                for (auto* engine : engines())
                    enginetest::runGraphCycle (*engine);
            }
        });
    }

    // Plays with one graph request to each engine per tenth of a second of audio, each on a
    // spectrum of A transformed since the last one and at least a tenth of a second after it: the
    // engines clamp the time between requests to 0.1 s, so every computation weighs the same
    // however busy the machine is. Returns the number of requests.
    int runInTenths (double seconds)
    {
        constexpr int framesPerRequest = (int) (realDataRate / 10);
        auto& fftA = engines()[0]->getFFTAnalyser();
        int fed = 0, requests = 0, transforms = fftA.getTransformCount();
        double lastRequest = juce::Time::getMillisecondCounterHiRes();
        run (seconds, [&] {
            if ((fed += realDataBlock) < framesPerRequest)
                return;
            fed = 0;
            waitFor ([&] { return fftA.getTransformCount() > transforms; });
            transforms = fftA.getTransformCount();
            while (juce::Time::getMillisecondCounterHiRes() - lastRequest < 105.0)
                juce::Thread::sleep (1);
            for (auto* engine : engines())
                enginetest::runGraphCycle (*engine);
            lastRequest = juce::Time::getMillisecondCounterHiRes();
            ++requests;
        });
        return requests;
    }

    void startHost()
    {
        run (0.25);
        transport.setPlaying (true);
    }

    const std::vector<CAnalysisStreamEngine*>& engines() { return processor.getModel().getAnalyzer().getStreamEngines(); }

    // A snapshot of each stream with every spectral part present; valid until the next request.
    bool takeSnapshots (const SAnalysisGraphSnapshot*& a, const SAnalysisGraphSnapshot*& b)
    {
        auto complete = [] (const SAnalysisGraphSnapshot* s) {
            return s != nullptr && s->spectrumValid && s->spectralPanValid && s->spectralCorrelationValid && s->meterValid
                   && (s->spectralPanAverage.getCurve().getNumColumns() > 0 || s->spectralPanAverage.getBars().getNumColumns() > 0)
                   && (s->spectralCorrelationAverage.getCurve().getNumColumns() > 0
                       || s->spectralCorrelationAverage.getBars().getNumColumns() > 0);
        };
        return waitFor ([&] { return complete (a = enginetest::runGraphCycle (*engines()[0])); })
               && waitFor ([&] { return complete (b = enginetest::runGraphCycle (*engines()[1])); });
    }

    juce::File reference;
    KorvidanAudioProcessor processor;
    korvix::host::HostTransport transport;
    enginetest::Tone tone { realDataRate, 1000.0, -12.0 };
    StereoSignal signal = [this] (float* left, float* right, int frames) {
        tone.fill (left, frames);
        std::copy (left, left + frames, right);
    };
    bool loaded = false;
};

// Noise at about -12 dBFS: the same on both channels, the right one inverted, or independent.
enum class NoisePair
{
    identical,
    inverted,
    independent
};

StereoSignal noiseSignal (NoisePair pair)
{
    auto left = std::make_shared<juce::Random> (1), right = std::make_shared<juce::Random> (2);
    return [=] (float* l, float* r, int frames) {
        for (int i = 0; i < frames; ++i)
        {
            l[i] = 0.5f * (left->nextFloat() - 0.5f);
            r[i] = pair == NoisePair::identical ? l[i] : pair == NoisePair::inverted ? -l[i]
                                                                                     : 0.5f * (right->nextFloat() - 0.5f);
        }
    };
}

// One period, a frame long, of a tone at every bin below half the rate, all of one amplitude (DC at
// half a tone's value, which makes a line of the same size), even bins in cosine and odd ones in
// sine phase (pi k^2 / 2). However a frame falls on it, the window leaks each bin's two neighbours
// into it a quarter turn off its own phase, where they can never cancel it: with the Hamming window
// every bin of every frame holds at least 0.54 of the loudest (|0.54 - 0.46 i cos u| against
// 0.54 + 0.46), and the correlation weighs a bin down only below 10^-2.75 of the loudest over its
// frequency in kHz, 0.3 of it at the first bin (6 Hz).
std::vector<float> flatInEveryFramePeriod (int frame)
{
    std::vector<double> cosine ((size_t) frame), sum ((size_t) frame, 0.5);
    for (int i = 0; i < frame; ++i)
        cosine[(size_t) i] = std::cos (2.0 * M_PI * i / frame);
    for (int k = 1; k < frame / 2; ++k)
        for (int n = 0, turn = (k % 2) * (frame / 4); n < frame; ++n, turn = (turn + k) % frame)
            sum[(size_t) n] += cosine[(size_t) turn];

    double peak = 0.0;
    for (const double v : sum)
        peak = std::max (peak, std::abs (v));
    std::vector<float> period;
    for (const double v : sum)
        period.push_back ((float) (0.5 * v / peak));
    return period;
}

// The period played over and over, the same on both channels or the right one inverted.
StereoSignal periodicSignal (std::vector<float> period, bool inverted)
{
    return [period = std::move (period), inverted, position = size_t { 0 }] (float* l, float* r, int frames) mutable {
        for (int i = 0; i < frames; ++i, position = (position + 1) % period.size())
        {
            l[i] = period[position];
            r[i] = inverted ? -l[i] : l[i];
        }
    };
}

bool nearColour (juce::Colour c, juce::Colour wanted, int tolerance)
{
    return std::abs (c.getRed() - wanted.getRed()) < tolerance && std::abs (c.getGreen() - wanted.getGreen()) < tolerance
           && std::abs (c.getBlue() - wanted.getBlue()) < tolerance;
}

juce::Rectangle<int> inImage (juce::Rectangle<int> logical, float scale)
{
    return (logical.toFloat() * scale).toNearestInt();
}

// The column (logical) of the highest pixels near the colour within the area of the image: the
// middle of their run on the topmost row that has any.
// Stream A's lines and bars, also where a line's edge is blended into the background.
bool bluishPixel (juce::Colour c)
{
    return c.getBlue() > c.getRed() + 40 && c.getBlue() > 80;
}

float columnOfHighestPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, float scale)
{
    const auto pixels = inImage (area, scale);
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
    {
        int first = -1, last = -1;
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
            if (nearColour (image.getPixelAt (x, y), colour, 40))
            {
                first = first < 0 ? x : first;
                last = x;
            }
        if (first >= 0)
            return (float) (first + last) * 0.5f / scale;
    }
    return -1.0f;
}

// The mean row (relative to the area's top, image pixels) of the pixels near the colour in one
// column of the area, or -1 when there are none.
float meanRowNear (const juce::Image& image, juce::Rectangle<int> pixels, int x, juce::Colour colour, int tolerance)
{
    int count = 0, sum = 0;
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        if (nearColour (image.getPixelAt (x, y), colour, tolerance))
        {
            ++count;
            sum += y - pixels.getY();
        }
    return count > 0 ? (float) sum / (float) count : -1.0f;
}

// The position of a label of the list with that value (a fraction of its strip), or -1.
float labelPosition (const SGraphLabelList& labels, double value)
{
    for (const auto& label : labels.labels)
        if (std::abs (label.value - value) < 0.5)
            return label.position;
    return -1.0f;
}

template <typename Type>
Type* findComponentOfType (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* found = findComponentOfType<Type> (*child))
            return found;
    }
    return nullptr;
}

//==============================================================================
// The spectrum page in the editor, its snapshots delivered by the editor's graph timer.
struct SpectrumPageSession : RealDataSession
{
    SpectrumPageSession()
    {
        // A pointer over a plot would add its readout to the pictures.
        korvix::gui::RealMouse mouse;
        if (mouse.isAvailable())
            mouse.moveTo ({ 1919, 1199 });
        editor = std::make_unique<KorvidanAudioProcessorEditor> (processor);
        korvix::gui::pump();
        write ("Global", 3, 1.0);   // "Selected Tab": the spectrum
        write ("Analysis", 0, 1.0); // "Analyser Stream Layout": Dual
        korvix::gui::pump (20);
        display = findComponentOfType<korvix::SpectrumDisplay> (root());
    }

    ~SpectrumPageSession()
    {
        editor.reset();
        korvix::gui::pump();
    }

    KorvidanAudioProcessorEditorComponent& root() { return editor->getContent(); }
    void write (const std::string& scope, int index, double value) { root().setValue ({ scope, index }, value, nullptr); }

    // Plays with the message loop running between blocks, so timer 1 paces the engines and
    // hands their snapshots to the workspace.
    void play (double seconds)
    {
        run (seconds, [] { korvix::gui::pump(); });
    }

    // Plays in real time with the message loop running, as a host and the editor do: the graph
    // timer then gets its own pace of requests and deliveries within the stretch, where play()
    // may feed it in a few of the timer's intervals.
    void playInRealTime (double seconds)
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        int blocks = 0;
        run (seconds, [&] {
            const double audioMs = ++blocks * realDataBlock * 1000.0 / realDataRate;
            do
                korvix::gui::pump (1);
            while (juce::Time::getMillisecondCounterHiRes() - start < audioMs);
        });
    }

    bool playUntil (const std::function<bool()>& condition, double limitSeconds = 10.0)
    {
        for (double played = 0.0; played < limitSeconds; played += 0.1)
        {
            if (condition())
                return true;
            play (0.1);
        }
        return condition();
    }

    // The whole editor at the scale it now has, painted until the graph's fade veil is gone.
    juce::Image picture()
    {
        const float factor = editor->getWidth() / (float) root().getWidth();
        for (int i = 0; i < 6; ++i)
            korvix::gui::snapshot (root(), factor);
        return korvix::gui::snapshot (root(), factor);
    }

    CSpectrumAnalyserGraph& graph() { return display->getGraph(); }
    juce::Rectangle<int> inRoot (juce::Rectangle<int> graphArea) { return root().getLocalArea (&graph(), graphArea); }

    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
    korvix::SpectrumDisplay* display = nullptr;
};

TEST (AnalysisRealData, SpectrumPageShowsEachStreamsPeakOnItsGridLineAtEveryScale)
{
    SpectrumPageSession session;
    ASSERT_TRUE (session.loaded);
    ASSERT_NE (session.display, nullptr);
    session.startHost();
    session.play (3.0);
    auto& graph = session.graph();
    ASSERT_TRUE (session.playUntil ([&] { return graph.hasStreamAData() && graph.hasStreamBData(); }));
    ASSERT_EQ (graph.getLayout(), 3); // Dual: A above, B below

    SGraphLabelList labelsA, labelsB;
    graph.getFrequencyAxisLabelsA (labelsA);
    graph.getFrequencyAxisLabelsB (labelsB);
    const float oneK = labelPosition (labelsA, 1000.0), hundred = labelPosition (labelsB, 100.0);
    ASSERT_GT (oneK, 0.0f);
    ASSERT_GT (hundred, 0.0f);

    SGraphStreamStyle styleA, styleB;
    createStreamAStyle (styleA);
    createStreamBStyle (styleB);
    for (const auto& scale : korvix::gui::uiScaleCases)
    {
        session.write ("Global", 7, scale.choice);
        session.write ("Analysis", 0, 1.0);
        // The pictures ask for the results of the new size: several of the timer's deliveries.
        session.playInRealTime (0.5);
        const auto image = session.picture();
        korvix::gui::writeSnapshot (image, juce::String ("spectrum-page-real-dual-") + scale.name);
        const auto plotA = session.inRoot (graph.getAreas().plotA), plotB = session.inRoot (graph.getAreas().plotB);
        EXPECT_NEAR (columnOfHighestPixels (image, plotA, styleA.spectrumPeakLine, scale.factor),
                     plotA.getX() + oneK * plotA.getWidth(), 2.0)
            << scale.name;
        EXPECT_NEAR (columnOfHighestPixels (image, plotB, styleB.spectrumPeakLine, scale.factor),
                     plotB.getX() + hundred * plotB.getWidth(), 2.0)
            << scale.name;

        for (auto [layout, name] : { std::pair { 0.0, "single" }, { 2.0, "layered" } })
        {
            session.write ("Analysis", 0, layout);
            session.play (0.1);
            korvix::gui::writeSnapshot (session.picture(), juce::String ("spectrum-page-real-") + name + "-" + scale.name);
        }
    }

    // In third-octave bands A's tallest drawn bar stands over the band that holds 1 kHz.
    session.write ("Analysis", 0, 1.0);
    session.write ("Analysis", 9, 2.0); // "Plot Type": 3rd Octave
    ASSERT_TRUE (session.playUntil ([&] { return graph.isStreamAInBands(); }));
    session.play (1.0);
    graph.getFrequencyAxisLabelsA (labelsA);
    ASSERT_GT (labelsA.labels.size(), 20);
    for (const auto& scale : korvix::gui::uiScaleCases)
    {
        session.write ("Global", 7, scale.choice);
        session.playInRealTime (0.5);
        const auto image = session.picture();
        korvix::gui::writeSnapshot (image, juce::String ("spectrum-page-real-bands-dual-") + scale.name);
        const auto plotA = session.inRoot (graph.getAreas().plotA);
        const auto pixels = inImage (plotA, scale.factor);
        double tallestBand = 0.0;
        int tallestTop = pixels.getBottom();
        for (const auto& label : labelsA.labels)
        {
            const int x = (int) std::lround ((plotA.getX() + label.position * plotA.getWidth()) * scale.factor);
            for (int y = pixels.getY(); y < tallestTop; ++y)
                if (bluishPixel (image.getPixelAt (x, y)))
                {
                    tallestTop = y;
                    tallestBand = label.value;
                    break;
                }
        }
        EXPECT_NEAR (tallestBand, 1000.0, 1.0) << scale.name;
    }
    for (const auto& scale : korvix::gui::uiScaleCases)
    {
        session.write ("Global", 7, scale.choice);
        for (auto [layout, name] : { std::pair { 0.0, "single" }, { 2.0, "layered" } })
        {
            session.write ("Analysis", 0, layout);
            session.play (0.1);
            korvix::gui::writeSnapshot (session.picture(), juce::String ("spectrum-page-real-bands-") + name + "-" + scale.name);
        }
    }
}

//==============================================================================
// Correlation and stereo image: the engines' snapshots handed to the displays.

// The row (from the strip's top) holding the most pixels of the colour: a legend's value line.
int busiestRowNear (const juce::Image& image, juce::Rectangle<int> strip, juce::Colour colour)
{
    int best = -1, bestCount = 0;
    for (int y = strip.getY(); y < strip.getBottom(); ++y)
    {
        int count = 0;
        for (int x = strip.getX(); x < strip.getRight(); ++x)
            count += nearColour (image.getPixelAt (x, y), colour, 20) ? 1 : 0;
        if (count > bestCount)
        {
            bestCount = count;
            best = y - strip.getY();
        }
    }
    return best;
}

// The value (-1 .. +1 from the bottom to the top) at which a line of the colour crosses each
// column of the plot (the middle of its pixels), NaN where it does not.
std::vector<float> bipolarLineValues (const juce::Image& image, juce::Rectangle<int> plot, juce::Colour colour, int fromColumn)
{
    std::vector<float> values;
    for (int x = fromColumn; x < plot.getRight() - 2; ++x)
    {
        const float row = meanRowNear (image, plot, x, colour, 30);
        values.push_back (row < 0.0f ? std::numeric_limits<float>::quiet_NaN()
                                     : 1.0f - 2.0f * (row + 0.5f) / (float) plot.getHeight());
    }
    return values;
}

// How many of the values lie further than tolerance from the expected one (NaN counts).
int valuesOff (const std::vector<float>& values, double expected, double tolerance)
{
    return (int) std::count_if (values.begin(), values.end(),
                                [&] (float v) { return ! (std::abs (v - expected) <= tolerance); });
}

float medianMagnitude (std::vector<float> values)
{
    for (auto& v : values)
        v = std::abs (v);
    std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
    return values[values.size() / 2];
}

TEST (AnalysisRealData, CorrelationOfIdenticalAndInvertedChannelsAndOfIndependentNoise)
{
    RealDataSession session;
    ASSERT_TRUE (session.loaded);
    AnalysisDisplayFixture<korvix::CorrelationDisplay> correlation;
    correlation.display.setStreamLayout (0); // A alone, its legend beside it
    auto& graph = correlation.graph();
    SGraphStreamStyle styleA;
    createStreamAStyle (styleA);

    // Identical and inverted channels carry a signal that holds every bin strongly in any frame.
    // White noise leaves a bin of a frame below the correlation's level threshold now and then (it
    // reads nearer 0), and which frames the analyser takes, so which bins, follows the threads' timing.
    const auto& environment = session.processor.getModel().getAnalyzer().getEnvironment();
    const int frame = CFFTBlock2ChannelAnalyser::frameSizeFor (environment.isRateScaledSizing() ? 1 : 0, environment.getFixedFFTSizeIndex(),
                                                               environment.getFFTSizeIndex(), environment.getSampleRate());
    const auto period = flatInEveryFramePeriod (frame);

    // Independent channels are shown with the longest "Correlation Average Time", which averages
    // without end: the estimate then settles, where the default second follows each spectrum's
    // chance phases (about +-0.3 a band).
    // Less than the history's ten seconds in all, which its time labels assume.
    for (const auto& [pair, value, name, seconds] : { std::tuple { NoisePair::identical, 1.0, "identical", 1.5 },
                                                      { NoisePair::inverted, -1.0, "inverted", 1.5 },
                                                      { NoisePair::independent, 0.0, "independent", 5.0 } })
    {
        for (auto* engine : session.engines())
            engine->setSpectralCorrelationInfiniteAveraging (pair == NoisePair::independent);
        session.signal = pair == NoisePair::independent ? noiseSignal (pair) : periodicSignal (period, pair == NoisePair::inverted);
        // The average starts once the previous signal has left the per-bin smoothing.
        session.runInTenths (0.5);
        for (auto* engine : session.engines())
            engine->resetSpectralCorrelationAverage();
        const int spectra = session.runInTenths (seconds);
        const SAnalysisGraphSnapshot *a = nullptr, *b = nullptr;
        ASSERT_TRUE (session.takeSnapshots (a, b));
        ASSERT_EQ (session.engines()[0]->getFFTAnalyser().getFrameSize(), frame);
        // The time axis follows the snapshot delivered last, B's: each engine's span ends at the
        // moment it was asked, so A's may lie some milliseconds (a history column) apart.
        const auto span = b->meterTimeRange;
        correlation.deliver (*a, *b);

        correlation.display.setHistoryMode (false);
        auto image = correlation.paint();
        korvix::gui::writeSnapshot (image, juce::String ("correlation-real-") + name);
        const auto plot = graph.getAreas().plotA, legend = graph.getAreas().legendStripA;
        const double twoPixels = 4.0 / plot.getHeight();
        const auto average = bipolarLineValues (image, plot, styleA.correlationAverageLine, plot.getX() + 2);
        const double legendValue = 1.0 - 2.0 * (busiestRowNear (image, legend, styleA.correlationAverageBar) + 0.5) / legend.getHeight();
        if (pair == NoisePair::independent)
        {
            // Near the middle. Each spectrum gives a bin the cosine-like value of a uniformly
            // random phase difference (mean 0, variance 1/3), so a bin's mean over the spectra
            // spreads by at most sigma below (a point that covers several bins, less). Where the
            // line is steep its pixels are blended and not found.
            ASSERT_GE (spectra, 40) << name;
            const double sigma = std::sqrt (1.0 / (3.0 * (spectra - 1))); // the running mean drops the first
            std::vector<float> found;
            std::copy_if (average.begin(), average.end(), std::back_inserter (found), [] (float v) { return ! std::isnan (v); });
            EXPECT_GT (found.size(), average.size() * 3 / 4) << name;
            EXPECT_EQ (valuesOff (found, 0.0, 6.0 * sigma), 0) << name;
            EXPECT_LT (medianMagnitude (found), (float) sigma) << name;
            EXPECT_NEAR (legendValue, 0.0, 0.1) << name;
        }
        else
        {
            // On the edge within 2 px across the whole plot. Every spectrum gives every bin exactly
            // +-1 (the channels' phases agree or lie half a turn apart), so all that is left is the
            // error the average and the per-bin smoothing held before (at most 2): each tenth keeps
            // e^(-2 pi 0.1 s / 1 s) = 0.53 of the average's and 0.29 of the smoothing's, under 0.001
            // after fourteen.
            ASSERT_GE (spectra, 14) << name;
            EXPECT_EQ (valuesOff (average, value, twoPixels), 0) << name;
            EXPECT_NEAR (legendValue, value, 4.0 / legend.getHeight()) << name;
        }

        // The history's newest second (its right tenth) at the same value; seconds from the span.
        correlation.display.setHistoryMode (true);
        image = correlation.paint();
        korvix::gui::writeSnapshot (image, juce::String ("correlation-real-history-") + name);
        const auto historyPlot = graph.getAreas().plotA;
        const auto history = bipolarLineValues (image, historyPlot, styleA.correlationHistoryLine,
                                                historyPlot.getRight() - historyPlot.getWidth() / 10);
        EXPECT_EQ (valuesOff (history, value, pair == NoisePair::independent ? 0.1 : twoPixels), 0) << name;
        SGraphLabelList times;
        graph.getFrequencyAxisLabelsA (times);
        ASSERT_GE (times.labels.size(), 2) << name;
        EXPECT_NEAR (span.end - span.start, 10.0, 1e-6); // "Correlation Time Window"
        EXPECT_NEAR (a->meterTimeRange.end - a->meterTimeRange.start, 10.0, 1e-6);
        for (const auto& label : times.labels)
        {
            EXPECT_GE (label.value, 0.0) << name;
            EXPECT_NEAR (label.position, (label.value - span.start) / (span.end - span.start), 1e-3) << name;
        }
    }
}

TEST (AnalysisRealData, StereoImageOfAToneOnTheLeftAndOnBothChannels)
{
    RealDataSession session;
    ASSERT_TRUE (session.loaded);
    AnalysisDisplayFixture<korvix::SpectralPan> pan;
    pan.display.setStreamLayout (0);
    auto& graph = pan.graph();
    SGraphStreamStyle styleA;
    createStreamAStyle (styleA);

    for (const bool leftOnly : { true, false })
    {
        session.signal = [&session, leftOnly] (float* left, float* right, int frames) {
            session.tone.fill (left, frames);
            if (leftOnly)
                std::fill (right, right + frames, 0.0f);
            else
                std::copy (left, left + frames, right);
        };
        session.runPaced (3.0);
        const SAnalysisGraphSnapshot *a = nullptr, *b = nullptr;
        ASSERT_TRUE (session.takeSnapshots (a, b));
        pan.deliver (*a, *b);
        const auto image = pan.paint();
        korvix::gui::writeSnapshot (image, juce::String ("stereo-image-real-") + (leftOnly ? "left" : "centre"));

        // Frequencies run up the plot; the 1 kHz row and the average line's pixels on it.
        SGraphLabelList frequencies;
        graph.getFrequencyAxisLabelsA (frequencies);
        const float oneK = labelPosition (frequencies, 1000.0);
        ASSERT_GT (oneK, 0.0f);
        const auto plot = graph.getAreas().plotA;
        const int row = (int) std::lround (plot.getBottom() - oneK * plot.getHeight());
        int leftmost = -1, sum = 0, count = 0;
        for (int y = row - 1; y <= row + 1; ++y)
            for (int x = plot.getX(); x < plot.getRight(); ++x)
                if (bluishPixel (image.getPixelAt (x, y)))
                {
                    leftmost = leftmost < 0 ? x : std::min (leftmost, x);
                    sum += x;
                    ++count;
                }
        ASSERT_GT (count, 0) << (leftOnly ? "left" : "centre");
        if (leftOnly)
            EXPECT_NEAR (leftmost, plot.getX(), 2.0);
        else
            EXPECT_NEAR ((float) sum / (float) count, plot.getCentreX(), 2.0);
    }
}

// Both pages at the four scales, A holding a partly correlated mix with a 1 kHz tone on the left.
TEST (AnalysisRealData, CorrelationAndStereoImagePagesAtEveryScale)
{
    RealDataSession session;
    ASSERT_TRUE (session.loaded);
    auto common = noiseSignal (NoisePair::identical), apart = noiseSignal (NoisePair::independent);
    std::vector<float> commonLeft (realDataBlock), commonRight (realDataBlock), toneBlock (realDataBlock);
    session.signal = [&] (float* left, float* right, int frames) {
        common (commonLeft.data(), commonRight.data(), frames);
        apart (left, right, frames);
        session.tone.fill (toneBlock.data(), frames);
        for (int i = 0; i < frames; ++i)
        {
            left[i] = 0.5f * (left[i] + commonLeft[(size_t) i]) + toneBlock[(size_t) i];
            right[i] = 0.5f * (right[i] + commonRight[(size_t) i]);
        }
    };
    session.startHost();
    session.runPaced (3.0);

    AnalysisDisplayFixture<korvix::CorrelationDisplay> correlation;
    AnalysisDisplayFixture<korvix::SpectralPan> pan;
    const SAnalysisGraphSnapshot *a = nullptr, *b = nullptr;
    ASSERT_TRUE (session.takeSnapshots (a, b));
    correlation.deliver (*a, *b);
    pan.deliver (*a, *b);
    for (const auto& scale : korvix::gui::uiScaleCases)
    {
        for (auto [choice, name] : { std::pair { 0, "single" }, { 3, "dual" }, { 2, "layered" } })
        {
            correlation.display.setStreamLayout (choice);
            pan.display.setStreamLayout (choice);
            correlation.paint();
            pan.paint();
            korvix::gui::writeSnapshot (korvix::gui::snapshot (correlation.display, scale.factor),
                                        juce::String ("correlation-real-") + name + "-" + scale.name);
            korvix::gui::writeSnapshot (korvix::gui::snapshot (pan.display, scale.factor),
                                        juce::String ("stereo-image-real-") + name + "-" + scale.name);
        }
        correlation.display.setHistoryMode (true);
        correlation.display.setStreamLayout (2);
        correlation.paint();
        korvix::gui::writeSnapshot (korvix::gui::snapshot (correlation.display, scale.factor),
                                    juce::String ("correlation-real-history-") + scale.name);
        correlation.display.setHistoryMode (false);
    }
}
} // namespace analysis_real_data_test
