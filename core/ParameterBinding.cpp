/*
 * Links one widget to one parameter address on a delegate, with an optional listener. The listener
 * is registered with the delegate while the binding is bound. While unbound, getValue returns 0,
 * and setValue and resetToDefault do nothing. getSpec and the conversions still ask the delegate
 * about the last address.
 */
#include "core/ParameterBinding.h"

namespace korvix
{

ParameterBinding::ParameterBinding (ParameterDelegate* delegate_) : delegate (delegate_) {}

ParameterBinding::~ParameterBinding()
{
    unbind();
}

void ParameterBinding::bind (const ParameterAddress& newAddress)
{
    // Unbinding first takes the listener off the old address before the new one is registered.
    unbind();
    address = newAddress;
    bound = true;

    if (listener != nullptr)
        delegate->addListener (address, listener);
}

void ParameterBinding::unbind()
{
    if (! bound)
        return;

    bound = false;

    if (listener != nullptr)
        delegate->removeListener (address, listener);
}

void ParameterBinding::setScope (const std::string& scopeName)
{
    // An unbound binding ignores scope changes and keeps its old address.
    if (bound)
        bind ({ scopeName, address.index });
}

void ParameterBinding::setListener (ParameterListener* newListener)
{
    if (listener != nullptr)
        delegate->removeListener (address, listener);

    listener = newListener;

    if (bound && listener != nullptr)
        delegate->addListener (address, listener);
}

double ParameterBinding::getValue() const
{
    return bound ? (double) delegate->getValue (address) : 0.0;
}

void ParameterBinding::setValue (double plain, int includeSelf)
{
    // For any includeSelf other than 1, the binding's own listener is passed so that the delegate
    // can leave it out of the callback.
    if (bound)
        delegate->setValue (address, plain, includeSelf == 1 ? nullptr : listener);
}

void ParameterBinding::resetToDefault()
{
    if (bound)
        delegate->resetToDefault (address);
}

ParameterSpec ParameterBinding::getSpec() const
{
    // No bound check here, unlike getValue.
    return delegate->getSpec (address);
}

double ParameterBinding::toNormalised (double plain) const
{
    return getSpec().toNormalised (plain);
}

double ParameterBinding::fromNormalised (double normalised) const
{
    return getSpec().fromNormalised (normalised);
}

} // namespace korvix
