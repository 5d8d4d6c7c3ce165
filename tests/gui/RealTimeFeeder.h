#pragma once

// The audio side of an editor test: a thread that calls processBlock as a host's audio device
// does, paced to real time, with a play head that plays, stops and relocates when the test asks,
// stream A's input a 1 kHz tone that can be muted, and the output captured on request. It counts
// the heap allocations made inside processBlock.

#include "core/KorvidanAudioProcessor.h"
#include "tools/host/HostTransport.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace korvix::gui
{

class RealTimeFeeder : private juce::Thread
{
public:
    static constexpr double rate = 48000.0;
    static constexpr int block = 512;

    // A's tone: a stereo 1 kHz sine of that peak level in dBFS (its loudness in LUFS).
    RealTimeFeeder (KorvidanAudioProcessor& processor, double toneLevelDb);
    ~RealTimeFeeder() override;

    void start();
    void stop();

    // Taken up at the next block.
    void setPlaying (bool playing) { requestedPlaying.store (playing ? 1 : 0); }
    void relocate (int64_t hostFrame) { requestedPosition.store (hostFrame); }
    void setToneOn (bool on) { toneOn.store (on); }

    // What the output holds, frame by frame, with the host frame of the input block's frame
    // (the position the play head gave; the same for every frame while stopped) and whether the
    // host played it.
    struct Capture
    {
        std::vector<float> left, right;
        std::vector<int64_t> host;
        std::vector<uint8_t> playing;
        int latency = 0;

        int size() const { return (int) left.size(); }
    };

    // Starts capturing the next blocks (up to the seconds given); collect() waits for them while
    // the message loop runs.
    void beginCapture (double seconds);
    bool collect (Capture& capture, int timeoutMilliseconds = 30000);
    // Both at once.
    Capture capture (double seconds);

    // Lets the message loop run while that much audio is processed.
    void runFor (double seconds);

    int64_t getBlocks() const { return blocks.load(); }
    // Allocations inside processBlock so far, and the block where the first happened (-1: none).
    long getAllocations() const { return allocations.load(); }
    int64_t getFirstAllocatingBlock() const { return firstAllocatingBlock.load(); }

private:
    void run() override;
    void waitForWorkers();

    KorvidanAudioProcessor& processor;
    host::HostTransport transport;
    double toneAmplitude;
    double tonePhase = 0.0;

    std::atomic<int> requestedPlaying { -1 };
    std::atomic<int64_t> requestedPosition { -1 };
    std::atomic<bool> toneOn { true };

    // The capture: frames wanted, then frames written; the vectors are sized before a capture
    // begins and written by the audio thread alone until it is complete.
    Capture buffer;
    std::atomic<int> wanted { 0 };
    std::atomic<int> written { 0 };

    std::atomic<int64_t> blocks { 0 };
    std::atomic<long> allocations { 0 };
    std::atomic<int64_t> firstAllocatingBlock { -1 };
};

} // namespace korvix::gui
