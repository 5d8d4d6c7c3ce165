#include "analysis/CLoudnessMatcher.h"

#include "analysis/LevelMath.h"

namespace zanalysis
{

CLoudnessMatcher::CLoudnessMatcher (IAnalysisStream* ownerEngine) : owner (ownerEngine)
{
    windower.addClient (this, 4);
}

void CLoudnessMatcher::setListener (ILoudnessMatchingMeasurementListener* l) { listener.store (l); }
void CLoudnessMatcher::setMinimumDuration (double seconds) { minimumDuration.store (seconds); }

void CLoudnessMatcher::sampleRateChanged()
{
    filter.setSampleRate (getSampleRate());
    windower.setSampleRate (getSampleRate());
}

void CLoudnessMatcher::resetState()
{
    filter.resetState();
    windower.reset();
    gate.reset();
}

double CLoudnessMatcher::getMeasuredTime() const noexcept
{
    return getSampleRate() > 0 ? (double) measuredFrames / getSampleRate() : 0.0;
}

void CLoudnessMatcher::start()
{
    gate.reset();
    gate.start();
    // A new measurement starts from an empty window ring: audio left from the previous one would
    // leak into the first windows (a -20 LUFS tone read -17.4 after a -8 LUFS passage). The
    // filter keeps its state, so the signal stays continuous.
    windower.reset();
    measuredFrames = 0;
    finishRequested = false;
    measuring.store (true);
}

void CLoudnessMatcher::finish()
{
    if (! measuring.load())
        return;
    finishRequested = true;
    gate.stop();
}

void CLoudnessMatcher::cancel()
{
    measuring.store (false);
    if (auto* l = listener.load())
        l->measurementCancelled (owner);
}

void CLoudnessMatcher::processBlock (const CArrayGeneric<double>& chunk)
{
    if (! measuring.load())
        return;

    filter.process (chunk);
    windower.push (filter.getOutput());

    measuredFrames += chunk.getNumColumns();

    if (finishRequested && getMeasuredTime() > minimumDuration.load())
    {
        // Only the side that ends the measurement reports it, so a cancel from another thread
        // is never followed by a result.
        bool wasMeasuring = true;
        if (! measuring.compare_exchange_strong (wasMeasuring, false))
            return;

        if (auto* l = listener.load())
        {
            if (currentResult.valid)
                l->measurementFinished (owner, currentResult.value);
            else
                l->measurementFailed (owner);
        }
    }
}

void CLoudnessMatcher::processLoudnessBlock (const SLoudnessBlock& window, int lengthIn100ms)
{
    if (lengthIn100ms != 4)
        return;

    lastWindow = window;

    // 400 ms windows every 100 ms, overlapping by 75 %.
    if (windower.isGatingWindow (3 * lengthIn100ms))
    {
        if (window.loudness >= -80.0 && window.loudness <= 32.0)
            gate.addBlock (window); // only while accumulating

        currentResult = gate.isValid() ? roundToTenth (gate.getLoudness()) : SValueValid {};
    }
}

} // namespace zanalysis
