// An empty main window: everything a windowed program under Wine waits for before its own code
// does anything (the loader, the libraries quorvel.exe uses, the display driver, the first window
// shown), and nothing else. It stays until it is closed.
#include <windows.h>

#include <commctrl.h>

namespace {
LRESULT CALLBACK BlankProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSW blank{};
    blank.lpfnWndProc = BlankProc;
    blank.hInstance = instance;
    blank.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    blank.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    blank.lpszClassName = L"QvBlank";
    if (!RegisterClassW(&blank))
        return 1;
    HWND window = CreateWindowW(L"QvBlank", L"Blank", WS_OVERLAPPEDWINDOW, 40, 40, 656, 162,
                                nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
