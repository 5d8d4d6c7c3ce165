#pragma once

// Parameter addresses that several panes write, each written once.

#include "core/ParameterScope.h"

namespace korvix::addresses
{
inline ParameterAddress analysis (int index) { return { "Analysis", index }; }
inline ParameterAddress preference (int index) { return { "Preferences", index }; }
} // namespace korvix::addresses
