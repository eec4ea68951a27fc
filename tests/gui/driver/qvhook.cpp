// Runs inside quorvel.exe when the driver hooks its thread: answers the driver's queries about
// the program's own menus and message boxes, which Wine does not let another process read.
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>

#include <string>

#include "hook_protocol.h"

namespace {
// The first call returns the length with the terminating zero, so the string gets n - 1 characters
// and the second call's zero lands on the string's own terminator. Empty text gives n = 1 and text
// that cannot be converted gives 0; both come back as an empty string.
std::string Utf8(const wchar_t *text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

// Appends one row per item, a submenu's rows right after its parent, with depth, id, state and
// text split by tabs, such as "0\t-\tenabled\t&File". GuiTest::Menu reads these four fields back
// and turns the "-" of a submenu into id -1.
void DumpMenu(HMENU menu, int depth, std::string &out) {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 255;
        // TRUE looks the item up by position. Separators and submenus need not have a unique id,
        // so a lookup by id could miss them.
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        bool separator = (info.fType & MFT_SEPARATOR) != 0;
        out += std::to_string(depth) + "\t" +
               (info.hSubMenu ? std::string("-") : std::to_string(info.wID)) + "\t" +
               (separator ? "separator" : ((info.fState & MFS_GRAYED) ? "grayed" : "enabled")) +
               "\t" + Utf8(text) + "\n";
        if (info.hSubMenu)
            DumpMenu(info.hSubMenu, depth + 1, out);
    }
}

std::string MessageBoxIcon(HWND box) {
    // Message boxes keep their icon in a static control; compare it with the shared system icons.
    HWND iconControl = nullptr;
    // Takes the first child whose static type is SS_ICON, in Z-order.
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            iconControl = child;
            break;
        }
    }
    if (!iconControl || !IsWindowVisible(iconControl))
        return "none";
    HICON icon = reinterpret_cast<HICON>(SendMessageW(iconControl, STM_GETICON, 0, 0));
    if (!icon)
        return "none";
    // With a null instance LoadIconW hands out the shared system icon, the same handle on every
    // call, so comparing handles is enough.
    if (icon == LoadIconW(nullptr, IDI_EXCLAMATION))
        return "warning";
    if (icon == LoadIconW(nullptr, IDI_ASTERISK))
        return "information";
    if (icon == LoadIconW(nullptr, IDI_QUESTION))
        return "question";
    if (icon == LoadIconW(nullptr, IDI_HAND))
        return "error";
    return "unknown";
}

// Plays the part of a tooltip control: sends the window the notification that asks for the text of
// `id` and reads what the handler left in the structure. The pointer in lParam is valid for the
// handler because this code runs in the same process.
std::string Tooltip(HWND window, int id, bool ansi) {
    if (ansi) {
        NMTTDISPINFOA info{};
        info.hdr.hwndFrom = window;
        info.hdr.idFrom = static_cast<UINT_PTR>(id);
        info.hdr.code = TTN_NEEDTEXTA;
        SendMessageW(window, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info));
        // A handler may answer with a string resource id in place of a pointer; that is no
        // readable address, so it counts as no text.
        if (!info.lpszText || IS_INTRESOURCE(info.lpszText))
            return {};
        wchar_t wide[256] = {};
        // The ANSI answer is read as code page 932 whatever code page the process runs under. The
        // limit of 255 keeps the last element of `wide` zero.
        MultiByteToWideChar(932, 0, info.lpszText, -1, wide, 255);
        return Utf8(wide);
    }
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = window;
    info.hdr.idFrom = static_cast<UINT_PTR>(id);
    info.hdr.code = TTN_NEEDTEXTW;
    SendMessageW(window, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info));
    if (!info.lpszText || IS_INTRESOURCE(info.lpszText))
        return {};
    return Utf8(info.lpszText);
}

