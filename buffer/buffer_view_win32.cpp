// The buffer view window: an off-screen bitmap holds the picture, painting copies it, and keys,
// typed digits and clicks move the caret and change the image through the view's rules.
#include "buffer/buffer_view_win32.h"

#include <string>

#include "buffer/buffer_view_ids.h"
#include "buffer/edit_dialogs_win32.h"
#include "buffer/edit_history.h"
#include "buffer/image_buffer.h"
#include "buffer/view_model.h"
#include "link/hex_text.h"

namespace {
BufferViewHost Host;
HWND ViewOwner = nullptr;
// The BufferView window created last, or null.
HWND BufferViewWindow = nullptr;

// How often the view looks whether something else has taken or given back the image.
constexpr UINT ImageWatchTimer = 1;
constexpr UINT ImageWatchPeriodMs = 200;

constexpr COLORREF LabelColour = RGB(0, 0, 255);
constexpr COLORREF ByteColour = RGB(0, 0, 0);
constexpr COLORREF Background = RGB(255, 255, 255);

// The drawing surface of the one open view.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ firstBitmap = nullptr;
    HFONT font = nullptr;
    HGDIOBJ firstFont = nullptr;
    int cw = 8;
    int ch = 16;
};
Surface ViewSurface;

// The view the program itself is releasing, whose destruction must not end the program.
HWND ViewBeingReleased = nullptr;
// The view is disabled because something else has the image; it is given back and redrawn when
// that has ended.
bool HeldForImage = false;

bool IsLabelColumn(int column) {
    return column >= AddressColumn && column < AddressColumn + 8;
}

// Draws one character on its cell; the whole cell is painted white first, so nothing of what it
// held before stays, whatever the font's own width of the character.
void DrawCellText(int line, int column, char c, COLORREF colour) {
    HDC dc = ViewSurface.dc;
    int x = column * ViewSurface.cw;
    int y = line * ViewSurface.ch;
    RECT cell{x, y, x + ViewSurface.cw, y + ViewSurface.ch};
    SetTextColor(dc, colour);
    SetBkColor(dc, Background);
    ExtTextOutA(dc, x, y, ETO_OPAQUE, &cell, &c, 1, nullptr);
}

// Draws one picture line cell by cell, so that every character sits on its cell.
void DrawLine(int line, const std::string &text) {
    for (int column = 0; column < static_cast<int>(text.size()); ++column) {
        bool blue = line == 0 || IsLabelColumn(column);
        DrawCellText(line, column, text[column], blue ? LabelColour : ByteColour);
    }
}

void DrawCell(int line, int column, char c) {
    DrawCellText(line, column, c, ByteColour);
}

void InvalidateCells(HWND view, int line, int firstColumn, int columns) {
    RECT r{firstColumn * ViewSurface.cw, line * ViewSurface.ch,
           (firstColumn + columns) * ViewSurface.cw, (line + 1) * ViewSurface.ch};
    InvalidateRect(view, &r, FALSE);
}

void CreateSurface(HWND view) {
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    HDC screen = GetDC(view);
    ViewSurface.dc = CreateCompatibleDC(screen);
    ViewSurface.bitmap = CreateCompatibleBitmap(screen, screenWidth, screenHeight);
    ReleaseDC(view, screen);
    ViewSurface.firstBitmap = SelectObject(ViewSurface.dc, ViewSurface.bitmap);
    PatBlt(ViewSurface.dc, 0, 0, screenWidth, screenHeight, WHITENESS);

    LOGFONTW font{};
    font.lfHeight = 2 * (6 * screenWidth / 750);
    // Where that face is missing (Wine has none of that name), the mapper is asked for a
    // fixed-pitch face instead of its proportional default, so that the columns read evenly.
    font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    lstrcpyW(font.lfFaceName, L"Courier New Bold");
    ViewSurface.font = CreateFontIndirectW(&font);
    ViewSurface.firstFont = SelectObject(ViewSurface.dc, ViewSurface.font);
    SIZE cell{};
    GetTextExtentPoint32A(ViewSurface.dc, "D", 1, &cell);
    ViewSurface.cw = cell.cx > 0 ? cell.cx : 8;
    ViewSurface.ch = cell.cy > 0 ? cell.cy : 16;
}

