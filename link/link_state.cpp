// The link's process-wide state, at its values before start-up has run.
#include "link/link_state.h"

LinkState Link;
