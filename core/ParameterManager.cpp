/*
 * Maps scope names to ParameterScope objects and routes each {scope, index} operation to the named
 * scope; most operations ignore an unknown name. Values reach scopes through setValue, swapScopes,
 * copyScope and readXml. The last three go through assignValue, which flags interface listeners
 * instead of calling them and still informs the host. The state document holds one element per
 * saved scope under a single "ParameterManager" element, and reading restores every default first,
 * so the result never depends on the previous state.
 */
#include "core/ParameterManager.h"

#include <stdexcept>

namespace korvix
{

std::string trackScopeName (int index)
{
    // Example: index 3 gives "Track3", which trackIndexFromName turns back into 3.
    return "Track" + std::to_string (index);
}

int trackIndexFromName (const std::string& name)
{
    // Drops the five characters of "Track", so "Track12" leaves "12"; a name of five characters or
    // fewer leaves an empty string, on which stoi throws.
    const std::string rest = name.size() > 5 ? name.substr (5) : std::string();

    try
    {
        // stoi reads a leading number and ignores what follows it, so "Track2b" still gives 2.
        return std::stoi (rest);
    }
    catch (const std::logic_error& e) // invalid_argument, out_of_range
    {
        juce::Logger::writeToLog (e.what());
        return 0;
    }
}

//==============================================================================
ParameterManager::ParameterManager (juce::AudioProcessorValueTreeState* treeState_) : treeState (treeState_) {}

void ParameterManager::addScope (const std::string& name, bool saved)
{
    // Built in place: a scope registers its own address with the tree state.
    scopes.try_emplace (name, name, juce::String (name), saved, treeState);
}

ParameterScope* ParameterManager::findScope (const std::string& scopeName)
{
    auto it = scopes.find (scopeName);
    return it != scopes.end() ? &it->second : nullptr;
}

const ParameterScope* ParameterManager::findScope (const std::string& scopeName) const
{
    auto it = scopes.find (scopeName);
    return it != scopes.end() ? &it->second : nullptr;
}

void ParameterManager::setSpec (const ParameterAddress& address, const ParameterSpec& spec)
{
    if (auto* scope = findScope (address.scope))
        scope->setParameter (address.index, spec);
    else
        jassertfalse; // scopes are added before their parameters
}

const ParameterSpec& ParameterManager::getSpec (const ParameterAddress& address) const
{
    // A static default spec lets an unknown address still return a reference that outlives the
    // call.
    static const ParameterSpec none;
    auto* scope = findScope (address.scope);
    return scope != nullptr && scope->isValidIndex (address.index) ? scope->getSpec (address.index) : none;
}

void ParameterManager::setDefaultValue (const ParameterAddress& address, double value)
{
    if (auto* scope = findScope (address.scope))
        scope->setDefaultValue (address.index, value);
}

void ParameterManager::setValue (const ParameterAddress& address, double plain, ParameterListener* source,
                                 int changeSource)
{
    if (auto* scope = findScope (address.scope))
        scope->setValue (address.index, plain, source, changeSource);
}

double ParameterManager::getValue (const ParameterAddress& address) const
{
    return scopes.at (address.scope).getValue (address.index);
}

double* ParameterManager::getValues (const std::string& scopeName)
{
    auto* scope = findScope (scopeName);
    return scope != nullptr ? scope->getValues() : nullptr;
}

void ParameterManager::addListener (const ParameterAddress& address, ParameterListener* listener, int kind)
{
    if (auto* scope = findScope (address.scope))
        scope->addListener (address.index, listener, kind);
}

void ParameterManager::removeListener (const ParameterAddress& address, ParameterListener* listener)
{
    if (auto* scope = findScope (address.scope))
        scope->removeListener (address.index, listener);
}

void ParameterManager::revert (const ParameterAddress& address)
{
    // Goes back to the current default, not the factory one, as an interface change: interface
    // listeners on the message thread are called at once and the host is told.
    if (auto* scope = findScope (address.scope))
        scope->revert (address.index, changeSourceUserInterface);
}

void ParameterManager::restoreFactoryDefault (const ParameterAddress& address)
{
    // This also replaces the stored default, so a later revert goes to the factory value too.
    if (auto* scope = findScope (address.scope))
        scope->resetToFactoryDefault (address.index);
}

void ParameterManager::restoreDefaults (const std::string& scopeName)
{
    if (auto* scope = findScope (scopeName))
        scope->restoreDefaults();
}

void ParameterManager::restoreDefaults()
{
    for (auto& [name, scope] : scopes)
        scope.restoreDefaults();
}

void ParameterManager::flushPendingNotifications()
{
    // Delivers flagged changes to interface listeners; those lists may be walked only on the
    // message thread, so this must run there.
    for (auto& [name, scope] : scopes)
        scope.flushPendingNotifications();
}

void ParameterManager::swapScopes (const std::string& first, const std::string& second)
{
    auto* a = findScope (first);
    auto* b = findScope (second);

    if (a == nullptr || b == nullptr || a == b)
        return;

    // Track scopes all have the same size; the shorter bound keeps a mismatch inside both arrays.
    const int n = std::min (a->size(), b->size());

    for (int i = 0; i < n; ++i)
    {
        // Both values are read before either is written, so each scope ends with the other's old
        // value; each index is flagged for interface listeners and pushed to the host.
        const double va = a->getValue (i), vb = b->getValue (i);
        a->assignValue (i, vb);
        b->assignValue (i, va);
    }
}

void ParameterManager::copyScope (const std::string& source, const std::string& destination)
{
    auto* s = findScope (source);
    auto* d = findScope (destination);

    if (s == nullptr || d == nullptr || s == d || s->size() != d->size())
        return;

    // The sizes were checked equal above, so every index exists in both scopes.
    for (int i = 0; i < s->size(); ++i)
        d->assignValue (i, s->getValue (i));

    // Resetting the source afterwards makes this a move: the destination takes the values and the
    // source returns to its defaults.
    s->restoreDefaults();
}

ParameterScopeInfo ParameterManager::getScopeInfo (const std::string& scopeName) const
{
    auto* scope = findScope (scopeName);
    // An unknown name gives info with a null specs pointer, which callers must check.
    return scope != nullptr ? scope->getInfo() : ParameterScopeInfo {};
}

std::vector<std::string> ParameterManager::getScopeNames() const
{
    std::vector<std::string> names;
    names.reserve (scopes.size());

    // The map is ordered, so names come out in string order, with "Track10" before "Track2".
    for (auto& [name, scope] : scopes)
        names.push_back (name);

    return names;
}

bool ParameterManager::hasScope (const std::string& scopeName) const
{
    return scopes.find (scopeName) != scopes.end();
}

void ParameterManager::writeXml (juce::XmlElement& parent) const
{
    auto* element = parent.createNewChildElement ("ParameterManager");

    // Unsaved scopes are left out, so readXml finds no element for them and leaves them at the
    // defaults it has just restored.
    for (auto& [name, scope] : scopes)
        if (scope.isSaved())
            scope.writeXml (*element);
}

void ParameterManager::readXml (const juce::XmlElement& root)
{
    // What the document leaves out comes back at its default, never at a previous state's value.
    restoreDefaults();

    for (auto* child : root.getChildIterator())
    {
        // Only the first matching child is read; each scope then looks for its own element inside
        // it.
        if (child->getTagName().equalsIgnoreCase ("ParameterManager"))
        {
            for (auto& [name, scope] : scopes)
                scope.readXml (*child);

            return;
        }
    }
}

} // namespace korvix