void ReleaseSurface() {
    if (!ViewSurface.dc)
        return;
    SelectObject(ViewSurface.dc, ViewSurface.firstFont);
    SelectObject(ViewSurface.dc, ViewSurface.firstBitmap);
    DeleteObject(ViewSurface.font);
    DeleteObject(ViewSurface.bitmap);
    DeleteDC(ViewSurface.dc);
    ViewSurface = Surface{};
}

// Move and Close stay; the view keeps its size and is never minimised or maximised.
void TrimSystemMenu(HWND view) {
    HMENU menu = GetSystemMenu(view, FALSE);
    for (UINT item : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE})
        DeleteMenu(menu, item, MF_BYCOMMAND);
}

void OnCreate(HWND view) {
    BufferViewState = ViewState{};
    HeldForImage = false;
    CreateSurface(view);
    int width = ViewWidthCells * ViewSurface.cw;
    int height = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) +
                 ViewHeightCells * ViewSurface.ch;
    SetWindowPos(view, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    TrimSystemMenu(view);
    DrawPage(view);
    SetTimer(view, ImageWatchTimer, ImageWatchPeriodMs, nullptr);
}

// Only hides: the main window gets its Buffer Edit back and becomes the active window.
void OnClose(HWND view) {
    ShowWindow(view, SW_HIDE);
    Host.enableBufferEdit(true);
    SetActiveWindow(ViewOwner);
}

void OnDestroy(HWND view) {
    KillTimer(view, ImageWatchTimer);
    ReleaseSurface();
    // Destroyed with the main window, the view ends the program as the main window does; released
    // by a new Buffer Edit, it must not.
    if (view != ViewBeingReleased)
        PostQuitMessage(0);
}

void OnPaint(HWND view) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(view, &paint);
    HideCaret(view);
    const RECT &r = paint.rcPaint;
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, ViewSurface.dc, r.left, r.top,
           SRCCOPY);
    ShowCaret(view);
    EndPaint(view, &paint);
}

// Down on the last row: the byte lines move up one line in the bitmap and only the new last line
// is drawn.
void ScrollOneLine(HWND view) {
    RECT client;
    GetClientRect(view, &client);
    RECT moved{0, 2 * ViewSurface.ch, client.right, client.bottom};
    RECT kept{0, ViewSurface.ch, client.right, client.bottom};
    ScrollDC(ViewSurface.dc, 0, -ViewSurface.ch, &moved, &kept, nullptr, nullptr);
    uint32_t lastLine = BufferViewState.ViewTop + 16u * (ViewRows - 1);
    DrawLine(ViewRows, ByteLineText(ImageBuffer, lastLine));
    RECT rows{0, ViewSurface.ch, client.right, (ViewRows + 1) * ViewSurface.ch};
    InvalidateRect(view, &rows, FALSE);
}

void ApplyRedraw(HWND view, Redraw redraw) {
    if (redraw == Redraw::Page)
        DrawPage(view);
    else if (redraw == Redraw::ScrollLine)
        ScrollOneLine(view);
}

// Ctrl+Z, Ctrl+Y and their menu items: one step of the history, refused while something else
// has the image.
void StepEdits(HWND view, bool redo) {
    if (!ImageEditsAllowed() || !StepImageEdits(BufferViewState, redo)) {
        MessageBeep(0);
        return;
    }
    // Undone back to what was saved or not, the image is counted as changed: the history cannot
    // know what the file holds now, and a save prompt too many costs less than one too few.
    Host.markUnsaved();
    DrawPage(view);
    PlaceViewCaret(view);
}

