// A header that is no file of src/ (the stand-in's).
#include "engine/server/session.h"
