#pragma once

// Shorthands of the files that write the parameter tables' rows.

#include "core/ParameterDefinition.h"

namespace korvix::tablerows
{
using S = ParameterSpec;
inline constexpr int host = S::hostFlag;
inline constexpr int hostMeta = S::hostFlag | S::metaFlag;
} // namespace korvix::tablerows
