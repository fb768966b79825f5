// The DDL layer reaching up into a feature folder.
#include "objects/window.h"
