#include "core/CallbackParameters.h"

namespace korvix
{

CallbackParameters::CallbackParameters() noexcept
{
    analysisDefaults[filterMode] = 1.0;
    analysisDefaults[filterLowFreq] = 10.0;
    analysisDefaults[filterHighFreq] = 22050.0;
    analysisDefaults[pdcSwitch] = 1.0;
    trackDefaults[29] = 10000.0; // "Cue 5 Loop Frame"

    globalValues = globalDefaults.data();
    analysisValues = analysisDefaults.data();
    loudnessValues = loudnessDefaults.data();
    preferenceValues = preferenceDefaults.data();
    trackValues.fill (trackDefaults.data());
}

} // namespace korvix
