#pragma once

#include "core/ParameterDelegate.h"

namespace korvix
{

// A widget's link to one parameter through the editor's delegate.
class ParameterBinding
{
public:
    explicit ParameterBinding (ParameterDelegate* delegate);
    ~ParameterBinding();

    void bind (const ParameterAddress& address);
    void unbind();

    // Follows the selected track: the same index in another scope.
    void setScope (const std::string& scopeName);
    void setListener (ParameterListener* listener);

    double getValue() const;

    // includeSelf 1: the binding's own listener is called back like every other one.
    void setValue (double plain, int includeSelf);
    void resetToDefault();

    ParameterSpec getSpec() const;
    double toNormalised (double plain) const;
    double fromNormalised (double normalised) const;

    const ParameterAddress& getAddress() const noexcept { return address; }
    bool isBound() const noexcept { return bound; }

private:
    ParameterDelegate* const delegate;
    bool bound = false;
    ParameterAddress address;
    ParameterListener* listener = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ParameterBinding)
};

} // namespace korvix
