#pragma once

#include "oracle/ociabort.h"

// The silent abort: ends an operation that the user cancelled or whose problem has
// already been reported (a window that was open already and came to the front, a
// text-output window that has written its DDL). Callers catch it and show nothing.
// It is the access layer's class, so aborts from either side are one exception.
using EAbort = EOCIAbort;

[[noreturn]] inline void Abort()
{
    throw EAbort();
}
