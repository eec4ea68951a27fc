// Stand-ins for handlers whose subsystems are not built yet: routed commands do nothing.
#include "app/commands.h"
#include "app/main_window.h"

void LaunchDeviceCommand(HWND, int) {}
