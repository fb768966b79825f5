// Fixture of the layer check: a part that reaches up.
#include "server/session.h"
