// Both streams through the model's audio callback into the graph snapshots: stream A is the
// host's input (a 997 Hz tone at -20 dBFS, identical on both channels), stream B a reference file
// played in LATCH mode while the host plays (the same tone at -6 dBFS on the left channel only).

#include "SpectrumTestSupport.h"
#include "TestSignals.h"

#include "common/EngineTestSupport.h"
#include "core/KorvidanAudioProcessor.h"
#include "tools/host/HostTransport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace zanalysis;
using enginetest::waitFor;

namespace
{
using testsignals::rate;
constexpr double toneHz = 997.0;
constexpr int block = 512;

juce::File writeLeftOnlyTone (double dbfs, double seconds)
{
    auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("left-tone.wav");
    const int frames = (int) (seconds * rate);
    auto left = spectrumtest::sine (frames, rate, toneHz, std::pow (10.0, dbfs / 20.0));
    std::vector<float> l (left.begin(), left.end()), r ((size_t) frames, 0.0f);

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 32, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release();
    const float* channels[] = { l.data(), r.data() };
    writer->writeFromFloatArrays (channels, 2, frames);
    return file;
}

// The extreme over the points of a curve's first row near the tone.
template <typename Point, typename Get>
double nearTone (const CArrayGeneric<Point>& curve, bool maximum, Get get)
{
    double best = maximum ? -1.0e300 : 1.0e300;
    for (int i = 0; i < curve.getNumColumns(); ++i)
        if (std::abs (curve[0][i].frequency / toneHz - 1.0) < 0.05)
            best = maximum ? std::max (best, get (curve[0][i])) : std::min (best, get (curve[0][i]));
    return best;
}

const auto maxOf = [] (const SValueRangeWithFreq& p) { return p.maximum; };
const auto minOf = [] (const SValueRangeWithFreq& p) { return p.minimum; };
} // namespace

TEST (AnalysisEndToEnd, SnapshotsOfBothStreamsCarryLoudnessCorrelationSpectrumAndPanorama)
{
    const auto reference = writeLeftOnlyTone (-6.0, 8.0);
    ASSERT_TRUE (reference.existsAsFile());

    KorvidanAudioProcessor processor;
    korvix::host::HostTransport transport;
    transport.setSampleRate (rate);
    processor.setPlayHead (&transport);
    processor.setNonRealtime (false);
    processor.prepareToPlay (rate, block);
    auto& model = processor.getModel();

    ASSERT_EQ (model.getSampleManager().loadSample (0, reference.getFullPathName()), 0);
    ASSERT_TRUE (waitFor ([&] { return model.getSampleManager().getSampleInfo (0) != nullptr; }));

    auto& engines = model.getAnalyzer().getStreamEngines();
    ASSERT_EQ (engines.size(), 2u);
    auto& diskWorker = model.getDiskTaskManager().getWorkerA();

    enginetest::Tone tone (rate, toneHz, -20.0);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const auto run = [&] (double seconds) {
        for (int done = 0; done < (int) (seconds * rate); done += block)
        {
            tone.fill (buffer.getWritePointer (0), block);
            buffer.copyFrom (1, 0, buffer, 0, 0, block);
            processor.processBlock (buffer, midi);
            transport.advance (block);

            // The disk and the analysis workers get the time the block's real-time length gives them.
            waitFor ([&] { return diskWorker.getReadCount() == diskWorker.getWriteCount(); });
            waitFor ([&] {
                for (auto* e : engines)
                    for (auto* a : { (CThreadedTimeDomainAnalyser*) &e->getLoudnessAnalyser(), (CThreadedTimeDomainAnalyser*) &e->getCorrelationMeter() })
                        if (a->getQueuedBlockCount() > a->getBlockCapacity() / 2)
                            return false;
                return true;
            });
        }
    };

    run (0.25); // the file's first blocks are read while the host is stopped
    transport.setPlaying (true);
    run (4.0);

    struct Expected
    {
        const char* stream;
        double loudness, spectrumPeak, correlation, pan, spectralPan, spectralCorrelation;
    };
    const Expected expected[] = {
        { "A", -20.0, spectrumtest::db (0.95 * std::pow (10.0, -20.0 / 20.0)), 1.0, 0.0, 0.0, 1.0 },
        // Channel mode 0 shows the mean of the two channels: half the left one.
        { "B", -6.0 - 3.0, spectrumtest::db (0.5 * 0.95 * std::pow (10.0, -6.0 / 20.0)), 0.0, -1.0, -1.0, 0.0 },
    };

    for (int stream = 0; stream < 2; ++stream)
    {
        const auto& x = expected[stream];
        auto& engine = *engines[(size_t) stream];
        EXPECT_EQ (engine.getLoudnessAnalyser().getDroppedBlockCount(), 0) << x.stream;
        EXPECT_EQ (engine.getCorrelationMeter().getDroppedBlockCount(), 0) << x.stream;

        // The spectral workers compute once per request from the newest spectrum, and the
        // snapshot takes what they published last: a few cycles bring every part in.
        const SAnalysisGraphSnapshot* s = nullptr;
        ASSERT_TRUE (waitFor ([&] {
            s = enginetest::runGraphCycle (engine);
            return s != nullptr && s->spectrumValid && s->spectrumPeak.getCurve().getNumColumns() > 0
                   && s->spectralPanAverage.getCurve().getNumColumns() > 0
                   && s->spectralCorrelationAverage.getCurve().getNumColumns() > 0 && s->meterValid
                   && s->loudness.values.shortTerm.valid;
        })) << x.stream;

        EXPECT_EQ (s->loudness.values.momentary.value, x.loudness) << x.stream;
        EXPECT_EQ (s->loudness.values.shortTerm.value, x.loudness) << x.stream;

        ASSERT_TRUE (s->meterValues.correlationValid && s->meterValues.panValid) << x.stream;
        EXPECT_NEAR (s->meterValues.correlation, x.correlation, 1.0e-6) << x.stream;
        EXPECT_NEAR (s->meterValues.pan, x.pan, 1.0e-6) << x.stream;

        ASSERT_EQ (s->spectrumPeak.getCurve().getNumRows(), 1) << x.stream;
        EXPECT_NEAR (nearTone (s->spectrumPeak.getCurve(), true, maxOf), x.spectrumPeak, 0.6) << x.stream;
        EXPECT_NEAR (nearTone (s->spectrumAverage.getCurve(), true, maxOf), x.spectrumPeak, 0.6) << x.stream;

        const auto& pan = s->spectralPanAverage.getCurve();
        EXPECT_NEAR (nearTone (pan, false, minOf), x.spectralPan, 1.0e-6) << x.stream;
        EXPECT_NEAR (nearTone (pan, true, maxOf), x.spectralPan, 1.0e-6) << x.stream;
        // The cubic through the bins may overshoot a little where weaker bins weigh less.
        EXPECT_NEAR (nearTone (s->spectralCorrelationAverage.getCurve(), true, maxOf), x.spectralCorrelation, 0.01) << x.stream;
    }

    processor.setPlayHead (nullptr);
}
