#pragma once

#include "core/ParameterDelegate.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

class DialogClient;

// Lends the editor's images by id; an unknown id gives an empty image.
class ImageDelegate
{
public:
    virtual ~ImageDelegate() = default;
    virtual const juce::Image& getImage (int id) = 0;
};

// The editor's services handed to every pane: parameters, images, and the few editor-wide
// switches. The root component implements it.
class EditorDelegate : public ParameterDelegate, public ImageDelegate
{
public:
    ~EditorDelegate() override = default;

    // 700 ms before a tip shows when on, 600000 ms (in effect never) when off. Returns the tooltip
    // window, or null while the editor holds none (its window does not show).
    virtual juce::TooltipWindow* setTooltipsEnabled (bool on) = 0;
    virtual bool isOpenGLActive() = 0;
    // The factor of the current "UI Scale" choice: 0.75, 1.0, 1.25 or 1.5.
    virtual float getUIScaleFactor() = 0;
    // Questions, notices, choosers, prompts and menus; what is open when the editor closes is
    // dismissed without its handler running.
    virtual DialogClient& getDialogs() = 0;
};

} // namespace korvix
