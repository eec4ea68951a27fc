// qvprog's exit codes: the station's own (station/exit_codes.h), which a chip's record keeps.
#pragma once
#include "station/exit_codes.h"
