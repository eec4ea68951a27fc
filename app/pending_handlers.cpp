// Stand-ins for handlers whose subsystems are not built yet: routed commands do nothing.
#include "app/commands.h"

void LaunchDeviceCommand(HWND, int) {}
int ChooseOpenFile(HWND) { return 0; }
int ChooseSaveFile(HWND) { return 0; }
int LoadFile(HWND, const char *) { return 0; }
int SaveFile(HWND, const char *) { return 0; }
int FileDialogCancelled = 0;
std::atomic<int> WorkerBusy{0};
int FileProgressOpen = 0;
