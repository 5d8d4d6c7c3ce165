#pragma once

#include "analysis/CArrayGeneric.h"

namespace zanalysis
{

// A client of a block splitter: receives each completed block.
template <typename T>
class IBlockProcessorGeneric
{
public:
    virtual ~IBlockProcessorGeneric() = default;
    virtual void processBlock (const CArrayGeneric<T>& block) = 0;
};

} // namespace zanalysis
