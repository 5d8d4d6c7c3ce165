#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace korvix::host
{
/** The play head the host hands to the plug-in. Written and read on the thread that calls
    processBlock (set it up before processing starts, or between blocks on that thread). */
class HostTransport : public juce::AudioPlayHead
{
public:
    void setSampleRate (double rate) { sampleRate = rate; }

    /** Position in host frames; may be negative (pre-roll before the timeline's zero). */
    void setPosition (juce::int64 samples) { position = samples; }
    juce::int64 getPositionSamples() const { return position; }

    void setPlaying (bool shouldPlay) { playing = shouldPlay; }
    bool isPlaying() const { return playing; }

    /** Tempo in beats per minute; empty means the host reports none. Any value is passed on
        as given, including zero or negative, so that odd hosts can be imitated. */
    void setTempo (std::optional<double> bpm) { tempo = bpm; }

    /** Overrides the reported position in quarter notes (otherwise derived from the
        position and a positive finite tempo). Does not advance with playback. */
    void setQuarterNotes (std::optional<double> qn) { quarterNotes = qn; }

    /** When false the play head answers with no position at all. */
    void setReportsPosition (bool shouldReport) { reportsPosition = shouldReport; }

    /** Moves the position on by a processed block while playing. */
    void advance (int numSamples);

    juce::Optional<PositionInfo> getPosition() const override;

private:
    double sampleRate = 48000.0;
    juce::int64 position = 0;
    bool playing = false;
    bool reportsPosition = true;
    std::optional<double> tempo;
    std::optional<double> quarterNotes;
};
} // namespace korvix::host
