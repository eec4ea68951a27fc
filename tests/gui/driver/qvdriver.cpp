// The GUI test driver: a console program run in the test's Wine prefix that finds quorvel.exe's
// windows and reads and drives them. It reads one command per line on standard input and answers
// each with "OK<TAB>n" and n lines, or "ERR<TAB>reason". Fields are TAB-separated; texts travel as
// code page 932 bytes with \t \n \r \\ and \xNN escapes.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "driver_protocol.h"
#include "hook_protocol.h"

namespace {
using Line = std::vector<std::string>;

// The first call, with no output buffer, returns the length needed; the second fills the string.
// Passing the byte count instead of -1 keeps a terminator out of the result. An empty text returns
// early because the API treats a length of 0 as an error.
std::wstring Wide(const std::string &cp932) {
    if (cp932.empty())
        return {};
    int n = MultiByteToWideChar(932, 0, cp932.data(), (int)cp932.size(), nullptr, 0);
    std::wstring w(n, L'\0');
    MultiByteToWideChar(932, 0, cp932.data(), (int)cp932.size(), w.data(), n);
    return w;
}

// The way back to the harness's encoding. A character that code page 932 lacks comes out as a
// substitute, without an error, so a reply can differ from the text in the window.
std::string Cp932(const std::wstring &wide) {
    if (wide.empty())
        return {};
    int n =
        WideCharToMultiByte(932, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
    std::string s(n, '\0');
    WideCharToMultiByte(932, 0, wide.data(), (int)wide.size(), s.data(), n, nullptr, nullptr);
    return s;
}

std::wstring FromUtf8(const std::string &utf8) {
    if (utf8.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), nullptr, 0);
    std::wstring w(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), w.data(), n);
    return w;
}

// A harness text as the hook takes it.
std::string Utf8FromCp932(const std::string &cp932) {
    std::wstring wide = Wide(cp932);
    if (wide.empty())
        return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr,
                                nullptr);
    std::string utf8(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), utf8.data(), n, nullptr,
                        nullptr);
    return utf8;
}

// Lower-case digits without a 0x prefix, the form ParseWindow reads back; a null handle gives "0".
std::string Hex(const void *p) {
    char text[32];
    snprintf(text, sizeof text, "%llx", (unsigned long long)(uintptr_t)p);
    return text;
}

// An empty or non-hexadecimal field yields a null window, which callers such as StatusParts then
// reject through IsWindow.
HWND ParseWindow(const std::string &s) {
    return (HWND)(uintptr_t)strtoull(s.c_str(), nullptr, 16);
}
// Base 0 lets the prefix choose the notation: "273" and "0x111" are the same number, while "010"
// is octal 8. An empty field counts as 0.
long long Number(const std::string &s) {
    return strtoll(s.c_str(), nullptr, 0);
}

// The line count goes first, so the reader knows where the answer ends; Reply({}) sends just
// "OK<TAB>0". JoinFields escapes line breaks inside texts, which keeps the count true. The flush
// matters because output to a pipe is buffered and the harness would wait for an answer still held
// here.
void Reply(const std::vector<Line> &lines) {
    std::string out = "OK\t" + std::to_string(lines.size()) + "\n";
    for (const Line &l : lines)
        out += JoinFields(l) + "\n";
    fputs(out.c_str(), stdout);
    fflush(stdout);
}

// Takes the place of Reply for a command, not a place beside it: the functions here write "return
// Fail(...)" so that nothing more is sent after the error line.
void Fail(const std::string &why) {
    fputs(("ERR\t" + EscapeField(why) + "\n").c_str(), stdout);
    fflush(stdout);
}

std::string WindowText(HWND w) {
    // WM_GETTEXT is marshalled between processes; a hung target must not hang the driver.
    DWORD_PTR length = 0;
    SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length);
    // Room for the terminator and one character to spare: a length of 5 gives 7 elements. The zero
    // fill means that a request that times out yields an empty text.
    std::vector<wchar_t> text(length + 2, L'\0');
    DWORD_PTR ignored;
    SendMessageTimeoutW(w, WM_GETTEXT, text.size(), (LPARAM)text.data(), SMTO_ABORTIFHUNG, 2000,
                        &ignored);
    return Cp932(text.data());
}

