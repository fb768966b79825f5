// Fixture of the layer check: a folder that is no part.
#include "engine.h"
