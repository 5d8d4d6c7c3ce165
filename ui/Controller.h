#pragma once

namespace juce
{
class Component;
}

namespace korvix
{

class EditorDelegate;
class Korvidan;

// A pane of the editor: a plain object built with the editor's delegate, the component it puts
// its widgets in and the model, which it keeps without owning. Its owner deletes it through
// this base before the parent goes; a pane's destructor unregisters whatever it registered.
class Controller
{
public:
    Controller (EditorDelegate* delegate, juce::Component* parent, Korvidan* model)
        : delegate (delegate), parent (parent), model (model) {}
    virtual ~Controller() = default;

    Controller (const Controller&) = delete;
    Controller& operator= (const Controller&) = delete;

protected:
    EditorDelegate* const delegate;
    juce::Component* const parent;
    Korvidan* const model;
};

} // namespace korvix
