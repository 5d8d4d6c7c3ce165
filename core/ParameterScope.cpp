/*
 * Keeps a scope's parameters in parallel per-index vectors (plain and normalised values, specs,
 * pending flags, listener lists, host parameter pointers) that setParameter grows together. Values
 * are written through atomic_ref on any thread. setValue, revert and the tree state callback store
 * a value, then notify calls fixed listeners of the matching kind and either calls interface
 * listeners or flags them for flushPendingNotifications. pushToHost mirrors model writes to the
 * published host parameter, while parameterChanged takes host writes without pushing them back.
 * The state document holds plain values keyed by parameter name.
 */
#include "core/ParameterScope.h"

namespace korvix
{

namespace
{
// An atomic_ref that is not lock-free could make the audio thread wait on a lock.
static_assert (std::atomic_ref<double>::is_always_lock_free, "values are read on the audio thread");

void atomicStore (double& slot, double value) noexcept
{
    // Relaxed order makes each slot atomic on its own; nothing orders a plain store against its
    // normalised partner, so a concurrent reader may see one updated before the other.
    std::atomic_ref<double> (slot).store (value, std::memory_order_relaxed);
}

double atomicLoad (const double& slot) noexcept
{
    // atomic_ref needs a non-const reference; the load never writes through it.
    return std::atomic_ref<double> (const_cast<double&> (slot)).load (std::memory_order_relaxed);
}

constexpr const char* parameterTag = "Parameter";
}

// Counted per thread, so a restore on the host's thread leaves gestures on other threads
// untouched, and nested guards stay active until the outermost one ends.
thread_local int ParameterScope::HostRestore::depth = 0;

// Without a tree state this scope never publishes host parameters, and its destructor has nothing
// to unregister.
ParameterScope::ParameterScope() : ParameterScope ("Default", "Default", true, nullptr) {}

ParameterScope::ParameterScope (std::string name_, juce::String xmlName_, bool saved_,
                                juce::AudioProcessorValueTreeState* treeState_)
    : name (std::move (name_)), xmlName (std::move (xmlName_)), saved (saved_), treeState (treeState_)
{
}

ParameterScope::~ParameterScope()
{
    // The model (and with it every scope) is destroyed before the tree state.
    if (treeState != nullptr)
        for (auto& id : registeredIds)
            treeState->removeParameterListener (id, this);
}

bool ParameterScope::isOnMessageThread() noexcept
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    // With no message manager yet, every caller counts as the message thread, so interface
    // listeners are called at once instead of flagged.
    return mm == nullptr || mm->isThisTheMessageThread();
}

void ParameterScope::store (int index, double plainValue, double normalisedValue) noexcept
{
    atomicStore (plain[(size_t) index], plainValue);
    atomicStore (normalised[(size_t) index], normalisedValue);
}

