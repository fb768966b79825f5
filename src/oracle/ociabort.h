#pragma once

#include <exception>

// The silent abort: an operation that was cancelled or has reported its problem
// already. Callers catch it and show nothing. The whole program shares this one
// class, so an abort raised in the access layer is silent in the windows too.
class EOCIAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] inline void OCIAbort()
{
    throw EOCIAbort();
}
