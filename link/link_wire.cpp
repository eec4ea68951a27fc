// The link's machinery, as at start-up: no port, no read under way, the program's own bounds.
#include "link/link_wire.h"

LinkWireState Wire;