void OnKey(HWND view, WPARAM key) {
    if (GetKeyState(VK_CONTROL) < 0 && (key == 'Z' || key == 'Y')) {
        StepEdits(view, key == 'Y');
        return;
    }
    ViewKey move;
    switch (key) {
    case VK_RIGHT:
        move = ViewKey::Right;
        break;
    case VK_LEFT:
        move = ViewKey::Left;
        break;
    case VK_UP:
        move = ViewKey::Up;
        break;
    case VK_DOWN:
        move = ViewKey::Down;
        break;
    case VK_PRIOR:
        move = ViewKey::PageUp;
        break;
    case VK_NEXT:
        move = ViewKey::PageDown;
        break;
    default:
        return;
    }
    ApplyRedraw(view, MoveByKey(BufferViewState, move));
    PlaceViewCaret(view);
}

void OnChar(HWND view, WPARAM c) {
    if (c > 0x7F || HexDigitValue(static_cast<char>(c)) < 0)
        return;
    // A worker may be reading or writing the image; the view is held as soon as it notices.
    if (!ImageEditsAllowed()) {
        MessageBeep(0);
        return;
    }
    uint32_t address = CaretAddress(BufferViewState);
    ImageEdits.Begin(ImageBuffer, {{address, address}});
    TypedDigit typed = TypeHexDigit(BufferViewState, ImageBuffer, static_cast<char>(c));
    ImageEdits.Commit(ImageBuffer, true);
    Host.markUnsaved();
    int line = typed.row + 1;
    int digitColumn = HexColumn + 3 * typed.column + typed.nibble;
    char upper = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
    DrawCell(line, digitColumn, upper);
    DrawCell(line, AsciiColumn + typed.column, AsciiCell(ImageBuffer[typed.address]));
    InvalidateCells(view, line, digitColumn, 1);
    InvalidateCells(view, line, AsciiColumn + typed.column, 1);
    ApplyRedraw(view, typed.after);
    PlaceViewCaret(view);
}

void OnClick(HWND view, LPARAM point) {
    int row = 0, column = 0;
    if (!CellAtPoint(static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point)),
                     ViewSurface.cw, ViewSurface.ch, row, column))
        return;
    PlaceCaret(BufferViewState, row, column);
    PlaceViewCaret(view);
}

void OnSetFocus(HWND view) {
    CreateCaret(view, nullptr, 2 * ViewSurface.cw, ViewSurface.ch);
    PlaceViewCaret(view);
    ShowCaret(view);
}

// While something else has the image the view takes no input; when it has ended, the view shows
// what the image holds now. An open edit dialog keeps the view disabled until it closes.
void WatchImage(HWND view) {
    if (!ImageEditsAllowed()) {
        // What is typed after this is not one run with what was typed before.
        if (!HeldForImage)
            ImageEdits.EndTyping();
        HeldForImage = true;
        if (IsWindowEnabled(view))
            EnableWindow(view, FALSE);
    } else if (HeldForImage) {
        HeldForImage = false;
        if (!EditDialogOpen())
            EnableWindow(view, TRUE);
        DrawPage(view);
        PlaceViewCaret(view);
    }
}

// The mouse wheel scrolls the page as many lines as the system's setting says (three by default).
void OnWheel(HWND view, WPARAM wParam) {
    static int pending = 0; // part notches of a fine-grained wheel
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    if (lines == WHEEL_PAGESCROLL)
        lines = ViewRows;
    pending += GET_WHEEL_DELTA_WPARAM(wParam);
    int notches = pending / WHEEL_DELTA;
    pending -= notches * WHEEL_DELTA;
    if (notches == 0)
        return;
    // Wheel up (a positive delta) shows lower addresses.
    ApplyRedraw(view, ScrollByLines(BufferViewState, -notches * static_cast<int>(lines)));
    PlaceViewCaret(view);
}

