#pragma once

#include "ui/Controller.h"

namespace juce { class Component; }

namespace korvix
{

// Stand-in for the sync pane shown in SYNC mode: built like every pane, with the sync area as
// its parent, and recording that parent.
class SyncController : public Controller
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
    };

    SyncController (EditorDelegate* delegate, juce::Component* parent, Korvidan* model)
        : Controller (delegate, parent, model), area (parent) {}

    juce::Component* const area;
};

} // namespace korvix
