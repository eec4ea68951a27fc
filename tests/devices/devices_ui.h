// A user interface that records message boxes and status texts for the device tests.
#pragma once
#include <string>
#include <vector>

#include "tests/support/recording_ui.h"

// The device tests use the shared recording interface under their own name.
using DevicesUi = RecordingUi;
