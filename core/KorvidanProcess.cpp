// The audio callback.

#include "core/Korvidan.h"

#include <algorithm>
#include <cmath>

namespace korvix
{

// Clamps the channel counts to two and splits blocks longer than the stream buffers into pieces;
// output channels past the second are zeroed afterwards, over the whole block.
void Korvidan::processBlock (float* const* outputs, int numOutputs, const float* const* inputs, int numInputs,
                             const juce::AudioPlayHead::PositionInfo& position, int numFrames) noexcept
{
    numInputs = std::clamp (numInputs, 0, 2);
    const int usedOutputs = std::clamp (numOutputs, 0, 2);

    if (numFrames <= streamBufferFrames)
    {
        processPiece (outputs, usedOutputs, inputs, numInputs, position, numFrames);
    }
    else
    {
        // Hosts may send blocks longer than the stream buffers: process them in pieces, each
        // seeing the host position of its own first frame.
        const float* inPtrs[2] {};
        float* outPtrs[2] {};
        for (int offset = 0; offset < numFrames; offset += streamBufferFrames)
        {
            // With a 512-frame buffer, a 1200-frame block runs as pieces of 512, 512 and 176.
            const int n = std::min (streamBufferFrames, numFrames - offset);
            for (int c = 0; c < numInputs; ++c)
                inPtrs[c] = inputs[c] + offset;
            for (int c = 0; c < usedOutputs; ++c)
                outPtrs[c] = outputs[c] + offset;

            auto piecePosition = position;
            // The first piece keeps the host's position unchanged; later pieces shift each time
            // the host gives by their offset.
            if (offset > 0)
            {
                if (auto samples = position.getTimeInSamples())
                    piecePosition.setTimeInSamples (CallbackParameters::toInt64 ((double) *samples + offset));
                if (auto seconds = position.getTimeInSeconds())
                    piecePosition.setTimeInSeconds (*seconds + offset / sampleRate);
            }
            processPiece (outPtrs, usedOutputs, inPtrs, numInputs, piecePosition, n);
        }
    }

    for (int c = usedOutputs; c < numOutputs; ++c)
        std::fill_n (outputs[c], std::max (0, numFrames), 0.0f);
}

void Korvidan::processPiece (float* const* outputs, int numOutputs, const float* const* inputs, int numInputs,
                             const juce::AudioPlayHead::PositionInfo& position, int n) noexcept
{
    using P = CallbackParameters;
    if (n <= 0)
        return;

    // Both streams start silent; A takes the inputs, and B is filled later by the slot table.
    streamA.clear (0, n);
    streamB.clear (0, n);
    streamA.copyIn (inputs, numInputs, n);

    // Offline, A passes only through the latency delay, so the output stays aligned with the
    // reported latency; transport state is not updated.
    if (isOffline())
    {
        latencyDelay.setDelay (getLatencySamples());
        latencyDelay.process (streamA, n);
        Audio::copyOut (outputs, numOutputs, streamA, n);
        return;
    }

    if (numInputs == 1)
        streamA.toDualMono (n);

    std::optional<int64_t> hostPosition;
    if (auto samples = position.getTimeInSamples())
        hostPosition = *samples;
    // Stored every piece, even when empty, so getHostSyncPosition takes the latest; the last known
    // position covers pieces without one.
    transport.hostPosition.store (hostPosition);
    if (hostPosition)
        transport.lastKnownHostPosition = *hostPosition;

    transport.lastCallbackTime.store (juce::Time::getMillisecondCounterHiRes(), std::memory_order_release);

    const bool playing = position.getIsPlaying();
    // The play start is noted only on the change from stopped to playing.
    if (playing && ! transport.wasPlaying.load (std::memory_order_relaxed))
        transport.playStartPosition.store (hostPosition);
    transport.wasPlaying.store (playing, std::memory_order_release);

    // A selection outside 0..15 (a damaged document) reads as a track without a record: B stays silent.
    const int track = P::toInt (params.global (P::selectedTrack));
    const int64_t cue5 = P::toInt64 (params.track (track, P::cue5Frame));
    const int64_t syncBox = P::toInt64 (params.track (track, P::cueSyncBoxFrame));

    const bool listenBoth = params.global (P::listenAPlusB) != 0.0;
    const int64_t pdc = params.analysis (P::pdcSwitch) != 0.0 && ! listenBoth ? P::toInt64 (params.analysis (P::pdcValue)) : 0;

    const int mode = P::toInt (params.track (track, P::trackSync));

    // One snapshot of the track table for the whole block.
    const auto table = sampleManager.readTable();

    bool bPlaying = transport.bPlaying.load (std::memory_order_relaxed);
    if (const auto& record = table->getLoadedSample (track); record != nullptr && mode == syncMode)
    {
        // File frame = host frame x r / R + offset, with the sync box's host frame (plus the delay
        // compensation) landing on "Cue 5 Frame". Multiplying before dividing keeps equal rates exact.
        const double r = record->getSampleRate();
        // With r 44100, a rate of 48000, cue 5 at 1000, and sync box plus delay compensation at
        // 48000, the offset is 1000 - 44100 = -43100, so host frame 48000 maps to file frame 1000.
        slotTable.setSyncOffset (P::toInt64 ((double) cue5 - (double) (syncBox + pdc) * r / sampleRate));

        if (hostPosition)
        {
            // Before the sync box, or with the host stopped, B stays stopped; with no host
            // position, bPlaying keeps its last value.
            if (! playing || *hostPosition < syncBox + pdc)
            {
                bPlaying = false;
            }
            else
            {
                // Starting B under A+B empties the delay line, so B plays no stale samples.
                if (! bPlaying && listenBoth)
                    abDelayLine.reset();
                bPlaying = true;
            }
        }
    }
    else
    {
        bPlaying = playing;
    }
    transport.bPlaying.store (bPlaying, std::memory_order_release);

    if (mode == cueMode || mode == syncMode)
    {
        restartTrigger.noteBSelected (params.global (P::abSwitch) != 0.0);
        restartTrigger.notePlaying (bPlaying);
    }

    // Each slot gets its sample from the same snapshot in every piece.
    for (int t = 0; t < P::numTracks; ++t)
        slotTable.setSample (t, table->getLoadedSample (t));

    const bool restart = restartTrigger.consume();
    // Without a host position, the last one seen is used.
    slotTable.syncToHost (bPlaying, hostPosition.value_or (transport.lastKnownHostPosition));

    // A tempo of 0 or below, or non-finite, counts as none.
    const auto bpm = position.getBpm();
    const double tempo = bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0 ? *bpm : 120.0;
    const double secondsPerBeat = 60.0 / tempo;
    int64_t loopStart = 0, loopEnd = 0;
    if (auto loop = position.getLoopPoints())
    {
        // At 120 bpm and 48000 Hz, a loop start at ppq 4 gives 0.5 x 4 x 48000 = 96000 frames.
        loopStart = P::toInt64 (secondsPerBeat * loop->ppqStart * sampleRate);
        loopEnd = P::toInt64 (secondsPerBeat * loop->ppqEnd * sampleRate);
    }
    // A loop counts only when the host loops and the range is non-empty.
    slotTable.setHostLoop (position.getIsLooping() && loopEnd - loopStart > 0, loopStart, loopEnd);

    slotTable.process (streamB, restart, n);

    stereoMonitor.setMode (P::toInt (params.global (P::stereoMode)));
    stereoMonitor.setSoloInPlace (params.global (P::stereoInPlace) != 0.0);
    stereoMonitor.apply (streamA, streamB, n);

    // On tab 4 with the dynamics switch on, the filters act on both streams before the gains;
    // otherwise they act on the mixed A output near the end.
    const bool filtersFirst = params.loudness (P::dynamicsPrePost) != 0.0 && P::toInt (params.global (P::selectedTab)) == 4;
    if (filtersFirst)
        filterBank.processB (streamA, streamB, n);

    gainA.setGainDecibels ((float) params.global (P::aStreamFader));
    gainA.process (streamA, n);
    // B's gain in dB is its fader plus the selected track's gain, so -3 and +2 give -1.
    gainB.setGainDecibels ((float) params.global (P::bStreamFader) + (float) params.track (track, P::trackGain));
    gainB.process (streamB, n);

    streamA.zeroBelowDecibels (-199.0f, n);

    loudnessManager.tick (n);
    // The disk fell behind and the reference played gaps of silence: a match measured over
    // them would read B too quiet and raise its gain, so it measures again.
    if (slotTable.getStarvedFrames() > 0)
        loudnessManager.restartMeasurement();

    Audio* const streams[] = { &streamA, &streamB };
    // Analysis and meters read both streams before the crossfade merges them into A.
    analyzer.processStreams (streams, n);

    meterDataA.process (streamA, n);
    meterDataB.process (streamB, n);

    if (! listenBoth || mode != syncMode)
    {
        const double ab = params.global (P::abSwitch);
        // Values above 1 count as 1 and negatives as 0, so 1.5 gives 1.
        crossfade.setTarget (ab >= 0.0 ? (float) std::min (ab, 1.0) : 0.0f); // NaN counts as A
        crossfade.process (streamA, streamA, streamB, n);
    }
    else
    {
        mixListenAPlusB (n, bPlaying);
    }

    if (! filtersFirst)
        filterBank.processA (streamA, n);

    latencyDelay.process (streamA, n);
    Audio::copyOut (outputs, numOutputs, streamA, n);

    // The exchange clears the request even when the host is playing, so the burst is written at
    // most once per request, over the start of the output already copied.
    if (syncCaptureRequested.exchange (false, std::memory_order_acq_rel) && ! playing)
        writeSyncBurst (outputs, numOutputs, n);
}

void Korvidan::mixListenAPlusB (int n, bool bPlaying) noexcept
{
    using P = CallbackParameters;
    // The delay is clamped to 0..maximumPdcFrames and approached sample by sample, so a change
    // glides rather than jumps.
    const auto pdcFrames = std::clamp<int64_t> (P::toInt64 (params.analysis (P::pdcValue)), 0, maximumPdcFrames);
    abDelaySmoothing.setTargetValue ((float) pdcFrames);

    const int channels = std::min (streamB.getNumChannels(), 2);
    for (int k = 0; k < n; ++k)
    {
        const float delay = abDelaySmoothing.getNextValue();
        for (int c = 0; c < channels; ++c)
        {
            float* sample = streamB.getSamplePointer (c, k);
            // The delay line is fed every sample, whether or not B plays; B is replaced by the
            // delayed samples only while playing.
            abDelayLine.pushSample (c, *sample);
            const float delayed = abDelayLine.popSample (c, delay);
            if (bPlaying)
                *sample = delayed;
        }
    }

    // The sum uses the factor 10^-0.3, about 0.501.
    StreamCrossfade::mixSum (streamA, streamA, streamB, n, std::pow (10.0, -0.3));
}

void Korvidan::writeSyncBurst (float* const* outputs, int numOutputs, int n) noexcept
{
    // At most 48 frames of noise, at up to 1e-4, in every output, shaped by the ramps below.
    const int m = std::min (n, 48);
    auto& random = juce::Random::getSystemRandom();
    for (int c = 0; c < numOutputs; ++c)
        for (int i = 0; i < m; ++i)
            outputs[c][i] = (2.0f * random.nextFloat() - 1.0f) * 1.0e-4f;

    // A triangle: up over the first half, down over the second (an odd last frame keeps its noise).
    const int half = m / 2;
    juce::AudioBuffer<float> view (outputs, numOutputs, m);
    // With 48 frames, frames 0 to 23 ramp up and 24 to 47 ramp down; with 5 frames, half is 2 and
    // the fifth frame keeps its noise unscaled.
    if (half > 0)
    {
        view.applyGainRamp (0, half, 0.0f, 1.0f);
        view.applyGainRamp (half, half, 1.0f, 0.0f);
    }
}

} // namespace korvix
