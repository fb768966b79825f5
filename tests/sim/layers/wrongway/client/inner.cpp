// Fixture of the layer check: below the interface.
#include "engine.h"
#include "values/orafuncs.h"
#include "values/oravalue.h"
