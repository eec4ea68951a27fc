// The help viewer: the user guide (docs/user-guide.md, built into the program) laid out as rich
// text, with its headings in a contents list beside it, so that help works on any Windows and
// under Wine without a separate viewer.
#include "app/help_window_win32.h"

#include <richedit.h>

#include <string>

#include "app/help_markdown.h"
#include "app/help_pictures_win32.h"
#include "app/main_window_win32.h"
#include "app/window_settings.h"
#include "platform/win32/text_codec.h"
#include "resources/resource_ids.h"

namespace {
const char HowToHeading[] = "Using this help";
const int ContentsWidth = 260;
HWND HelpWindow = nullptr;
HWND HelpContents = nullptr;
HWND HelpText = nullptr;
HFONT ContentsFont = nullptr;
HelpLayout Layout;
// The room the pictures were laid out for; a resize that changes it lays them out again, once
// the resizing has paused for RelayoutDelay ms.
int LaidOutRoom = 0;
const UINT_PTR RelayoutTimer = 1;
const UINT RelayoutDelay = 250;

std::string GuideMarkdown() {
    HRSRC resource = FindResourceW(AppInstance, MAKEINTRESOURCEW(IDR_USER_GUIDE), RT_RCDATA);
    if (!resource)
        return "The user guide is missing from this program.";
    HGLOBAL loaded = LoadResource(AppInstance, resource);
    const char *bytes = static_cast<const char *>(LockResource(loaded));
    return std::string(bytes, SizeofResource(AppInstance, resource));
}

// The newest rich edit control the system has; Wine has both.
const wchar_t *RichEditClass() {
    if (LoadLibraryW(L"Msftedit.dll"))
        return MSFTEDIT_CLASS;
    if (LoadLibraryW(L"Riched20.dll"))
        return RICHEDIT_CLASSW;
    return nullptr;
}

// The pictures take the text's width, less the indent of their paragraph and a margin.
int PictureRoom(int twipsPerPixel) {
    RECT text{};
    GetClientRect(HelpText, &text);
    int room = text.right - 400 / twipsPerPixel - 16;
    return room < 16 ? 16 : room;
}

int TwipsPerPixel() {
    HDC dc = GetDC(HelpText);
    int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(HelpText, dc);
    return dpi > 0 ? 1440 / dpi : 15;
}

// The guide as rich text, its pictures as wide as the text now allows.
void FillText() {
    int twips = TwipsPerPixel();
    LaidOutRoom = PictureRoom(twips);
    Layout = LayOutHelp(ParseHelpMarkdown(GuideMarkdown()), GuidePictures(LaidOutRoom, twips));
    // A rich edit control takes 32,767 characters unless told otherwise and cuts the rest off
    // without a word; the guide is longer than that.
    SendMessageW(HelpText, EM_EXLIMITTEXT, 0, 16 << 20);
    SETTEXTEX set{ST_DEFAULT, CP_ACP};
    SendMessageW(HelpText, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set),
                 reinterpret_cast<LPARAM>(Layout.rtf.c_str()));
}

void FillContents() {
    for (const HelpSection &section : Layout.sections) {
        // The title is the one heading above all; the list shows the parts under it, with
        // their own subsections indented.
        if (section.level > 3)
            continue;
        std::wstring entry = section.level == 3 ? L"    " : L"";
        entry += Utf8ToWide(section.title);
        LRESULT at =
            SendMessageW(HelpContents, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
        SendMessageW(HelpContents, LB_SETITEMDATA, at, section.offset);
    }
}

// Puts the heading at `offset` at the top of the text, with the caret on it.
void ShowOffset(long offset) {
    SendMessageW(HelpText, EM_SETSEL, offset, offset);
    LRESULT line = SendMessageW(HelpText, EM_EXLINEFROMCHAR, 0, offset);
    LRESULT first = SendMessageW(HelpText, EM_GETFIRSTVISIBLELINE, 0, 0);
    SendMessageW(HelpText, EM_LINESCROLL, 0, line - first);
}

void ShowSection(int index) {
    if (index < 0)
        return;
    SendMessageW(HelpContents, LB_SETCURSEL, index, 0);
    ShowOffset(static_cast<long>(SendMessageW(HelpContents, LB_GETITEMDATA, index, 0)));
}

int SectionIndex(HelpTopic topic) {
    if (topic == HelpTopic::Contents)
        return 0;
    int index = 0;
    for (const HelpSection &section : Layout.sections) {
        if (section.level > 3)
            continue;
        if (section.title.find(HowToHeading) != std::string::npos)
            return index;
        ++index;
    }
    return 0;
}

void LayOutChildren(int width, int height) {
    int list = width / 3 < ContentsWidth ? width / 3 : ContentsWidth;
    MoveWindow(HelpContents, 0, 0, list, height, TRUE);
    MoveWindow(HelpText, list, 0, width - list, height, TRUE);
}

// Lays the pictures out again for the text's new width, keeping the same text at the top.
void RelayOutPictures() {
    if (!HelpText || Layout.pictures.empty() || PictureRoom(TwipsPerPixel()) == LaidOutRoom)
        return;
    LRESULT line = SendMessageW(HelpText, EM_GETFIRSTVISIBLELINE, 0, 0);
    long top = static_cast<long>(SendMessageW(HelpText, EM_LINEINDEX, line, 0));
    FillText();
    ShowOffset(top);
}

// The size the user left the window at, restored size when it is maximised or minimised, for the
// next opening and the settings file.
void RememberSize(HWND window) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement))
        return;
    const RECT &r = placement.rcNormalPosition;
    SavedHelpSize = {r.right - r.left, r.bottom - r.top};
}