std::string Request() {
    std::string text;
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, QV_HOOK_MAPPING);
    if (!mapping)
        return text;
    const char *view = static_cast<const char *>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    if (view) {
        const char *request = view + QV_HOOK_REQUEST_OFFSET;
        // The length is bounded by the end of the answer area, so a request without a terminator
        // is not read beyond it. The text is copied before the view goes.
        text.assign(request, strnlen(request, QV_HOOK_ANSWER_SIZE - QV_HOOK_REQUEST_OFFSET));
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return text;
}

// An HDROP as the shell makes one for a drop: allocated in this, the receiving, process, which
// frees it with DragFinish. Under Wine a handle made in another process is not a global memory
// handle here, so the driver cannot make it itself.
std::string DropFiles(HWND window, const std::string &names) {
    // Builds the list a DROPFILES block carries: each name ends in a zero and one more zero ends
    // the list. "a\nb" becomes a, 0, b, 0, 0.
    std::wstring list;
    size_t start = 0;
    while (start < names.size()) {
        size_t end = names.find('\n', start);
        if (end == std::string::npos)
            end = names.size();
        std::string name = names.substr(start, end - start);
        int n = MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, nullptr, 0);
        std::wstring wide(n > 0 ? n - 1 : 0, L'\0');
        if (n > 1)
            MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, wide.data(), n);
        list += wide;
        list += L'\0';
        start = end + 1;
    }
    list += L'\0';
    // GHND also zeroes the block, so the drop point and the fNC flag, which are not set below, are
    // zero.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    if (!memory)
        return "no memory";
    DROPFILES *drop = static_cast<DROPFILES *>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    memcpy(reinterpret_cast<char *>(drop) + sizeof(DROPFILES), list.data(),
           list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    // Once posted, the block belongs to the receiver; only a failed post leaves it to be freed
    // here. Posting also lets the hook return before the program handles the drop.
    if (!PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0)) {
        GlobalFree(memory);
        return "not posted";
    }
    return "posted";
}

// Writes the answer at the start of the mapping, cut to leave room for its terminator. It may run
// over the request further on, which does no harm because Request has already copied that text.
void Answer(const std::string &text) {
    HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, QV_HOOK_MAPPING);
    if (!mapping)
        return;
    char *view = static_cast<char *>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    if (view) {
        size_t n = text.size() < QV_HOOK_ANSWER_SIZE - 1 ? text.size() : QV_HOOK_ANSWER_SIZE - 1;
        memcpy(view, text.data(), n);
        view[n] = '\0';
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
}
} // namespace

// Sees each message sent to the hooked thread before the window procedure does. The driver's
// registered message is answered through the mapping: wParam picks the query and lParam carries
// the command id for tooltips. An unknown query, or a window without a menu, gets an empty answer,
// which also replaces the one before.
extern "C" __declspec(dllexport) LRESULT CALLBACK
    QvHookProc(int code, WPARAM wParam, LPARAM lParam) {
    // Registering the same string gives the same number in every process of the session, so the
    // driver and this hook agree on it.
    static UINT query = RegisterWindowMessageW(QV_HOOK_MESSAGE);
    const CWPSTRUCT *call = reinterpret_cast<const CWPSTRUCT *>(lParam);
    if (code == HC_ACTION && call && call->message == query) {
        std::string out;
        if (call->wParam == HookQueryMenu) {
            if (HMENU menu = GetMenu(call->hwnd))
                DumpMenu(menu, 0, out);
        } else if (call->wParam == HookQueryMessageBoxIcon) {
            out = MessageBoxIcon(call->hwnd);
        } else if (call->wParam == HookQueryTooltipAnsi || call->wParam == HookQueryTooltipWide) {
            out = Tooltip(call->hwnd, static_cast<int>(call->lParam),
                          call->wParam == HookQueryTooltipAnsi);
        } else if (call->wParam == HookQueryDropFiles) {
            out = DropFiles(call->hwnd, Request());
        }
        Answer(out);
    }
    // Every message is passed on, answered or not, so that other hooks still see it.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
