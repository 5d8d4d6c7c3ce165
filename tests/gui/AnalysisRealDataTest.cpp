// The analysis displays fed with snapshots the model's engines made from real audio: stream A is
// the host's input (a 1 kHz tone, identical on both channels), stream B a reference file played
// in LATCH mode while the host plays (a 100 Hz tone).

#include "AnalysisDisplayFixture.h"

#include "common/EngineTestSupport.h"
#include "core/KorvidanAudioProcessor.h"
#include "tools/host/HostTransport.h"
#include "ui/CorrelationDisplay.h"
#include "ui/SpectralPan.h"
#include "ui/SpectrumDisplay.h"

#include <cmath>
#include <memory>

using namespace zanalysis;
using enginetest::waitFor;

namespace analysis_real_data_test
{
// Sample rate shared by the transport, the processor, the tone and the reference file, whose 8
// seconds come to 384000 frames at this rate.
constexpr double realDataRate = 48000.0;
// Frames per processBlock call; run advances the transport by this much after each block.
constexpr int realDataBlock = 512;

// The model with both streams running until the engines have settled.
struct RealDataSession
{
    // The order matters: the file is written before it is loaded, and the transport is attached
    // and the processor prepared before the sample is requested. loaded is true only if loadSample
    // returns 0 and slot 0 reports sample info before waitFor gives up.
    RealDataSession()
    {
        reference = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("hundred-hertz.wav");
        // The lambda ignores its channel argument, so both channels hold the same 100 Hz sine at
        // amplitude 0.5, written as 24-bit samples.
        korvix::gui::WavFixtures::write (reference, 2, realDataRate, (int) (8 * realDataRate), 24, [] (int, int i)
                                              { return (float) (0.5 * std::sin (2.0 * M_PI * 100.0 * i / realDataRate)); });
        transport.setSampleRate (realDataRate);
        processor.setPlayHead (&transport);
        processor.setNonRealtime (false);
        processor.prepareToPlay (realDataRate, realDataBlock);
        auto& model = processor.getModel();
        // The resolutions the editor's analysis pages ask for at 912 x 400.
        model.getAnalyzer().getSettings().graphWidth = 880;
        model.getAnalyzer().getSettings().graphHeight = 350;
        // Both graph sizes are set first, so one applySettings call covers them.
        model.getAnalyzer().applySettings();
        loaded = model.getSampleManager().loadSample (0, reference.getFullPathName()) == 0
                 && waitFor ([&] { return model.getSampleManager().getSampleInfo (0) != nullptr; });
    }

    // Members are destroyed in reverse order, so transport goes before processor; clearing the
    // play head first keeps the processor from holding a pointer to a destroyed transport.
    ~RealDataSession() { processor.setPlayHead (nullptr); }

    // The loop rounds up to whole blocks: 0.25 s is 12000 frames, which takes 24 blocks, or 12288
    // frames.
    void run (double seconds)
    {
        auto& model = processor.getModel();
        auto& diskWorker = model.getDiskTaskManager().getWorkerA();
        juce::AudioBuffer<float> buffer (2, realDataBlock);
        juce::MidiBuffer midi;
        for (int done = 0; done < (int) (seconds * realDataRate); done += realDataBlock)
        {
            tone.fill (buffer.getWritePointer (0), realDataBlock);
            // Channel 1 is copied from channel 0, so stream A is the same on both channels.
            buffer.copyFrom (1, 0, buffer, 0, 0, realDataBlock);
            processor.processBlock (buffer, midi);
            transport.advance (realDataBlock);
            // Before the next block, disk worker A must have read everything queued, and each
            // engine must have room for another block.
            waitFor ([&] { return diskWorker.getReadCount() == diskWorker.getWriteCount(); });
            for (auto* engine : engines())
                enginetest::waitForRoom (*engine, realDataBlock);
        }
    }

    // takeSnapshots treats element 0 as stream A and element 1 as stream B.
    const std::vector<CAnalysisStreamEngine*>& engines() { return processor.getModel().getAnalyzer().getStreamEngines(); }

