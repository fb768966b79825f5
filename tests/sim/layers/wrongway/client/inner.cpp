// Fixture of the layer check: below the interface.
#include "engine.h"
#include "values/oravalue.h"
#include "values/orafuncs.h"
