#pragma once

#include <exception>

// The silent abort: ends an operation that the user cancelled or whose problem has
// already been reported (a window that was open already and came to the front, a
// text-output window that has written its DDL). Callers catch it and show nothing.
class EAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] inline void Abort()
{
    throw EAbort();
}
