#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>

namespace korvix
{

// A notice for the editor's panes, posted through the framework's message queue and delivered on
// the message thread. The broadcaster posts one clone per registered listener.
class Event : public juce::Message
{
public:
    Event (int32_t type_, int32_t value_) noexcept : type (type_), value (value_) {}
    Event (const Event& other) noexcept : juce::Message(), type (other.type), value (other.value) {}
    ~Event() override = default;

    virtual Event* clone() const { return new Event (*this); }

    int32_t type;
    int32_t value;
};

// A change of one reference track. Always type 0; the value is the kind of change.
class EventSampleManager : public Event
{
public:
    enum Kind : int32_t
    {
        sampleChanged = 1,
        sampleRemoved = 2,
        overviewChanged = 3,
        loudnessMeasured = 5,
        sampleRateChanged = 6
    };

    EventSampleManager (int32_t kind, int32_t track_) noexcept : Event (0, kind), track (track_) {}
    EventSampleManager (const EventSampleManager& other) noexcept : Event (other), track (other.track) {}

    Event* clone() const override { return new EventSampleManager (*this); }

    int32_t track;
};

} // namespace korvix
