/*
 * Implements the play head. advance moves the sample position only while playing. getPosition
 * reports the position, rate-derived seconds, the playing flag and any tempo or quarter-note
 * position, always in 4/4 and never recording or looping. When reporting is off it returns no
 * position at all.
 */
#include "tools/host/HostTransport.h"

#include <cmath>

namespace korvix::host
{
void HostTransport::advance (int numSamples)
{
    if (playing)
        position += numSamples;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostTransport::getPosition() const
{
    if (! reportsPosition)
        return {};

    PositionInfo info;
    info.setTimeInSamples (position);
    info.setTimeInSeconds (sampleRate > 0.0 ? (double) position / sampleRate : 0.0);
    info.setIsPlaying (playing);
    info.setIsRecording (false);
    info.setIsLooping (false);
    info.setTimeSignature (TimeSignature { 4, 4 });

    std::optional<double> qn = quarterNotes;
    if (tempo.has_value())
    {
        info.setBpm (*tempo);
        // Quarter notes are derived only when no override is set and the tempo and sample rate are
        // usable. For example, 96000 samples at 48000 Hz and 120 bpm give 2 s × 2 = 4 quarter
        // notes.
        if (! qn.has_value() && std::isfinite (*tempo) && *tempo > 0.0 && sampleRate > 0.0)
            qn = (double) position / sampleRate * *tempo / 60.0;
    }

    if (qn.has_value())
    {
        info.setPpqPosition (*qn);
        // Assumes 4/4: 4 quarter notes gives a bar start of 4, and -1 gives -4, since floor rounds
        // down.
        info.setPpqPositionOfLastBarStart (std::floor (*qn / 4.0) * 4.0);
    }

    return info;
}
} // namespace korvix::host