// The work area of the screen `owner` is on (the primary screen's when there is no owner).
WindowRectangle WorkAreaOf(HWND owner) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    HMONITOR monitor = MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY);
    if (!GetMonitorInfoW(monitor, &info))
        return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const RECT &w = info.rcWork;
    return {w.left, w.top, w.right, w.bottom};
}

LRESULT CALLBACK HelpWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        LayOutChildren(LOWORD(lParam), HIWORD(lParam));
        if (HelpText && wParam != SIZE_MINIMIZED)
            SetTimer(window, RelayoutTimer, RelayoutDelay, nullptr);
        return 0;
    case WM_TIMER:
        if (wParam == RelayoutTimer) {
            KillTimer(window, RelayoutTimer);
            RelayOutPictures();
        }
        return 0;
    case WM_COMMAND:
        if (reinterpret_cast<HWND>(lParam) == HelpContents && HIWORD(wParam) == LBN_SELCHANGE)
            ShowSection(static_cast<int>(SendMessageW(HelpContents, LB_GETCURSEL, 0, 0)));
        return 0;
    case WM_SETFOCUS:
        SetFocus(HelpContents);
        return 0;
    case WM_DESTROY:
        RememberSize(window);
        HelpWindow = nullptr;
        HelpText = nullptr;
        HelpContents = nullptr;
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
    WindowRectangle place = HelpWindowPlace(SavedHelpSize, WorkAreaOf(owner));
    HelpWindow = CreateWindowW(HelpClassName, L"Quorvel for Win32 Help", WS_OVERLAPPEDWINDOW,
                               place.left, place.top, place.right - place.left,
                               place.bottom - place.top, owner, nullptr, AppInstance, nullptr);
    HelpContents = CreateWindowW(
        L"LISTBOX", nullptr,
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 0,
        0, 0, HelpWindow, reinterpret_cast<HMENU>(HelpContentsId), AppInstance, nullptr);
    const wchar_t *richEdit = RichEditClass();
    HelpText = CreateWindowExW(WS_EX_CLIENTEDGE, richEdit ? richEdit : L"EDIT", nullptr,
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE |
                                   ES_READONLY | ES_AUTOVSCROLL,
                               0, 0, 0, 0, HelpWindow, reinterpret_cast<HMENU>(HelpTextId),
                               AppInstance, nullptr);
    if (!ContentsFont) {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        ContentsFont = CreateFontIndirectW(&metrics.lfMessageFont);
    }
    SendMessageW(HelpContents, WM_SETFONT, reinterpret_cast<WPARAM>(ContentsFont), TRUE);
    // The text is laid out once it has its size, which the pictures are fitted to.
    RECT client;
    GetClientRect(HelpWindow, &client);
    LayOutChildren(client.right, client.bottom);
    FillText();
    FillContents();
}
} // namespace

void ShowHelp(HWND owner, HelpTopic topic) {
    if (!HelpWindow)
        CreateHelpWindow(owner);
    ShowWindow(HelpWindow, SW_SHOWNORMAL);
    SetForegroundWindow(HelpWindow);
    ShowSection(SectionIndex(topic));
    SetFocus(HelpContents);
}

bool HelpTakesKey(const MSG &message) {
    if (!HelpWindow || message.message != WM_KEYDOWN || message.wParam != VK_ESCAPE)
        return false;
    if (message.hwnd != HelpWindow && !IsChild(HelpWindow, message.hwnd))
        return false;
    // Closing gives the keys back to the window that opened it.
    HWND owner = GetWindow(HelpWindow, GW_OWNER);
    DestroyWindow(HelpWindow);
    if (owner && IsWindowEnabled(owner))
        SetForegroundWindow(owner);
    return true;
}

void QuitHelp() {
    if (HelpWindow)
        DestroyWindow(HelpWindow);
    ReleaseGuidePictures();
}
