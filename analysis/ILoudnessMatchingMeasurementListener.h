#pragma once

namespace zanalysis
{

class IAnalysisStream;

// Told when a stream engine's loudness-match measurement ends. Called on the audio thread for a
// finished or failed measurement, so implementations must not block there.
class ILoudnessMatchingMeasurementListener
{
public:
    virtual ~ILoudnessMatchingMeasurementListener() = default;
    // Integrated loudness in LUFS, rounded to 0.1.
    virtual void measurementFinished (IAnalysisStream* engine, double integratedLoudness) = 0;
    // The measurement ended without a gated loudness.
    virtual void measurementFailed (IAnalysisStream* engine) = 0;
    virtual void measurementCancelled (IAnalysisStream* engine) = 0;
};

} // namespace zanalysis
