#pragma once

#include "core/EventListener.h"

#include <map>
#include <vector>

namespace korvix
{

// Keeps, per event type, the listeners in registration order and posts one copy of each event to
// every one of them. Safe to broadcast from any thread while listeners come and go on the
// message thread.
class EventBroadcaster : public juce::MessageListener
{
public:
    EventBroadcaster() = default;
    ~EventBroadcaster() override = default;

    // Nothing is ever posted to a broadcaster.
    void handleMessage (const juce::Message&) override {}

    // Duplicates are allowed: a listener added twice receives two copies.
    void addListener (int type, EventListener* listener);
    // Removes every occurrence of the listener for the type.
    void removeListener (int type, EventListener* listener);

    // Takes ownership of an event made with new and deletes it before returning; nothing is
    // delivered during the call.
    void broadcast (Event* event);

private:
    // Posting records a weak reference to the recipient on the posting thread, which must not
    // overlap the recipient's destruction; removal takes the same lock, so posting is covered too.
    juce::CriticalSection lock;
    std::map<int, std::vector<EventListener*>> listeners;

    JUCE_DECLARE_NON_COPYABLE (EventBroadcaster)
};

} // namespace korvix