std::string ClassOf(HWND w) {
    // The zeroed buffer makes the class an empty string if the window has gone in the meantime.
    wchar_t name[256] = {};
    GetClassNameW(w, name, 256);
    return Cp932(name);
}

// The order of the fields is the format of the "windows", "info" and "children" answers, so a
// change here changes all three. The rectangle is in screen coordinates, and the last field is "0"
// for a window without an owner.
Line Describe(HWND w) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    // The text first: asking for it waits until the window's own thread takes messages again, so
    // a dialog still in WM_INITDIALOG is described as it stands after it (moved, titled, shown),
    // never with the place it was made at beside the title and visibility it got later.
    const std::string text = WindowText(w);
    const bool visible = IsWindowVisible(w);
    const bool enabled = IsWindowEnabled(w);
    RECT r{};
    GetWindowRect(w, &r);
    return {Hex(w),
            ClassOf(w),
            text,
            visible ? "1" : "0",
            enabled ? "1" : "0",
            std::to_string(pid),
            std::to_string(GetDlgCtrlID(w)),
            std::to_string(r.left),
            std::to_string(r.top),
            std::to_string(r.right),
            std::to_string(r.bottom),
            Hex((void *)GetWindowLongPtrW(w, GWL_STYLE)),
            Hex(GetWindow(w, GW_OWNER))};
}

// Gathers the handles and leaves describing them until the enumeration is over, since Describe
// sends messages that can wait for seconds. Returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectWindow(HWND w, LPARAM list) {
    reinterpret_cast<std::vector<HWND> *>(list)->push_back(w);
    return TRUE;
}

// Memory in the target process for messages whose pointers Wine does not marshal.
class RemoteMemory {
public:
    // Either step can fail, and both failures leave the address null, so callers check Ok() before
    // they use the block.
    RemoteMemory(HWND w, size_t size) : size_(size) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        // Allocating and freeing need the VM_OPERATION right; Read and Write need the other two.
        process_ =
            OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_)
            address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteMemory() {
        // The memory is freed while the process handle is still open, as the call needs it.
        // MEM_RELEASE requires a size of 0 and gives back the whole region.
        if (address_)
            VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        if (process_)
            CloseHandle(process_);
    }
    bool Ok() const { return address_ != nullptr; }
    // This address means something in the target process alone: it goes into message parameters
    // and must not be dereferenced here.
    void *Address() const { return address_; }
    // The offset counts from the start of the block. Nothing checks it against the size allocated,
    // so callers keep offset plus n within that size.
    bool Write(const void *data, size_t n, size_t offset = 0) {
        return WriteProcessMemory(process_, (char *)address_ + offset, data, n, nullptr);
    }
    bool Read(void *data, size_t n, size_t offset = 0) {
        return ReadProcessMemory(process_, (char *)address_ + offset, data, n, nullptr);
    }
    bool ReadAt(const void *remote, void *data, size_t n) {
        return ReadProcessMemory(process_, remote, data, n, nullptr);
    }

private:
    HANDLE process_ = nullptr;
    void *address_ = nullptr;
    size_t size_;
};

// A message to a control of the program, bounded: while its GUI thread is busy (start-up talks to
// the programmer on it) the answer waits, but not for ever.
bool Ask(HWND w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result) {
    // The return value tells whether the control answered, and result carries what it answered.
    // They are kept apart because 0 is a valid answer; on failure result is left as it was.
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(w, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &answer))
        return false;
    result = (LRESULT)answer;
    return true;
}

