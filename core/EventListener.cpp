#include "core/EventListener.h"

namespace korvix
{

// Only the broadcaster's clones are ever posted to a listener.
void EventListener::handleMessage (const juce::Message& message)
{
    handleEvent (static_cast<const Event&> (message));
}

} // namespace korvix
