#pragma once

#include <cstdint>
#include <vector>

namespace korvix
{

/** Temporary whole-file integrated loudness (ITU-R BS.1770-4 gating) with the call shape of the
    analysis engine's offline integrator, which replaces it once that engine is in place. */
class OfflineLoudnessStandIn
{
public:
    struct Result
    {
        double value;
        bool valid;
    };

    explicit OfflineLoudnessStandIn (int sampleRate = 44100);

    void setSampleRate (int sampleRate);
    void reset();
    void processBlock (const float* left, const float* right, int numFrames);
    /** Adds 0.1 s of silence (so the last windows reach the gate), then gates. */
    Result getIntegratedLoudness();

private:
    void addFrame (double left, double right);

    int rate = 44100;
    int blockFrames = 1470;
    double shelfB[3] {}, shelfA[3] {}, highPassB[3] {}, highPassA[3] {};
    double state[2][4] {};

    double blockSum = 0.0;
    int framesInBlock = 0;
    double ring[12] {};
    int ringIndex = 0;
    std::int64_t blockCounter = 0;
    std::vector<double> windowPowers;
};

} // namespace korvix
