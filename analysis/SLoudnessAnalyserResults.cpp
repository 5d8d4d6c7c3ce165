/*
 * Reset and copy of the loudness analyser's published results. Histories start with a no-value
 * fill and the distributions with 0. copyFrom treats the source's valid flag as the state of the
 * whole record: an invalid source leaves this record cleared, and a valid one is copied field by
 * field.
 */
#include "analysis/SLoudnessAnalyserResults.h"

namespace zanalysis
{

namespace
{
// The fill for history points without data has both ends at kNoValue, so an unwritten point reads
// as absent and not as 0 LUFS.
constexpr SValueMinMax noValuePair { kNoValue, kNoValue };
} // namespace

SLoudnessAnalyserResults::SLoudnessAnalyserResults()
    : momentaryHistory (noValuePair, 1, 2000),
      shortTermHistory (noValuePair, 1, 2000),
      integratedHistory (noValuePair, 1, 2000),
      dynamicsHistory (noValuePair, 1, 2000),
      loudnessDistribution (0.0, 1, 10),
      dynamicsDistribution (0.0, 1, 10)
{
}

void SLoudnessAnalyserResults::clear()
{
    momentaryHistory.setEmpty();
    shortTermHistory.setEmpty();
    integratedHistory.setEmpty();
    dynamicsHistory.setEmpty();
    loudnessDistribution.setEmpty();
    dynamicsDistribution.setEmpty();
    viewInterval = {};
    dynamicsDistributionRange = {};
    loudnessDistributionRange = {};
    // The dynamics target returns to 0 dB, not to kNoValue, unlike the statistics around it.
    dynamicsTarget = 0.0;
    psrShareAtTarget = {};
    psrMean = {};
    psrRange = {};
    psrPercentiles = {};
    values = {};
    valid = false;
}

void SLoudnessAnalyserResults::copyFrom (const SLoudnessAnalyserResults& other)
{
    // Copying onto itself would leave the record unchanged, so it returns at once.
    if (&other == this)
        return;

    // No field of an invalid source is taken; this record ends cleared with valid false, just like
    // the source.
    if (! other.valid)
    {
        clear();
        return;
    }

    momentaryHistory.copyFrom (other.momentaryHistory);
    shortTermHistory.copyFrom (other.shortTermHistory);
    integratedHistory.copyFrom (other.integratedHistory);
    dynamicsHistory.copyFrom (other.dynamicsHistory);
    loudnessDistribution.copyFrom (other.loudnessDistribution);
    dynamicsDistribution.copyFrom (other.dynamicsDistribution);
    viewInterval = other.viewInterval;
    dynamicsDistributionRange = other.dynamicsDistributionRange;
    loudnessDistributionRange = other.loudnessDistributionRange;
    dynamicsTarget = other.dynamicsTarget;
    psrShareAtTarget = other.psrShareAtTarget;
    psrMean = other.psrMean;
    psrRange = other.psrRange;
    psrPercentiles = other.psrPercentiles;
    values = other.values;
    // Set after every field has been copied, so valid is true only together with the data it
    // covers.
    valid = true;
}

} // namespace zanalysis
