#pragma once

#include "ui/Controller.h"

namespace korvix
{

// The playlist: the frame builds and deletes it in its place; its widgets come with the pane itself.
class PlaylistController : public Controller
{
public:
    using Controller::Controller;
};

} // namespace korvix
