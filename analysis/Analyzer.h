#pragma once

namespace korvix
{

class Audio;

// Stand-in until the analysis engine lands.
class Analyzer
{
public:
    explicit Analyzer (double sampleRate) : rate (sampleRate) {}
    void createStreamEngines() {}

    void setSampleRate (double newRate) { rate = newRate; }
    void setDisplayLatency (double seconds) { displayLatency = seconds; }
    double getDisplayLatency() const noexcept { return displayLatency; }
    // One buffer per engine, in engine order. Audio thread.
    void processStreams (Audio* const*, int) noexcept {}

private:
    double rate;
    double displayLatency = 0.0;
};

} // namespace korvix
