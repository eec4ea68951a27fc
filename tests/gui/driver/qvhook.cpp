// Runs inside quorvel.exe when the driver hooks its thread: answers the driver's queries about
// the program's own menus and message boxes, which Wine does not let another process read.
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>

#include <string>

#include "hook_protocol.h"

namespace {
// The first call only measures: with length -1 it counts the terminator too, so "A" gives n = 2
// and a string of size 1. The second call writes its terminator over the string's own. If the
// measuring fails, n is 0 and the result is empty.
std::string Utf8(const wchar_t *text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

// Walks the menu depth first, one line per item, so a submenu's lines directly follow the line of
// the item that opens it, with a depth one higher. An item that opens a submenu has "-" in place
// of its id.
void DumpMenu(HMENU menu, int depth, std::string &out) {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STRING;
        info.dwTypeData = text;
        // GetMenuItemInfoW overwrites cch with the length it found, so it must be set afresh for
        // each item. 255 leaves room for the terminator in text.
        info.cch = 255;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        bool separator = (info.fType & MFT_SEPARATOR) != 0;
        // The text comes last because a menu text may itself hold a tab before its shortcut; the
        // three fields ahead of it keep their places.
        out += std::to_string(depth) + "\t" +
               (info.hSubMenu ? std::string("-") : std::to_string(info.wID)) + "\t" +
               (separator ? "separator" : ((info.fState & MFS_GRAYED) ? "grayed" : "enabled")) +
               "\t" + Utf8(text) + "\n";
        if (info.hSubMenu)
            DumpMenu(info.hSubMenu, depth + 1, out);
    }
}

// Handles can be compared because LoadIconW with a null instance returns the same shared handle
// for a system icon each time it is called in this process.
std::string MessageBoxIcon(HWND box) {
    // Message boxes keep their icon in a static control; compare it with the shared system icons.
    HWND iconControl = nullptr;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // The control type is a number in the low bits of the style, not a flag, so it is masked
        // out and compared whole.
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

// Plays the part of a tooltip control: sends the window the notification that asks for a tool's
// text, and reads what its procedure filled in. The ANSI and wide forms are separate codes with
// separate structures, so each is asked for on its own.
std::string Tooltip(HWND window, int id, bool ansi) {
    if (ansi) {
        NMTTDISPINFOA info{};
        info.hdr.hwndFrom = window;
        info.hdr.idFrom = static_cast<UINT_PTR>(id);
        info.hdr.code = TTN_NEEDTEXTA;
        SendMessageW(window, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info));
        // lpszText may hold a string resource number instead of a pointer; reading it as text
        // would fault, so it counts as no text.
        if (!info.lpszText || IS_INTRESOURCE(info.lpszText))
            return {};
        wchar_t wide[256] = {};
        // The bytes are read as code page 932 whatever the system's code page is. The limit of 255
        // keeps the last element zero, so the text stays terminated.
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
    // Converted before returning, since lpszText may point into info's own buffer, which ends with
    // this call.
    return Utf8(info.lpszText);
}

// Copies the argument of a query out of the shared mapping. The copy matters because Answer later
// writes from the start of the same view, and a long answer reaches the request's place. A mapping
// that can't be opened or viewed gives an empty string.
std::string Request() {
    std::string text;
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, QV_HOOK_MAPPING);
    if (!mapping)
        return text;
    const char *view = static_cast<const char *>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    if (view) {
        const char *request = view + QV_HOOK_REQUEST_OFFSET;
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
    std::wstring list;
    size_t start = 0;
    // Names are split at newlines and each is ended by a zero: "a\nb" becomes a, 0, b, 0, and the
    // zero added after the loop ends the list. A newline at the very end adds no empty name.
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
    // GHND also zeroes the block, so the drop point is 0,0 in client coordinates.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    if (!memory)
        return "no memory";
    DROPFILES *drop = static_cast<DROPFILES *>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    memcpy(reinterpret_cast<char *>(drop) + sizeof(DROPFILES), list.data(),
           list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    // Posted, not sent, so the window handles the drop after this query has been answered. Once
    // posted, the memory belongs to the receiver; only a failed post leaves it to be freed here.
    if (!PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0)) {
        GlobalFree(memory);
        return "not posted";
    }
    return "posted";
}

// The pixels of one character drawn black on white in the DC's font, as a hash.
unsigned long long Picture(HDC dc, wchar_t c, int width, int height) {
    // Clears what the character before left, so the hash depends on this one alone.
    RECT box{0, 0, width, height};
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    TextOutW(dc, 0, 0, &c, 1);
    GdiFlush();
    unsigned long long hash = 14695981039346656037ull;
    bool inked = false;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // GetPixel reports a failure as all bits set, which the mask turns into white.
            COLORREF pixel = GetPixel(dc, x, y) & 0xFFFFFF;
            inked = inked || pixel != 0xFFFFFF;
            hash = (hash ^ pixel) * 1099511628211ull;
        }
    }
    // 0 is kept for a cell left blank, as by a space, so FontReport can tell it from a drawn
    // glyph.
    return inked ? hash : 0;
}

