#include "oratest.h"
