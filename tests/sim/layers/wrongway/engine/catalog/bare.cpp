// Fixture of the layer check: a header named without its part.
#include "tokenizer.h"