void ParameterScope::setParameter (int index, const ParameterSpec& spec)
{
    if (index < 0)
    {
        jassertfalse;
        return;
    }

    const auto i = (size_t) index;

    // Indices may be installed in any order; growing to index + 1 fills any gap with default specs
    // and zero values and keeps all vectors the same length.
    if (i >= specs.size())
    {
        specs.resize (i + 1);
        plain.resize (i + 1, 0.0);
        normalised.resize (i + 1, 0.0);
        pending.resize (i + 1);
        listeners.resize (i + 1);
        hostParameters.resize (i + 1, nullptr);
    }

    // Installing a spec resets its value to the spec's default and clears its pending flag without
    // calling anyone.
    const double v = spec.defaultValue;
    const double n = spec.toNormalised (v);
    specs[i] = spec;
    store (index, v, n);
    pending[i].value = false;

    if (! spec.isHostParameter() || treeState == nullptr)
        return;

    using Attributes = juce::AudioProcessorValueTreeStateParameterAttributes;
    // Example: a stepped spec from 0 to 3 is published with range 0..3 and interval 1 and starts
    // at its plain default; a linear spec is published on 0..1 and starts at its normalised
    // default.
    const bool plainRange = spec.type == ParameterSpec::stepped || spec.type == ParameterSpec::toggle;

    juce::NormalisableRange<float> range (0.0f, 1.0f);
    if (plainRange)
        range = { (float) spec.min, (float) spec.max, spec.type == ParameterSpec::stepped ? 1.0f : 0.0f };

    auto attributes = Attributes().withMeta (spec.isMetaParameter()).withAutomatable (true).withDiscrete (spec.type == ParameterSpec::stepped).withCategory (juce::AudioProcessorParameter::genericParameter).withBoolean (false);

    // The lambdas capture the spec by copy, so the host's text keeps the conversion of the spec as
    // it was installed.
    if (plainRange)
        attributes = attributes.withStringFromValueFunction ([s = spec] (float x, int) { return s.valueToText (x); })
                         .withValueFromStringFunction ([s = spec] (const juce::String& t) { return s.textToValue (t); });
    else
        attributes = attributes.withStringFromValueFunction ([s = spec] (float x, int) { return s.normalisedValueToText (x); })
                         .withValueFromStringFunction ([s = spec] (const juce::String& t) { return s.textToNormalisedValue (t); });

    // The spec's name is the host identifier, and parameterChanged finds indices by that name.
    const juce::String id = spec.name;
    auto* parameter = treeState->createAndAddParameter (
        std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (juce::ParameterID (id), id, range,
                                                                         (float) (plainRange ? v : n), attributes));

    // The tree state refuses an identifier it already has; the existing parameter is ours then.
    if (parameter == nullptr)
        parameter = treeState->getParameter (id);

    hostParameters[i] = parameter;

    // hostIndices stays sorted and free of duplicates when an index is installed again.
    if (std::find (hostIndices.begin(), hostIndices.end(), index) == hostIndices.end())
    {
        hostIndices.push_back (index);
        std::sort (hostIndices.begin(), hostIndices.end());
    }

    // One registration per identifier keeps the tree state from calling this scope twice for one
    // change.
    if (! registeredIds.contains (id))
    {
        treeState->addParameterListener (id, this);
        registeredIds.add (id);
    }
}

void ParameterScope::setValue (int index, double plainValue, ParameterListener* source, int changeSource)
{
    if (! isValidIndex (index))
    {
        jassertfalse;
        return;
    }

    // The plain value is stored as given, without clamping, and the normalised one is derived from
    // the spec.
    store (index, plainValue, specs[(size_t) index].toNormalised (plainValue));
    notify (index, source, changeSource);

    // A change that came from the host is not sent back to it.
    if (changeSource != changeSourceHost)
        pushToHost (index);
}

void ParameterScope::setNormalisedValue (int index, double normalisedValue)
{
    if (! isValidIndex (index))
    {
        jassertfalse;
        return;
    }

    // The host works in normalised values, so the plain value is derived; the change counts as the
    // host's and is never pushed back.
    store (index, specs[(size_t) index].fromNormalised (normalisedValue), normalisedValue);
    notify (index, nullptr, changeSourceHost);
}

void ParameterScope::notify (int index, ParameterListener* source, int changeSource)
{
    if (! isValidIndex (index))
        return;

    auto& lists = listeners[(size_t) index];

    // Fixed listeners hear only changes whose source number equals their kind, never from the
    // listener that made the change, and a model change calls none of them. Example: a host change
    // calls kind-2 listeners on the host's thread.
    if (changeSource != changeSourceModel)
        for (auto& r : lists.fixed)
            if (r.listener != source && r.kind == changeSource)
                r.listener->parameterChanged ({ name, index }, getValue (index));

    if (changeSource == changeSourceUserInterface && isOnMessageThread())
    {
        // Walked by position: a listener may bind or unbind other parameters while it is told.
        for (size_t k = 0; k < lists.ui.size(); ++k)
            if (lists.ui[k] != source)
                lists.ui[k]->parameterChanged ({ name, index }, getValue (index));
    }
    else
    {
        // Host changes and interface changes made off the message thread only set the pending
        // flag.
        flagPending (index, source);
    }
}