    // A snapshot of each stream with every spectral part present; valid until the next request.
    bool takeSnapshots (const SAnalysisGraphSnapshot*& a, const SAnalysisGraphSnapshot*& b)
    {
        // Each of the three spectral results can count as present through either its curve or its
        // bars, so a snapshot in band mode still passes.
        auto complete = [] (const SAnalysisGraphSnapshot* s)
        {
            return s != nullptr && s->spectrumValid && s->spectralPanValid && s->spectralCorrelationValid && s->meterValid
                   && (s->spectrumPeak.getCurve().getNumColumns() > 0 || s->spectrumPeak.getBars().getNumColumns() > 0)
                   && (s->spectralPanAverage.getCurve().getNumColumns() > 0 || s->spectralPanAverage.getBars().getNumColumns() > 0)
                   && (s->spectralCorrelationAverage.getCurve().getNumColumns() > 0
                       || s->spectralCorrelationAverage.getBars().getNumColumns() > 0);
        };
        // a and b are reassigned on every attempt, so after a failure they hold the last
        // incomplete snapshot. B is only polled once A is complete.
        return waitFor ([&] { return complete (a = enginetest::runGraphCycle (*engines()[0])); })
               && waitFor ([&] { return complete (b = enginetest::runGraphCycle (*engines()[1])); });
    }

    juce::File reference;
    KorvidanAudioProcessor processor;
    korvix::host::HostTransport transport;
    enginetest::Tone tone { realDataRate, 1000.0, -12.0 };
    bool loaded = false;
};

// Returns the position stored with the grid line within 0.5 Hz of hz, or -1 when there is none;
// the test multiplies it by a plot width.
double gridPosition (const SSpectrumResults& results, double hz)
{
    for (const auto& line : results.getGridLines())
        if (std::abs (line.frequency - hz) < 0.5)
            return line.position;
    return -1.0;
}

// The column (logical) of the highest pixels near the colour within the plot of the image: the
// middle of their run on the topmost row that has any.
float columnOfHighestPixels (const juce::Image& image, juce::Rectangle<int> plot, juce::Colour colour, float scale)
{
    // Converts the plot to physical pixels. For example, x 16 and width 880 at scale 2 become x 32
    // and width 1760.
    const auto area = (plot.toFloat() * scale).toNearestInt();
    auto near = [&colour] (juce::Colour c)
    {
        // Each colour channel must be within 39 of the target, which lets slightly blended edge
        // pixels of the line still match.
        return std::abs (c.getRed() - colour.getRed()) < 40 && std::abs (c.getGreen() - colour.getGreen()) < 40
               && std::abs (c.getBlue() - colour.getBlue()) < 40;
    };
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        int first = -1, last = -1;
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (image.getPixelAt (x, y)))
            {
                // Gaps inside a row are ignored. With matches at 100, 101 and 104 at scale 2, the
                // result is (100 + 104) * 0.5 / 2 = 51.
                first = first < 0 ? x : first;
                last = x;
            }
        if (first >= 0)
            return (float) (first + last) * 0.5f / scale;
    }
    // -1 means no pixel near the colour was found anywhere in the plot.
    return -1.0f;
}

