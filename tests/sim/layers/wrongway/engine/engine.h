// Fixture of the layer check: an interface that leans on a part.
#pragma once

#include "values/oravalue.h"
