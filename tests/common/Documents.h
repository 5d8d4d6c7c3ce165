#pragma once

#include <string>

namespace korvix::test
{

// A "Korvidan" root holding elements nested the given number of levels below it.
inline std::string nestedDocument (int levels)
{
    std::string text = "<Korvidan>";
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text + "</Korvidan>";
}

} // namespace korvix::test
