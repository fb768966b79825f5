// Fixture of the layer check: the server naming PL/SQL.
#include "plsql/plsql.h"
