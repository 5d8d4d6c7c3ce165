/*
 * Feeds each audio chunk into a delay line and, when enabled or always processing, hands the
 * equally long delayed block to processBlock. The delay is the display latency minus the
 * analyser's own latency, held between 0 and 0.3 s.
 */
#include "analysis/CTimeDomainAnalyser.h"

#include <algorithm>

namespace zanalysis
{

CTimeDomainAnalyser::CTimeDomainAnalyser()
{
    // Matches the 0.3 s ceiling that refreshDelay puts on the delay.
    delayBuffer.setLength (0.3);
}

void CTimeDomainAnalyser::setEnabled (bool on)
{
    if (on == enabled.load())
        return;

    enabled.store (on);
    enableChanged (on);
    if (on)
        resetState();
}

void CTimeDomainAnalyser::setSampleRate (int rate)
{
    if (rate == sampleRate)
        return;

    sampleRate = rate;
    if (delayBuffer.getSampleRate() != rate)
        delayBuffer.setSampleRate (rate);
    sampleRateChanged();
}

void CTimeDomainAnalyser::reset()
{
    resetState();
}

double CTimeDomainAnalyser::setDisplayLatency (double latencySeconds)
{
    displayLatency.store (latencySeconds);
    return refreshDelay();
}

double CTimeDomainAnalyser::refreshDelay()
{
    // E.g. display latency 0.1 s and own latency 0.04 s give 0.06 s; an own latency of 0.2 s gives
    // 0.
    const double d = std::min (0.3, std::max (0.0, displayLatency.load() - getLatency()));
    delaySeconds.store (d);
    return d;
}

void CTimeDomainAnalyser::feed (const CArrayGeneric<double>& chunk)
{
    delayBuffer.push (chunk);
    if (enabled.load() || alwaysProcess)
        processBlock (delayBuffer.read (chunk.getNumColumns(), delaySeconds.load(), 1.0));
}

} // namespace zanalysis
