/*
 * Registers listeners per event type under one lock and fans each broadcast out as one clone per
 * listener, posted to the message queue.
 */
#include "core/EventBroadcaster.h"

#include <algorithm>
#include <memory>

namespace korvix
{

void EventBroadcaster::addListener (int type, EventListener* listener)
{
    const juce::ScopedLock sl (lock);
    listeners[type].push_back (listener);
}

void EventBroadcaster::removeListener (int type, EventListener* listener)
{
    const juce::ScopedLock sl (lock);
    auto it = listeners.find (type);
    if (it == listeners.end())
        return;

    auto& v = it->second;
    v.erase (std::remove (v.begin(), v.end(), listener), v.end());
}

void EventBroadcaster::broadcast (Event* event)
{
    // Owned at once, so the event is deleted on every return path, including when no listener has
    // its type.
    std::unique_ptr<Event> owned (event);
    if (owned == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    auto it = listeners.find (owned->type);
    if (it == listeners.end())
        return;

    for (auto* listener : it->second)
        listener->postMessage (owned->clone());
}

} // namespace korvix
