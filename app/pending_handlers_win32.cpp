// Stand-ins for handlers whose subsystems are not built yet: routed commands do nothing.
#include "app/main_window_win32.h"
#include "buffer/buffer_view_win32.h"
#include "operations/launch_win32.h"

void LaunchDeviceCommand(HWND, int) {}

// Until the hex view lands, the view is an empty window that keeps the Buffer Edit bookkeeping.
LRESULT CALLBACK BufferViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        ShowWindow(window, SW_HIDE);
        EnableBufferEditCommand(true);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