void StatusParts(HWND bar) {
    if (!IsWindow(bar))
        return Fail("no such window");
    // One block serves both uses in turn: first the 64 edges (256 bytes), then the text of each
    // part (2048 wide characters, 4096 bytes).
    RemoteMemory memory(bar, 8192);
    if (!memory.Ok())
        return Fail("no access to the status bar's process");
    LRESULT count = 0, ignored = 0;
    // With no array given, SB_GETPARTS just returns the number of parts; the second request
    // fetches their right edges.
    if (!Ask(bar, SB_GETPARTS, 0, 0, count))
        return Fail("the status bar did not answer");
    int edges[64] = {};
    if (!Ask(bar, SB_GETPARTS, 64, (LPARAM)memory.Address(), ignored))
        return Fail("the status bar did not answer");
    memory.Read(edges, sizeof edges);
    std::vector<Line> lines;
    // The count can exceed the 64 edges asked for, so the loop stops at the size of the array.
    for (int i = 0; i < count && i < 64; ++i) {
        wchar_t text[2048] = {};
        // Clears what the previous use left in the remote block, so that a part for which the bar
        // writes nothing reads as empty and not as the edges or the text before it.
        memory.Write(text, sizeof text);
        if (!Ask(bar, SB_GETTEXTW, i, (LPARAM)memory.Address(), ignored))
            return Fail("the status bar did not answer");
        // Reading one wide character less than the buffer holds leaves its last element zero, so
        // the text is terminated whatever the bar wrote.
        memory.Read(text, sizeof text - 2);
        lines.push_back({Cp932(text), std::to_string(edges[i])});
    }
    Reply(lines);
}

void ToolbarButtons(HWND bar) {
    if (!IsWindow(bar))
        return Fail("no such window");
    RemoteMemory memory(bar, sizeof(TBBUTTON));
    if (!memory.Ok())
        return Fail("no access to the toolbar's process");
    LRESULT count = 0, ignored = 0;
    if (!Ask(bar, TB_BUTTONCOUNT, 0, 0, count))
        return Fail("the toolbar did not answer");
    std::vector<Line> lines;
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        if (!Ask(bar, TB_GETBUTTON, i, (LPARAM)memory.Address(), ignored))
            return Fail("the toolbar did not answer");
        memory.Read(&button, sizeof button);
        RECT r{};
        // A new block for each button starts zeroed. TB_GETITEMRECT fills in nothing for a hidden
        // button, which therefore reports 0,0,0,0 and not its neighbour's place. The coordinates
        // are relative to the toolbar's client area.
        RemoteMemory rect(bar, sizeof r);
        if (!rect.Ok() || !Ask(bar, TB_GETITEMRECT, i, (LPARAM)rect.Address(), ignored))
            return Fail("the toolbar did not answer");
        rect.Read(&r, sizeof r);
        lines.push_back({std::to_string(button.idCommand), std::to_string(button.iBitmap),
                         std::to_string(button.fsState), std::to_string(button.fsStyle),
                         std::to_string(r.left), std::to_string(r.top), std::to_string(r.right),
                         std::to_string(r.bottom)});
    }
    Reply(lines);
}

// The + 1 keeps the trailing separator, so a file name can be appended directly:
// "Z:\t\qvdriver.exe" gives "Z:\t\". HookQuery thus finds its library beside the driver, whatever
// the current directory is.
std::wstring ModuleFolder() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p = path;
    return p.substr(0, p.find_last_of(L"\\/") + 1);
}

void HookQuery(HWND window, int query, LPARAM argument = 0, const std::string &request = {}) {
    HMODULE hook = LoadLibraryW((ModuleFolder() + L"qvhook.dll").c_str());
    if (!hook)
        return Fail("qvhook.dll not found");
    HOOKPROC proc =
        reinterpret_cast<HOOKPROC>(reinterpret_cast<void *>(GetProcAddress(hook, "QvHookProc")));
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        QV_HOOK_ANSWER_SIZE, QV_HOOK_MAPPING);
    char *view = (char *)MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    // Marks the block as unanswered. An empty answer is valid and gives a reply of no lines, so
    // emptiness alone could not show that the hook stayed silent.
    strcpy(view, "\x01unanswered");
    // The request has the upper half of the block less one byte for its terminator: 65536 - 32768
    // - 1 = 32767 bytes. Anything longer is cut there.
    size_t room = QV_HOOK_ANSWER_SIZE - QV_HOOK_REQUEST_OFFSET - 1;
    size_t n = request.size() < room ? request.size() : room;
    memcpy(view + QV_HOOK_REQUEST_OFFSET, request.data(), n);
    view[QV_HOOK_REQUEST_OFFSET + n] = '\0';
    DWORD thread = GetWindowThreadProcessId(window, nullptr);
    // A hook on a thread of another process has to live in a DLL, which is why the procedure comes
    // from a library and not from this program.
    HHOOK installed = SetWindowsHookExW(WH_CALLWNDPROC, proc, hook, thread);
    DWORD_PTR ignored;
    // Sent, not posted: a WH_CALLWNDPROC hook sees sent messages, and the wait for the return
    // means the hook has run by the time the block is read.
    SendMessageTimeoutW(window, RegisterWindowMessageW(QV_HOOK_MESSAGE), query, argument,
                        SMTO_ABORTIFHUNG, 5000, &ignored);
    if (installed)
        UnhookWindowsHookEx(installed);
    std::string answer = view;
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    if (answer == "\x01unanswered")
        return Fail("the hook did not answer");
    std::vector<Line> lines;
    size_t start = 0;
    // A final line end adds no extra line: for "a\nb\n" start goes 0, 2, 4 and the loop ends after
    // two lines.
    while (start < answer.size()) {
        size_t end = answer.find('\n', start);
        if (end == std::string::npos)
            end = answer.size();
        Line fields;
        std::string row = answer.substr(start, end - start);
        // Split by hand because SplitFields would also unescape: here a backslash in the hook's
        // text stays as it is, and Reply does the escaping later.
        size_t s = 0;
        for (;;) {
            size_t tab = row.find('\t', s);
            // Without a further tab the count is still larger than any row, so substr takes
            // everything up to the end.
            fields.push_back(Cp932(FromUtf8(row.substr(s, tab - s))));
            if (tab == std::string::npos)
                break;
            s = tab + 1;
        }
        lines.push_back(fields);
        start = end + 1;
    }
    Reply(lines);
}

