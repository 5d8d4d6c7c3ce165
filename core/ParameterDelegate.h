#pragma once

#include "core/ParameterScope.h"

#include <string>
#include <vector>

namespace korvix
{

// How the user interface reaches parameters. The editor implements it by forwarding to the
// parameter manager with change source 1 and listener kind 1.
class ParameterDelegate
{
public:
    virtual ~ParameterDelegate() = default;

    virtual std::vector<std::string> getScopeNames() = 0;
    virtual ParameterScopeInfo getScopeInfo (std::string scopeName) = 0;
    virtual float getValue (ParameterAddress address) = 0;
    virtual void setValue (ParameterAddress address, double plain, ParameterListener* source) = 0;
    virtual void addListener (ParameterAddress address, ParameterListener* listener) = 0;
    virtual void removeListener (ParameterAddress address, ParameterListener* listener) = 0;
    virtual void resetToDefault (ParameterAddress address) = 0;
    virtual void restoreFactoryDefault (ParameterAddress address) = 0;
    virtual ParameterSpec getSpec (ParameterAddress address) = 0;
    virtual double* getValues (std::string scopeName) = 0;
};

} // namespace korvix
