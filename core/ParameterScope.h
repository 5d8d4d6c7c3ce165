#pragma once

#include "core/ParameterDefinition.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace korvix
{

// Names one parameter: {scope name, index}. The default address names no scope.
struct ParameterAddress
{
    std::string scope = std::string (1, '\0');
    int32_t index = 0;

    bool operator== (const ParameterAddress& other) const noexcept
    {
        return index == other.index && scope == other.scope;
    }
    bool operator!= (const ParameterAddress& other) const noexcept { return ! (*this == other); }
};

class ParameterListener
{
public:
    virtual ~ParameterListener() = default;
    virtual void parameterChanged (ParameterAddress address, double value) = 0;
};

// Who made a change; the same numbers are the kinds of listener registrations.
enum ParameterChangeSource : int
{
    changeSourceModel = 0,         // listeners of this kind are never called
    changeSourceUserInterface = 1, // called at once for UI changes, flagged for the others
    changeSourceHost = 2           // called at once for host changes only
};

struct ParameterScopeInfo
{
    juce::String xmlName;
    const std::vector<ParameterSpec>* specs = nullptr;
    bool saved = false;
};

// Reads one entry of a value array handed out by getValues(): the arrays are written on other
// threads, so every access is atomic.
inline double readParameterValue (const double* values, int index) noexcept
{
    return std::atomic_ref<double> (const_cast<double&> (values[index])).load (std::memory_order_relaxed);
}

// A named group of parameters addressed by index: values, specifications, listeners, pending
// notices, host publication through the tree state and the scope's element of the state document.
//
// Threads: values are written on whichever thread makes a change (the host's may be the audio
// thread) and read anywhere without locks, always through atomic access. Listeners of kind 1 are
// added, removed and walked on the message thread only; every other kind is registered while the
// model is built and is never edited afterwards, so the host's thread can walk that list freely.
class ParameterScope : private juce::AudioProcessorValueTreeState::Listener
{
public:
    ParameterScope();
    ParameterScope (std::string name, juce::String xmlName, bool saved, juce::AudioProcessorValueTreeState* treeState);
    ~ParameterScope() override;

    // Movable only before host parameters are installed: the tree state keeps the scope's address.
    ParameterScope (ParameterScope&&) noexcept = default;
    ParameterScope& operator= (ParameterScope&&) noexcept = default;

    void setParameter (int index, const ParameterSpec& spec);
    void setValue (int index, double plain, ParameterListener* source, int changeSource);
    void setNormalisedValue (int index, double normalised);
    void notify (int index, ParameterListener* source, int changeSource);
    void pushToHost (int index);
    void revert (int index, int changeSource);
    void resetToFactoryDefault (int index);
    void setDefaultValue (int index, double value);
    void restoreDefaults();

    // Stores a value without calling anybody: kind-1 listeners are flagged and the host is told.
    // Used by state reading, default restoring and the track moves.
    void assignValue (int index, double plain);

    /** Held on the host's thread while the host restores a state: the host parameters take the
        restored values, which the host reads back, without a gesture and without a report of a
        change. A host takes every gesture and reported value as the user's edit (the project
        marked modified, an undo step, an automation point), and what it restores is what it
        already knows. What the model's listeners write while the restore runs is part of it. */
    class HostRestore
    {
    public:
        HostRestore() noexcept { ++depth; }
        ~HostRestore() { --depth; }
        static bool isActive() noexcept { return depth > 0; }

    private:
        static thread_local int depth;
        JUCE_DECLARE_NON_COPYABLE (HostRestore)
    };

    void addListener (int index, ParameterListener* listener, int kind);
    void removeListener (int index, ParameterListener* listener);
    void flushPendingNotifications();

    void writeXml (juce::XmlElement& parent) const;
    void readXml (const juce::XmlElement& parameterManager);

    ParameterScopeInfo getInfo() const;
    double* getValues() noexcept { return plain.data(); }
    const ParameterSpec& getSpec (int index) const noexcept;
    std::pair<double, double> getValuePair (int index) const noexcept;
    double getValue (int index) const noexcept;
    bool findParameter (const juce::String& parameterName, int& index) const;

    int size() const noexcept { return (int) specs.size(); }
    bool isValidIndex (int index) const noexcept { return index >= 0 && index < size(); }
    const std::string& getName() const noexcept { return name; }
    const juce::String& getXmlName() const noexcept { return xmlName; }
    bool isSaved() const noexcept { return saved; }
    bool isPending (int index) const noexcept;

private:
    struct Registration
    {
        ParameterListener* listener;
        int kind;
    };

    // std::atomic is neither copyable nor movable; the vectors below are only resized while the
    // parameters are installed, before any other thread can see the scope.
    template <typename T>
    struct AtomicSlot
    {
        std::atomic<T> value {};
        AtomicSlot() = default;
        AtomicSlot (const AtomicSlot& other) noexcept : value (other.value.load()) {}
        AtomicSlot& operator= (const AtomicSlot& other) noexcept
        {
            value.store (other.value.load());
            return *this;
        }
    };

    struct ListenerLists
    {
        std::vector<Registration> fixed;    // kinds other than 1: built with the model, walked anywhere
        std::vector<ParameterListener*> ui; // kind 1: message thread only
        AtomicSlot<int> uiCount;            // readable anywhere
    };

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    void store (int index, double plainValue, double normalisedValue) noexcept;
    void flagPending (int index, ParameterListener* source) noexcept;
    static bool isOnMessageThread() noexcept;

    std::string name;
    juce::String xmlName;
    bool saved = true;
    juce::AudioProcessorValueTreeState* treeState = nullptr;
    std::vector<double> normalised;
    std::vector<double> plain;
    std::vector<ParameterSpec> specs;
    std::vector<AtomicSlot<bool>> pending;
    std::vector<ListenerLists> listeners;
    std::vector<juce::RangedAudioParameter*> hostParameters; // per index, null unless published
    std::vector<int> hostIndices;                            // indices with a host parameter, ascending
    juce::StringArray registeredIds;                         // identifiers we listen to on the tree state
};

} // namespace korvix