// "down" leaves out the release and "up" the press; any other word, or none, gives a full stroke.
// A key can so be held over several commands: 0x11 "down", 0x53, 0x11 "up" types Ctrl+S. The input
// goes to whichever window has the keyboard focus, so the target must be in front first.
void SendKey(WORD vk, const std::string &how) {
    INPUT inputs[2] = {};
    int n = 0;
    if (how != "up") {
        inputs[n].type = INPUT_KEYBOARD;
        inputs[n].ki.wVk = vk;
        ++n;
    }
    if (how != "down") {
        inputs[n].type = INPUT_KEYBOARD;
        inputs[n].ki.wVk = vk;
        inputs[n].ki.dwFlags = KEYEVENTF_KEYUP;
        ++n;
    }
    SendInput(n, inputs, sizeof(INPUT));
    Reply({});
}

void Mouse(int x, int y, const std::string &how) {
    SetCursorPos(x, y);
    if (how == "click") {
        // The press and release carry the point themselves: under X a late pointer motion from an
        // earlier move could otherwise put them where the last click was.
        int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        LONG dx = (LONG)(((long long)x * 65536 + w - 1) / w);
        LONG dy = (LONG)(((long long)y * 65536 + h - 1) / h);
        INPUT inputs[2] = {};
        inputs[0].type = inputs[1].type = INPUT_MOUSE;
        inputs[0].mi.dx = inputs[1].mi.dx = dx;
        inputs[0].mi.dy = inputs[1].mi.dy = dy;
        inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(2, inputs, sizeof(INPUT));
    } else if (how.rfind("wheel", 0) == 0) {
        // "wheel-120": one notch towards the user, as a real wheel sends it to the focus window.
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = MOUSEEVENTF_WHEEL;
        input.mi.mouseData = (DWORD)atoi(how.c_str() + 5);
        SendInput(1, &input, sizeof(INPUT));
    } else {
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = MOUSEEVENTF_MOVE;
        SendInput(1, &input, sizeof(INPUT));
    }
    Reply({});
}

void Screenshot(const std::string &path) {
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // A positive height orders the rows bottom-up, as a BMP file stores them, so the pixels can be
    // written out unchanged.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    // Rows of a 24-bit bitmap are padded to a multiple of 4 bytes: a width of 1366 needs 4098
    // bytes and takes 4100.
    DWORD rowBytes = ((w * 3 + 3) / 4) * 4, size = rowBytes * h;
    // 0x4D42 is "BM" in little-endian order. The last field is the offset of the pixels, right
    // after the two headers: 14 + 40 = 54.
    BITMAPFILEHEADER file{0x4D42,
                          (DWORD)(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + size), 0, 0,
                          sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
    FILE *out = _wfopen(Wide(path).c_str(), L"wb");
    if (out) {
        fwrite(&file, sizeof file, 1, out);
        fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
        fwrite(bits, size, 1, out);
        fclose(out);
    }
    // The bitmap was deselected above because GDI does not delete one still selected into a device
    // context. The clean-up comes before the check of the file, so both outcomes release
    // everything.
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!out)
        return Fail("cannot write " + path);
    Reply({});
}