// Draws into an off-screen bitmap and reports tab-separated lines: face, height, Japanese
// coverage, size of the window's text, backslash, then one line per requested character. A glyph
// counts as present if its picture has ink and differs from the one for a missing glyph.
std::string FontReport(HWND window, bool menuFont, const std::string &characters) {
    HFONT own = nullptr;
    HFONT font = nullptr;
    if (menuFont) {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        // own marks a font created here, which must be deleted at the end; one obtained through
        // WM_GETFONT belongs to the program.
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            font = own = CreateFontIndirectW(&metrics.lfMenuFont);
    } else {
        font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    }
    // A window answers WM_GETFONT with null when it uses the system font.
    if (!font)
        font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    TEXTMETRICW metrics{};
    HGDIOBJ oldFont = SelectObject(dc, font);
    GetTextMetricsW(dc, &metrics);
    // Leaves room around the widest glyph: a maximum width of 16 and a height of 20 give a 36 by
    // 24 cell. The font must already be selected for these metrics to be its own.
    const int width = 2 * metrics.tmMaxCharWidth + 4, height = metrics.tmHeight + 4;
    // Made from the screen DC, because a new memory DC holds only a monochrome bitmap of one
    // pixel.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);

    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    std::string out = "face\t" + Utf8(face) + "\n";
    out += "height\t" + std::to_string(metrics.tmHeight) + "\n";
    // The code pages the face itself covers (not the fonts linked to it).
    FONTSIGNATURE signature{};
    GetTextCharsetInfo(dc, &signature, 0);
    out += "japanese\t" + std::string((signature.fsCsb[0] & FS_JISJAPAN) ? "1" : "0") + "\n";
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1023);
    RECT line{0, 0, 0, 0};
    // DT_CALCRECT measures without drawing. Prefix handling stays on, so an "&" marking a shortcut
    // letter adds no width.
    DrawTextW(dc, text, -1, &line, DT_CALCRECT | DT_SINGLELINE);
    out += "text\t" + std::to_string(line.right - line.left) + "\t" +
           std::to_string(line.bottom - line.top) + "\n";
    // A noncharacter: no font has it, so it comes out as the font's sign for a missing glyph.
    const unsigned long long missing = Picture(dc, 0xFFFF, width, height);
    // A Japanese face draws a yen sign for the backslash; a path in Latin text must keep it.
    out += std::string("backslash\t") +
           (Picture(dc, L'\\', width, height) != Picture(dc, 0x00A5, width, height) ? "1" : "0") +
           "\n";
    int n = MultiByteToWideChar(CP_UTF8, 0, characters.c_str(), -1, nullptr, 0);
    std::wstring wide(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_UTF8, 0, characters.c_str(), -1, wide.data(), n);
    // Goes by UTF-16 units, so a character beyond U+FFFF would be tested as two halves.
    for (wchar_t c : wide) {
        unsigned long long picture = Picture(dc, c, width, height);
        wchar_t one[2] = {c, 0};
        out += "glyph\t" + Utf8(one) + "\t" + (picture != 0 && picture != missing ? "1" : "0") +
               "\t" + std::to_string(picture) + "\n";
    }
    // The old objects go back first, since a bitmap or font should not be deleted while selected
    // into a DC.
    SelectObject(dc, oldBitmap);
    SelectObject(dc, oldFont);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    if (own)
        DeleteObject(own);
    return out;
}

// Cuts the text to fit with its terminator. An empty text is written too, so the answer to an
// earlier query is not read again.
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

extern "C" __declspec(dllexport) LRESULT CALLBACK
    QvHookProc(int code, WPARAM wParam, LPARAM lParam) {
    // Registering the same string gives the same number in each process, so driver and hook agree
    // on it.
    static UINT query = RegisterWindowMessageW(QV_HOOK_MESSAGE);
    const CWPSTRUCT *call = reinterpret_cast<const CWPSTRUCT *>(lParam);
    if (code == HC_ACTION && call && call->message == query) {
        std::string out;
        // wParam picks the query and lParam carries its small argument, such as the tool id or 1
        // for the menu font; longer arguments come through Request. An unknown query gets an empty
        // answer.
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
        } else if (call->wParam == HookQueryFont) {
            out = FontReport(call->hwnd, call->lParam == 1, Request());
        }
        // This hook sees sent messages before the window does, so the answer is in the mapping by
        // the time the driver's send returns.
        Answer(out);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
