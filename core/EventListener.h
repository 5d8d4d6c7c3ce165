#pragma once

#include "core/Event.h"

namespace korvix
{

// A pane that reacts to broadcast events. Register with a broadcaster and remove yourself from it
// in your destructor; copies still queued for a destroyed listener are discarded by the framework.
class EventListener : public juce::MessageListener
{
public:
    ~EventListener() override = default;

    void handleMessage (const juce::Message& message) override;
    virtual void handleEvent (const Event& event) = 0;
};

} // namespace korvix