// Where a window's client area lies on the screen and how large it is.
void ClientArea(HWND w) {
    RECT r{};
    // A client rectangle starts at 0,0, so its right and bottom are the width and height that the
    // answer gives.
    GetClientRect(w, &r);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    Reply({{std::to_string(origin.x), std::to_string(origin.y), std::to_string(r.right),
            std::to_string(r.bottom)}});
}

// The caret of the window's thread: the window that owns it and its rectangle in that window's
// client coordinates (an empty answer when there is none).
void Caret(HWND w) {
    GUITHREADINFO info{};
    // GetGUIThreadInfo fails unless the structure's size is set beforehand.
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &info) || !info.hwndCaret)
        return Reply({});
    const RECT &r = info.rcCaret;
    Reply({{Hex(info.hwndCaret), std::to_string(r.left), std::to_string(r.top),
            std::to_string(r.right), std::to_string(r.bottom)}});
}

// Where the keyboard is in the window's thread: its active window and the window with the focus
// (0 for none), and the system's foreground window.
void Focus(HWND w) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &info))
        return Fail("no thread info");
    Reply({{Hex(info.hwndActive), Hex(info.hwndFocus), Hex(GetForegroundWindow())}});
}

// 32-bit pixels of a memory bitmap.
struct Pixels {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    // Points into the bitmap's own memory, so it is valid as long as the bitmap is.
    uint32_t *bits = nullptr;
    int width = 0, height = 0;
    Pixels(int w, int h) : width(w), height(h) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        BITMAPINFO info{};
        // The negative height puts the top row first, and 32-bit pixels need no padding between
        // rows; At relies on both when it computes y * width + x.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, (void **)&bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
    }
    ~Pixels() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // The mask drops the top byte, which carries no colour, so that pixels from different sources
    // compare equal.
    uint32_t At(int x, int y) const { return bits[y * width + x] & 0xFFFFFF; }
};

// The hex view's font, asked for as the view asks for it.
HFONT ViewFont() {
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    LOGFONTW font{};
    font.lfHeight = 2 * (6 * screenWidth / 750);
    font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    lstrcpyW(font.lfFaceName, L"Courier New Bold");
    return CreateFontIndirectW(&font);
}

// What the hex view's font resolves to in this prefix: its face name and cell height.
void ViewFontFace() {
    HFONT font = ViewFont();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    Reply({{Cp932(face), std::to_string(metrics.tmHeight)}});
}

