// Stand-ins for handlers whose subsystems are not built yet: routed commands do nothing.
#include "app/main_window_win32.h"
#include "operations/launch_win32.h"

void LaunchDeviceCommand(HWND, int) {}
