/*
 * Links the filter mode and edge parameters by index and writes overlay gestures to them, ordering
 * the two edge writes by where the new low edge lies against the current high one.
 */
#include "ui/meters/IsolationFilterBindings.h"

namespace korvix
{

IsolationFilterBindings::IsolationFilterBindings (ParameterDelegate* delegate) : mode (delegate), low (delegate), high (delegate)
{
}

void IsolationFilterBindings::bind (int which, const ParameterAddress& address)
{
    ParameterBinding* bindings[] = { &mode, &low, &high };
    if (which >= 0 && which <= 2)
        bindings[which]->bind (address);
}

void IsolationFilterBindings::writeRegion (float lowEdge, float highEdge)
{
    // setValue skips an unbound binding.
    if (high.isBound() && lowEdge >= high.getValue())
    {
        // Example: high at 500 and a region moved to 800 to 1200, so high becomes 1200 before low
        // becomes 800.
        high.setValue (highEdge, 0);
        low.setValue (lowEdge, 0);
    }
    else
    {
        low.setValue (lowEdge, 0);
        high.setValue (highEdge, 0);
    }
}

void IsolationFilterBindings::writeBandClick (int band)
{
    if (band >= 0 && band <= 2)
        mode.setValue ((double) band, 0);
}

} // namespace korvix