// Reads the hex view's picture from the screen as a person would: every character cell of the
// window's client area is compared with each printable character drawn in the view's font, in
// blue and in black on white, as is and inverted (where the caret is). Answers one line per
// picture line: its text, the colour of each cell ('b' blue, 'k' black, ' ' blank) and the cells
// under the caret ('^').
void ViewText(HWND view) {
    HFONT hfont = ViewFont();
    const int columns = 74, lines = 17;
    Pixels probe(8, 8);
    HGDIOBJ oldFont = SelectObject(probe.dc, hfont);
    SIZE cell{};
    GetTextExtentPoint32A(probe.dc, "D", 1, &cell);
    SelectObject(probe.dc, oldFont);
    const int cw = cell.cx, ch = cell.cy;
    if (cw <= 0 || ch <= 0) {
        DeleteObject(hfont);
        return Fail("no cell size");
    }

    // The candidates: characters 0x20 to 0x7F in both colours.
    struct Glyph {
        char c;
        char colour;
        std::vector<uint32_t> pixels;
    };
    std::vector<Glyph> glyphs;
    Pixels cellPixels(cw, ch);
    oldFont = SelectObject(cellPixels.dc, hfont);
    for (int colour = 0; colour < 2; ++colour) {
        for (int c = 0x20; c <= 0x7F; ++c) {
            char text = (char)c;
            RECT box{0, 0, cw, ch};
            SetTextColor(cellPixels.dc, colour ? RGB(0, 0, 255) : RGB(0, 0, 0));
            SetBkColor(cellPixels.dc, RGB(255, 255, 255));
            ExtTextOutA(cellPixels.dc, 0, 0, ETO_OPAQUE, &box, &text, 1, nullptr);
            GdiFlush();
            Glyph g{text, c == 0x20 ? ' ' : (colour ? 'b' : 'k'), {}};
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x)
                    g.pixels.push_back(cellPixels.At(x, y));
            glyphs.push_back(g);
        }
    }
    SelectObject(cellPixels.dc, oldFont);
    DeleteObject(hfont);

    // The picture as it is on the screen.
    POINT origin{0, 0};
    ClientToScreen(view, &origin);
    Pixels picture(columns * cw, lines * ch);
    HDC screen = GetDC(nullptr);
    BitBlt(picture.dc, 0, 0, picture.width, picture.height, screen, origin.x, origin.y, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();

    auto difference = [](uint32_t a, uint32_t b) {
        int d = 0;
        for (int shift = 0; shift < 24; shift += 8)
            d += abs((int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF));
        return d;
    };
    std::vector<Line> answer;
    for (int line = 0; line < lines; ++line) {
        std::string text, colours, caret;
        for (int column = 0; column < columns; ++column) {
            long best = -1;
            const Glyph *bestGlyph = &glyphs[0];
            bool bestInverted = false;
            for (const Glyph &g : glyphs) {
                for (int inverted = 0; inverted < 2; ++inverted) {
                    long d = 0;
                    size_t i = 0;
                    for (int y = 0; y < ch && (best < 0 || d < best); ++y)
                        for (int x = 0; x < cw; ++x, ++i) {
                            uint32_t want = inverted ? g.pixels[i] ^ 0xFFFFFF : g.pixels[i];
                            d += difference(picture.At(column * cw + x, line * ch + y), want);
                        }
                    if (best < 0 || d < best) {
                        best = d;
                        bestGlyph = &g;
                        bestInverted = inverted;
                    }
                }
            }
            text += bestGlyph->c;
            colours += bestGlyph->colour;
            caret += bestInverted ? '^' : ' ';
        }
        answer.push_back({text, colours, caret});
    }
    Reply(answer);
}

// The kernel handles, GDI objects and USER objects of the process that owns window `w`, to watch
// a long run for leaks.
void Resources(HWND w) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    // Both GetProcessHandleCount and GetGuiResources need the right to query the process.
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (!process)
        return Fail("cannot open the window's process");
    DWORD handles = 0;
    BOOL counted = GetProcessHandleCount(process, &handles);
    DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
    DWORD user = GetGuiResources(process, GR_USEROBJECTS);
    CloseHandle(process);
    // A failed handle count is shown as "-", which cannot be mistaken for a number. The process id
    // lets the reader tell a restarted program from a growing one.
    Reply({{std::to_string(pid), counted ? std::to_string(handles) : "-", std::to_string(gdi),
            std::to_string(user)}});
}

