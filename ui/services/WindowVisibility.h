#pragma once

namespace juce
{
class ComponentPeer;
}

namespace korvix
{

// Whether the window system draws the peer's window: false while it, or a window that holds it,
// is unmapped. A host that hides a plug-in's window hides its own window around ours, which the
// framework does not notice (the component stays visible and the peer is not minimised).
bool isWindowViewable (juce::ComponentPeer& peer);

} // namespace korvix