void ParameterScope::flagPending (int index, ParameterListener* source) noexcept
{
    auto& lists = listeners[(size_t) index];
    // Off the message thread the count alone decides, so a change made by the only listener is
    // still flagged there.
    bool anyOther = lists.uiCount.value.load() > 0;

    // Only the message thread may walk the list; elsewhere the count decides.
    if (anyOther && source != nullptr && isOnMessageThread())
        anyOther = std::any_of (lists.ui.begin(), lists.ui.end(), [source] (auto* l) { return l != source; });

    // Example: on the message thread, a control that made a change and is the only listener finds
    // no other listener, so nothing is flagged.
    if (anyOther)
        pending[(size_t) index].value.store (true);
}

void ParameterScope::pushToHost (int index)
{
    if (! isValidIndex (index) || ! specs[(size_t) index].isHostParameter())
        return;

    if (auto* parameter = hostParameters[(size_t) index])
    {
        // A host takes every gesture and value it is told of as the user's edit (the session is
        // marked modified, automation may record it): a write that leaves the value the host
        // holds as it is, such as a pane setting up its controls, tells it nothing.
        const auto value = (float) atomicLoad (normalised[(size_t) index]);
        // The round trip snaps the value onto the parameter's steps: for range 0..3 with interval
        // 1, 0.34 becomes 1 and then 1/3, so if the host holds 1/3 nothing is sent.
        if (parameter->getValue() == parameter->convertTo0to1 (parameter->convertFrom0to1 (value)))
            return;

        // The parameter's own setter still tells the tree state, and so the model, of the value.
        if (HostRestore::isActive())
        {
            parameter->setValue (value);
            return;
        }

        // The gesture brackets the single value, so the host records one edit.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (value);
        parameter->endChangeGesture();
    }
}

void ParameterScope::assignValue (int index, double plainValue)
{
    if (! isValidIndex (index))
        return;

    store (index, plainValue, specs[(size_t) index].toNormalised (plainValue));
    // With no source, every interface listener counts as another one, so each receives the value
    // on the next flush.
    flagPending (index, nullptr);
    pushToHost (index);
}

void ParameterScope::revert (int index, int changeSource)
{
    if (! isValidIndex (index))
        return;

    // Uses the current default, which setDefaultValue may have moved away from the factory value.
    const double v = specs[(size_t) index].defaultValue;
    store (index, v, specs[(size_t) index].toNormalised (v));
    notify (index, nullptr, changeSource);

    if (changeSource != changeSourceHost)
        pushToHost (index);
}

void ParameterScope::resetToFactoryDefault (int index)
{
    if (! isValidIndex (index))
        return;

    // The spec's default returns to the factory value first, so this assignment and later reverts
    // both use it.
    specs[(size_t) index].restoreFactoryDefault();
    assignValue (index, specs[(size_t) index].defaultValue);
}

void ParameterScope::setDefaultValue (int index, double value)
{
    if (isValidIndex (index))
        specs[(size_t) index].setDefaultValue (value);
}

void ParameterScope::restoreDefaults()
{
    // Preferences belong to the user, not to a project or preset.
    if (xmlName == "Preferences")
        return;

    // assignValue calls no listener, so a restore produces only flags and host updates.
    for (int i = 0; i < size(); ++i)
        assignValue (i, specs[(size_t) i].defaultValue);
}

void ParameterScope::addListener (int index, ParameterListener* listener, int kind)
{
    if (! isValidIndex (index) || listener == nullptr)
    {
        jassertfalse;
        return;
    }

    auto& lists = listeners[(size_t) index];

    if (kind == changeSourceUserInterface)
    {
        jassert (isOnMessageThread());
        lists.ui.push_back (listener);
        lists.uiCount.value.fetch_add (1);
        // A new interface listener is told the current value at once, rounded through float as the
        // flush does. Example: 0.1 arrives as 0.100000001490116. Fixed listeners get no such first
        // call.
        listener->parameterChanged ({ name, index }, (double) (float) getValue (index));
    }
    else
    {
        lists.fixed.push_back ({ listener, kind });
    }
}

void ParameterScope::removeListener (int index, ParameterListener* listener)
{
    if (! isValidIndex (index))
        return;

    auto& lists = listeners[(size_t) index];
    // Every occurrence is removed from both lists, and uiCount falls by the number taken from ui,
    // so it keeps matching that list's length.
    const auto removed = std::erase (lists.ui, listener);
    lists.uiCount.value.fetch_sub ((int) removed);
    std::erase_if (lists.fixed, [listener] (const Registration& r) { return r.listener == listener; });
}