void Run(const Line &c) {
    const std::string &verb = c[0];
    auto arg = [&](size_t i) -> const std::string & {
        static const std::string empty;
        return i < c.size() ? c[i] : empty;
    };
    if (verb == "windows") {
        std::vector<HWND> all;
        EnumWindows(CollectWindow, (LPARAM)&all);
        std::vector<Line> lines;
        for (HWND w : all)
            lines.push_back(Describe(w));
        Reply(lines);
    } else if (verb == "info") {
        HWND w = ParseWindow(arg(1));
        if (!IsWindow(w))
            return Fail("no such window");
        Reply({Describe(w)});
    } else if (verb == "children") {
        HWND w = ParseWindow(arg(1));
        std::vector<HWND> all;
        EnumChildWindows(w, CollectWindow, (LPARAM)&all);
        std::vector<Line> lines;
        for (HWND child : all)
            lines.push_back(Describe(child));
        Reply(lines);
    } else if (verb == "status") {
        StatusParts(ParseWindow(arg(1)));
    } else if (verb == "toolbar") {
        ToolbarButtons(ParseWindow(arg(1)));
    } else if (verb == "tooltip") {
        HookQuery(ParseWindow(arg(1)), arg(3) == "A" ? HookQueryTooltipAnsi : HookQueryTooltipWide,
                  (LPARAM)Number(arg(2)));
    } else if (verb == "menu") {
        HookQuery(ParseWindow(arg(1)), HookQueryMenu);
    } else if (verb == "drop") {
        // The names come as the harness's code page 932 texts; the hook takes them as UTF-8.
        std::string names;
        for (size_t i = 2; i < c.size(); ++i) {
            if (i > 2)
                names += '\n';
            names += Utf8FromCp932(c[i]);
        }
        HookQuery(ParseWindow(arg(1)), HookQueryDropFiles, 0, names);
    } else if (verb == "font") {
        // font WINDOW own|menu CHARACTERS: the characters as the harness's code page 932 text.
        HookQuery(ParseWindow(arg(1)), HookQueryFont, arg(2) == "menu" ? 1 : 0,
                  Utf8FromCp932(arg(3)));
    } else if (verb == "msgboxicon") {
        HookQuery(ParseWindow(arg(1)), HookQueryMessageBoxIcon);
    } else if (verb == "command") {
        PostMessageW(ParseWindow(arg(1)), WM_COMMAND, (WPARAM)Number(arg(2)), 0);
        Reply({});
    } else if (verb == "post") {
        PostMessageW(ParseWindow(arg(1)), (UINT)Number(arg(2)), (WPARAM)Number(arg(3)),
                     (LPARAM)Number(arg(4)));
        Reply({});
    } else if (verb == "send") {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(ParseWindow(arg(1)), (UINT)Number(arg(2)), (WPARAM)Number(arg(3)),
                            (LPARAM)Number(arg(4)), SMTO_ABORTIFHUNG, 5000, &result);
        Reply({{std::to_string((long long)result)}});
    } else if (verb == "settext") {
        std::wstring text = Wide(arg(2));
        DWORD_PTR ignored;
        SendMessageTimeoutW(ParseWindow(arg(1)), WM_SETTEXT, 0, (LPARAM)text.c_str(),
                            SMTO_ABORTIFHUNG, 5000, &ignored);
        Reply({});
    } else if (verb == "click") {
        PostMessageW(ParseWindow(arg(1)), BM_CLICK, 0, 0);
        Reply({});
    } else if (verb == "key") {
        SendKey((WORD)Number(arg(1)), arg(2));
    } else if (verb == "foreground") {
        SetForegroundWindow(ParseWindow(arg(1)));
        Reply({});
    } else if (verb == "mouse") {
        Mouse((int)Number(arg(1)), (int)Number(arg(2)), arg(3));
    } else if (verb == "move") {
        BOOL done = MoveWindow(ParseWindow(arg(1)), (int)Number(arg(2)), (int)Number(arg(3)),
                               (int)Number(arg(4)), (int)Number(arg(5)), TRUE);
        Reply({{done ? "1" : "0"}});
    } else if (verb == "lock") {
        // Holds a file open without sharing, as another program that locks it would.
        static HANDLE locked = INVALID_HANDLE_VALUE;
        if (locked != INVALID_HANDLE_VALUE)
            CloseHandle(locked);
        locked = INVALID_HANDLE_VALUE;
        if (!arg(1).empty())
            locked = CreateFileW(Wide(arg(1)).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        Reply({{locked != INVALID_HANDLE_VALUE || arg(1).empty() ? "1" : "0"}});
    } else if (verb == "client") {
        ClientArea(ParseWindow(arg(1)));
    } else if (verb == "caret") {
        Caret(ParseWindow(arg(1)));
    } else if (verb == "focus") {
        Focus(ParseWindow(arg(1)));
    } else if (verb == "viewfont") {
        ViewFontFace();
    } else if (verb == "viewtext") {
        ViewText(ParseWindow(arg(1)));
    } else if (verb == "resources") {
        Resources(ParseWindow(arg(1)));
    } else if (verb == "screenshot") {
        Screenshot(arg(1));
    } else {
        Fail("unknown command " + verb);
    }
}
} // namespace

int wmain() {
    std::string line;
    while (std::getline(std::cin, line)) {
        // The harness may end its lines with CR LF; a CR left on would become part of the last
        // field.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A blank line gets no reply, so the sender must not wait for one.
        if (line.empty())
            continue;
        Line command = SplitFields(line);
        // "quit" ends the loop without a reply, just as the end of the input does.
        if (command[0] == "quit")
            break;
        Run(command);
    }
    return 0;
}
