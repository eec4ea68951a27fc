// The help viewer: the user guide (docs/user-guide.md, built into the program) in a read-only
// text window, so that help works on any Windows and under Wine without a separate viewer.
#include "app/help_window_win32.h"

#include <string>

#include "app/main_window_win32.h"
#include "platform/win32/text_codec.h"
#include "resources/resource_ids.h"

namespace {
const wchar_t HelpClassName[] = L"QuorvelHelp";
const wchar_t HowToHeading[] = L"Using this help";
HWND HelpWindow = nullptr;
HWND HelpText = nullptr;
HFONT HelpFont = nullptr;

std::wstring GuideText() {
    HRSRC resource = FindResourceW(AppInstance, MAKEINTRESOURCEW(IDR_USER_GUIDE), RT_RCDATA);
    if (!resource)
        return L"The user guide is missing from this program.";
    HGLOBAL loaded = LoadResource(AppInstance, resource);
    const char *bytes = static_cast<const char *>(LockResource(loaded));
    std::string utf8(bytes, SizeofResource(AppInstance, resource));
    // An edit control breaks lines only at CR LF.
    std::string text;
    for (char c : utf8) {
        if (c == '\n' && (text.empty() || text.back() != '\r'))
            text += '\r';
        text += c;
    }
    return Utf8ToWide(text);
}

LRESULT CALLBACK HelpWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        MoveWindow(HelpText, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_DESTROY:
        HelpWindow = nullptr;
        HelpText = nullptr;
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void CreateHelpWindow(HWND owner) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = HelpWindowProc;
        wc.hInstance = AppInstance;
        wc.hIcon = LoadIconW(AppInstance, L"quorvel");
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = HelpClassName;
        registered = RegisterClassW(&wc) != 0;
    }
    HelpWindow =
        CreateWindowW(HelpClassName, L"Quorvel for Win32 Help", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                      CW_USEDEFAULT, 720, 560, owner, nullptr, AppInstance, nullptr);
    HelpText = CreateWindowW(L"EDIT", GuideText().c_str(),
                             WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                                 ES_AUTOVSCROLL,
                             0, 0, 0, 0, HelpWindow, nullptr, AppInstance, nullptr);
    if (!HelpFont)
        HelpFont = CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                               FIXED_PITCH, L"Courier New");
    SendMessageW(HelpText, WM_SETFONT, reinterpret_cast<WPARAM>(HelpFont), TRUE);
    RECT client;
    GetClientRect(HelpWindow, &client);
    MoveWindow(HelpText, 0, 0, client.right, client.bottom, TRUE);
}

void ScrollToTopic(HelpTopic topic) {
    int line = 0;
    if (topic == HelpTopic::HowTo) {
        std::wstring text = GuideText();
        // The last mention is the section itself; the first is its line in the contents.
        size_t at = text.rfind(HowToHeading);
        if (at != std::wstring::npos)
            line = static_cast<int>(SendMessageW(HelpText, EM_LINEFROMCHAR, at, 0));
    }
    int first = static_cast<int>(SendMessageW(HelpText, EM_GETFIRSTVISIBLELINE, 0, 0));
    SendMessageW(HelpText, EM_LINESCROLL, 0, line - first);
}
} // namespace

void ShowHelp(HWND owner, HelpTopic topic) {
    if (!HelpWindow)
        CreateHelpWindow(owner);
    ShowWindow(HelpWindow, SW_SHOWNORMAL);
    SetForegroundWindow(HelpWindow);
    ScrollToTopic(topic);
}

void QuitHelp() {
    if (HelpWindow)
        DestroyWindow(HelpWindow);
}
