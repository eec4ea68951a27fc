// The status bar: its three parts and the layout that keeps the mode and CAPS parts at the right.
#include "app/status_bar_win32.h"

#include <commctrl.h>

#include "app/main_window_win32.h"
#include "platform/win32/text_codec.h"

// Makes the main window's status bar, places its parts and sets their texts. The handle is null
// until CreateStatusBar has run, and until then layout and text calls return without doing
// anything.
HWND StatusBarWindow = nullptr;

namespace {
int TextWidth(HDC dc, const wchar_t *text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    return size.cx;
}
} // namespace

void CreateStatusBar(HWND mainWindow) {
    StatusBarWindow = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                      mainWindow, nullptr, AppInstance, nullptr);
    LayoutStatusBar(mainWindow);
}

void LayoutStatusBar(HWND window) {
    if (!StatusBarWindow)
        return;
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    int edges[3];
    // The edges are worked out from the right. With a client width of 800, a CAPS text 60 wide and
    // a mode text 90 wide, they are 790, 730 and 640; the first part takes whatever is left.
    edges[2] = client.right - 10;
    edges[1] = edges[2] - TextWidth(dc, L"CAPS     ");
    edges[0] = edges[1] - TextWidth(dc, L"MODE=EVEN  ");
    ReleaseDC(window, dc);
    SendMessageW(StatusBarWindow, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
    ShowWindow(StatusBarWindow, SW_SHOW);
}

void SetStatusPart(int part, const std::string &text) {
    if (!StatusBarWindow)
        return;
    // SB_SETTEXTW takes UTF-16, so the code page 932 text is converted first.
    std::wstring wide = Cp932ToWide(text);
    SendMessageW(StatusBarWindow, SB_SETTEXTW, static_cast<WPARAM>(part),
                 reinterpret_cast<LPARAM>(wide.c_str()));
}
