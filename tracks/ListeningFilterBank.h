#pragma once

namespace korvix
{

// Stand-in until the listening filters land.
class ListeningFilterBank
{
};

} // namespace korvix