void ParameterScope::flushPendingNotifications()
{
    for (int i = 0; i < size(); ++i)
    {
        auto& lists = listeners[(size_t) i];

        // With no interface listener the exchange is never reached, so an earlier flag stays set
        // until a listener is present.
        if (lists.ui.empty() || ! pending[(size_t) i].value.exchange (false))
            continue;

        for (size_t k = 0; k < lists.ui.size(); ++k)
            lists.ui[k]->parameterChanged ({ name, i }, (double) (float) getValue (i));
    }
}

void ParameterScope::parameterChanged (const juce::String& parameterID, float newValue)
{
    for (int i : hostIndices)
    {
        const auto& spec = specs[(size_t) i];

        if (spec.name != parameterID)
            continue;

        // Discrete parameters are published with their plain range, the others normalised.
        if (spec.type == ParameterSpec::stepped)
            store (i, newValue, spec.toNormalised (newValue));
        else
            store (i, spec.fromNormalised (newValue), newValue);

        // Example: a stepped parameter reporting 2 stores plain 2, while a linear one reporting
        // 0.5 stores normalised 0.5 and its plain form. Each matching index is reported as a host
        // change, so kind-2 listeners run on the host's thread and interface listeners are
        // flagged.
        notify (i, nullptr, changeSourceHost);
    }
}

void ParameterScope::writeXml (juce::XmlElement& parent) const
{
    auto* element = parent.createNewChildElement (xmlName);

    for (int i = 0; i < size(); ++i)
    {
        auto* p = element->createNewChildElement (parameterTag);
        p->setAttribute ("name", specs[(size_t) i].name);
        // "mapped" holds the plain value, not the normalised one.
        p->setAttribute ("mapped", getValue (i));
    }
}

void ParameterScope::readXml (const juce::XmlElement& parameterManager)
{
    // Tags are matched without regard to case (the framework's own test asserts on a case difference).
    const juce::XmlElement* element = nullptr;

    for (auto* child : parameterManager.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (xmlName))
        {
            // Only the first element whose tag matches, ignoring case, is read.
            element = child;
            break;
        }

    if (element == nullptr)
        return;

    for (auto* child : element->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase (parameterTag))
            continue;

        int index = 0;
        // Matching by name rather than by position lets reordered or added parameters still load
        // and skips unknown names; values are assigned unclamped.
        if (findParameter (child->getStringAttribute ("name"), index))
            assignValue (index, child->getStringAttribute ("mapped").getDoubleValue());
    }
}

ParameterScopeInfo ParameterScope::getInfo() const
{
    // The specs pointer refers to this scope's own vector, so it is usable only while the scope
    // stays at its address.
    return { xmlName, &specs, saved };
}

const ParameterSpec& ParameterScope::getSpec (int index) const noexcept
{
    // Being static, it gives an invalid index a reference that outlives the call.
    static const ParameterSpec none;

    if (! isValidIndex (index))
    {
        jassertfalse;
        return none;
    }

    return specs[(size_t) index];
}

std::pair<double, double> ParameterScope::getValuePair (int index) const noexcept
{
    if (! isValidIndex (index))
        return { 0.0, 0.0 };

    // The two halves are loaded separately, normalised first.
    return { atomicLoad (normalised[(size_t) index]), atomicLoad (plain[(size_t) index]) };
}

double ParameterScope::getValue (int index) const noexcept
{
    return isValidIndex (index) ? atomicLoad (plain[(size_t) index]) : 0.0;
}

bool ParameterScope::findParameter (const juce::String& parameterName, int& index) const
{
    // Linear search: the first spec with the name wins, and index is left untouched when none
    // matches.
    for (size_t i = 0; i < specs.size(); ++i)
        if (specs[i].name == parameterName)
        {
            index = (int) i;
            return true;
        }

    return false;
}

bool ParameterScope::isPending (int index) const noexcept
{
    return isValidIndex (index) && pending[(size_t) index].value.load();
}

} // namespace korvix
