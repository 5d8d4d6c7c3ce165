#pragma once

#include "ui/Controller.h"

namespace korvix
{

// The mini-mode bar: the frame builds and deletes it in its place; its widgets come with the pane itself.
class MiniController : public Controller
{
public:
    using Controller::Controller;
};

} // namespace korvix
