#pragma once

#include <exception>
#include <string>
#include <utility>

namespace korvix
{

// The model's own error: a text message and nothing else.
class Exception : public std::exception
{
public:
    explicit Exception (std::string text) : message (std::move (text)) {}

    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

} // namespace korvix
