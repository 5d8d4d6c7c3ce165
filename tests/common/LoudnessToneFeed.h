#pragma once

// Feeds the model's audio callback with a stereo 1 kHz tone (or silence) as a host would, letting
// the loudness workers keep up, and takes the stream engines' graph snapshots.

#include "common/EngineTestSupport.h"
#include "core/Korvidan.h"
#include "core/KorvidanAudioProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>

namespace loudnesstest
{

// A stereo 1 kHz sine at a peak of L dBFS measures L LUFS.
class ToneFeed
{
public:
    static constexpr double silence = -std::numeric_limits<double>::infinity();

    explicit ToneFeed (KorvidanAudioProcessor& p, double rate = 48000.0, int blockFrames = 512)
        : processor (p), sampleRate (rate), block (blockFrames), buffer (2, blockFrames) {}

    // Seconds of the tone at the level (silence: digital zeros) into stream A.
    void run (double seconds, double lufs)
    {
        enginetest::Tone tone (sampleRate, 1000.0, std::isfinite (lufs) ? lufs : -200.0);
        tone.phase = phase;
        auto& engines = processor.getModel().getAnalyzer().getStreamEngines();
        for (int done = 0; done < (int) (seconds * sampleRate); done += block)
        {
            if (std::isfinite (lufs))
                tone.fill (buffer.getWritePointer (0), block);
            else
                buffer.clear (0, 0, block);
            buffer.copyFrom (1, 0, buffer, 0, 0, block);
            processor.processBlock (buffer, midi);
            for (auto* e : engines)
                enginetest::waitForRoom (*e, block);
        }
        phase = tone.phase;
    }

    // A finished graph cycle of engine 0 (A) or 1 (B), once its loudness worker has caught up.
    const zanalysis::SAnalysisGraphSnapshot* snapshot (int stream)
    {
        auto& engine = *processor.getModel().getAnalyzer().getStreamEngines()[(size_t) stream];
        auto& loudness = engine.getLoudnessAnalyser();
        // An engine that nobody asked for results wakes its workers only now and then.
        loudness.wakeWorker();
        enginetest::waitFor ([&] { return loudness.getQueuedBlockCount() == 0; });
        return enginetest::runGraphCycle (engine);
    }

private:
    KorvidanAudioProcessor& processor;
    double sampleRate;
    int block;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double phase = 0.0;
};

} // namespace loudnesstest
