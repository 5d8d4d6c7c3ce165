// The framework's X declarations (display, symbols, lock) are only visible with this switch; the
// file stays out of the unity batches, whose other files must not see Xlib's macros.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/services/WindowVisibility.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

bool isWindowViewable (juce::ComponentPeer& peer)
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto window = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    if (display == nullptr || window == 0)
        return true;

    XWindowAttributes attributes;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) == 0)
        return true;
    // IsUnviewable: mapped, but a window it lies in is not.
    return attributes.map_state == IsViewable;
#else
    juce::ignoreUnused (peer);
    return true;
#endif
}

} // namespace korvix