void OnMenuPopup(HMENU menu) {
    EnableMenuItem(menu, IDM_BUFFER_UNDO,
                   MF_BYCOMMAND | (ImageEdits.CanUndo() ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, IDM_BUFFER_REDO,
                   MF_BYCOMMAND | (ImageEdits.CanRedo() ? MF_ENABLED : MF_GRAYED));
}

void OnCommand(HWND view, int id) {
    if (id == IDM_BUFFER_EXIT) {
        OnClose(view);
        return;
    }
    if (id == IDM_BUFFER_UNDO || id == IDM_BUFFER_REDO) {
        StepEdits(view, id == IDM_BUFFER_REDO);
        return;
    }
    if (!RunEditCommand(view, id))
        return;
    // The dialogs may have moved the view; show the bitmap again and the caret where it is now.
    InvalidateRect(view, nullptr, FALSE);
    PlaceViewCaret(view);
}
} // namespace

void DrawPage(HWND view) {
    ClampViewTop(BufferViewState);
    if (!ViewSurface.dc || !ImageBuffer)
        return;
    DrawLine(0, HeaderLineText());
    for (int row = 0; row < ViewRows; ++row)
        DrawLine(row + 1, ByteLineText(ImageBuffer, BufferViewState.ViewTop + 16u * row));
    InvalidateRect(view, nullptr, FALSE);
}

void PlaceViewCaret(HWND view) {
    if (GetFocus() != view)
        return;
    SetCaretPos((HexColumn + 3 * BufferViewState.CaretColumn) * ViewSurface.cw,
                (BufferViewState.CaretRow + 1) * ViewSurface.ch);
}

void InstallBufferViewHost(const BufferViewHost &host) {
    Host = host;
}

const BufferViewHost &ViewHost() {
    return Host;
}

HWND BufferViewOwner() {
    return ViewOwner;
}

bool ImageEditsAllowed() {
    return !Host.workerBusy() && (!ViewOwner || IsWindowEnabled(ViewOwner));
}

void OpenBufferView(HWND mainWindow) {
    if (BufferViewWindow && IsWindowVisible(BufferViewWindow))
        return;
    ViewOwner = mainWindow;
    // A view the user closed is only hidden; release it now that a new one takes its place.
    if (BufferViewWindow) {
        ViewBeingReleased = BufferViewWindow;
        DestroyWindow(BufferViewWindow);
        ViewBeingReleased = nullptr;
        BufferViewWindow = nullptr;
    }
    BufferViewWindow =
        CreateWindowW(BufferViewClassName, L"Edit Buffer", WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
                      CW_USEDEFAULT, CW_USEDEFAULT, 480, 340, mainWindow,
                      LoadMenuW(Host.instance, L"BUFFERMENU"), Host.instance, nullptr);
    if (!BufferViewWindow)
        return;
    ShowWindow(BufferViewWindow, SW_SHOW);
    Host.enableBufferEdit(false);
}

LRESULT CALLBACK BufferViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        OnCreate(window);
        return 0;
    case WM_PAINT:
        OnPaint(window);
        return 0;
    case WM_KEYDOWN:
        OnKey(window, wParam);
        return 0;
    case WM_CHAR:
        OnChar(window, wParam);
        return 0;
    case WM_LBUTTONDOWN:
        OnClick(window, lParam);
        return 0;
    case WM_MOUSEWHEEL:
        OnWheel(window, wParam);
        return 0;
    case WM_INITMENUPOPUP:
        OnMenuPopup(reinterpret_cast<HMENU>(wParam));
        return 0;
    case WM_SETFOCUS:
        OnSetFocus(window);
        return 0;
    case WM_KILLFOCUS:
        DestroyCaret();
        return 0;
    case WM_TIMER:
        if (wParam == ImageWatchTimer)
            WatchImage(window);
        return 0;
    case WM_COMMAND:
        OnCommand(window, LOWORD(wParam));
        return 0;
    case WM_CLOSE:
        OnClose(window);
        return 0;
    case WM_DESTROY:
        OnDestroy(window);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
