#pragma once

#include "core/ParameterBinding.h"

namespace korvix
{

// The analysis displays' links to the listening filter: "Filter Mode" (0), "Filter Low Freq" (1)
// and "Filter High Freq" (2), written from the overlay gestures. Unbound links are skipped.
class IsolationFilterBindings
{
public:
    explicit IsolationFilterBindings (ParameterDelegate* delegate);

    // Other values of which do nothing.
    void bind (int which, const ParameterAddress& address);

    // The edge that moves away from the other is written first: written low first, a region
    // moved above the old high edge would be pulled back below it by the page's crossing
    // correction.
    void writeRegion (float low, float high);

    // Band 0, 1, 2 as "Filter Mode" 0 (Low), 1 (Inside), 2 (High); other bands write nothing.
    void writeBandClick (int band);

private:
    ParameterBinding mode, low, high;
};

} // namespace korvix