// For the first 0.25 s the host is stopped; then it plays for 3 s so the LATCH reference feeds
// stream B while the engines settle.
TEST (AnalysisRealData, SpectrumPeaksSitOnTheirGridLinesAndThePagesAtEveryScale)
{
    RealDataSession session;
    ASSERT_TRUE (session.loaded);
    session.run (0.25);
    session.transport.setPlaying (true);
    session.run (3.0);

    AnalysisDisplayFixture<korvix::SpectrumDisplay> spectrum;
    AnalysisDisplayFixture<korvix::CorrelationDisplay> correlation;
    AnalysisDisplayFixture<korvix::SpectralPan> pan;
    const SAnalysisGraphSnapshot *a = nullptr, *b = nullptr;
    ASSERT_TRUE (session.takeSnapshots (a, b));
    spectrum.deliver (*a, *b);
    correlation.deliver (*a, *b);
    pan.deliver (*a, *b);
    // Both positions must be positive, since -1 means the grid lacks the line the column check
    // depends on.
    const double oneK = gridPosition (a->spectrumPeak, 1000.0), hundred = gridPosition (b->spectrumPeak, 100.0);
    ASSERT_GT (oneK, 0.0);
    ASSERT_GT (hundred, 0.0);

    SGraphStreamStyle styleA, styleB;
    createStreamAStyle (styleA);
    createStreamBStyle (styleB);
    // The column checks need the dual layout, because they look at plotA and plotB separately.
    // areas is a reference, so it is read again as each scale is painted.
    spectrum.display.setStreamLayout (3); // Dual: A above, B below
    const auto& areas = spectrum.graph().getAreas();
    for (const auto& scale : korvix::gui::uiScaleCases)
    {
        spectrum.paint();
        const auto image = korvix::gui::snapshot (spectrum.display, scale.factor);
        korvix::gui::writeSnapshot (image, juce::String ("spectrum-real-dual-") + scale.name);
        const float aColumn = columnOfHighestPixels (image, areas.plotA, styleA.spectrumPeakLine, scale.factor);
        const float bColumn = columnOfHighestPixels (image, areas.plotB, styleB.spectrumPeakLine, scale.factor);
        // The expected column is the plot's left edge plus the grid fraction of its width in
        // logical pixels, with a 2-pixel tolerance.
        EXPECT_NEAR (aColumn, areas.plotA.getX() + oneK * areas.plotA.getWidth(), 2.0) << scale.name;
        EXPECT_NEAR (bColumn, areas.plotB.getX() + hundred * areas.plotB.getWidth(), 2.0) << scale.name;

        for (auto [choice, name] : { std::pair { 0, "single" }, { 2, "layered" } })
        {
            spectrum.display.setStreamLayout (choice);
            spectrum.paint();
            korvix::gui::writeSnapshot (korvix::gui::snapshot (spectrum.display, scale.factor),
                                        juce::String ("spectrum-real-") + name + "-" + scale.name);
        }
        // Layout 3 is restored so the next scale's column check sees the dual layout again.
        spectrum.display.setStreamLayout (3);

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
        // History mode is shown only in the layered layout and switched off again, so the next
        // scale starts in normal mode.
        correlation.display.setHistoryMode (true);
        correlation.display.setStreamLayout (2);
        correlation.paint();
        korvix::gui::writeSnapshot (korvix::gui::snapshot (correlation.display, scale.factor),
                                    juce::String ("correlation-real-history-") + scale.name);
        correlation.display.setHistoryMode (false);
    }

    // In third-octave bands A's tallest bar is the band that holds 1 kHz.
    for (auto* engine : session.engines())
        engine->setSpectrumPlotType (2);
    // Another second of audio lets the engines produce results of plot type 2. The wait repeats
    // until the averaged spectrum reports band mode.
    session.run (1.0);
    ASSERT_TRUE (waitFor ([&] { return session.takeSnapshots (a, b) && a->spectrumAverage.isBandMode(); }));
    spectrum.deliver (*a, *b);
    const auto& bars = a->spectrumPeak.getBars();
    ASSERT_GT (bars.getNumColumns(), 0);
    // A strict greater-than keeps the lowest index among equal bars.
    int tallest = 0;
    for (int i = 1; i < bars.getNumColumns(); ++i)
        if (bars.getRow (0)[i].value > bars.getRow (0)[tallest].value)
            tallest = i;
    // The band holds 1 kHz if its lower edge is at or below 1000 Hz and its upper edge is above
    // it.
    EXPECT_LE (bars.getRow (0)[tallest].lowerEdge, 1000.0);
    EXPECT_GT (bars.getRow (0)[tallest].upperEdge, 1000.0);
    for (const auto& scale : korvix::gui::uiScaleCases)
    {
        spectrum.paint();
        korvix::gui::writeSnapshot (korvix::gui::snapshot (spectrum.display, scale.factor),
                                    juce::String ("spectrum-real-bands-dual-") + scale.name);
    }
}
} // namespace analysis_real_data_test
