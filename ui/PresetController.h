#pragma once

#include "ui/Controller.h"

namespace korvix
{

// The preset strip (preset box, UI size button, logo, credits): the frame builds and deletes it in its place; its widgets come with the pane itself.
class PresetController : public Controller
{
public:
    using Controller::Controller;
};

} // namespace korvix
