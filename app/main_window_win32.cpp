// The main window procedure: size limits, placement, tooltips and the command switch; the file
// commands run through file_commands_win32.h.
#include "app/main_window_win32.h"

#include <commctrl.h>
#include <shellapi.h>

#include "app/file_commands_win32.h"
#include "app/help_window_win32.h"
#include "app/job_commands_win32.h"
#include "app/keyboard_hook_win32.h"
#include "app/main_title.h"
#include "app/main_title_win32.h"
#include "app/next_chip_win32.h"
#include "app/option_dialog_win32.h"
#include "app/recent_files_win32.h"
#include "app/status_bar_win32.h"
#include "app/toolbar_win32.h"
#include "app/version_dialog_win32.h"
#include "app/window_settings.h"
#include "buffer/buffer_view_win32.h"
#include "buffer/checksum_dialog_win32.h"
#include "devices/checksum_range.h"
#include "devices/device_selection.h"
#include "devices/device_setup.h"
#include "devices/programmer_link.h"
#include "devices/selection_dialog_win32.h"
#include "files/file_dialogs_win32.h"
#include "files/file_state.h"
#include "link/connection.h"
#include "link/link_state.h"
#include "operations/launch/launch_win32.h"
#include "operations/checks/safer_write.h"
#include "operations/checks/safer_write_win32.h"
#include "operations/frame/worker_win32.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "resources/resource_ids.h"

// Turns the main window's messages into calls on the file, job, device and operation code. Menu,
// toolbar and accelerator commands pass from MainWindowProc through OnCommand to RunCommand, and
// once the command returns, the open job is held against the state it left. Size limits are
// measured in WM_NCCREATE and answered in WM_GETMINMAXINFO, while WM_CREATE places the window and
// resets the data file state. Worker threads report their end by message, so the follow-up runs on
// the GUI thread.
HINSTANCE AppInstance = nullptr;
HWND MainWindow = nullptr;

namespace {
// Both limits hold 0 until WM_NCCREATE has run ComputeSizeLimits.
int MinTrackWidth = 0;
int FixedTrackHeight = 0;

// Measures the menu bar's text so that the window cannot be made too narrow for it, and adds up
// the one height the window may have.
void ComputeSizeLimits(HWND window) {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    const wchar_t menuText[] = L"File(F)  Edit(E)  Device(D)  Option(O)  Help(H)";
    SIZE size{};
    GetTextExtentPoint32W(dc, menuText, lstrlenW(menuText), &size);
    // The device context must get its own font back before it is released; the stock font itself
    // needs no deleting.
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    int frameWidth = GetSystemMetrics(SM_CXFRAME);
    // The wider of the menu text and 405 pixels plus both side frames: with a frame of 4 the floor
    // is 413, so a text of 380 gives 413 and one of 450 gives 450.
    MinTrackWidth = size.cx > 405 + 2 * frameWidth ? size.cx : 405 + 2 * frameWidth;
    // A caption of 23, a menu of 20 and frames of 4 give 23 + 20 + 8 + 116 = 167.
    FixedTrackHeight = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) +
                       2 * GetSystemMetrics(SM_CYFRAME) + 116;
}

// With a settings file the saved place is used; without one only the left edge of the place
// Windows chose is moved, and top, right edge and height stay.
void PlaceWindow(HWND window) {
    if (SettingsFilePresent) {
        // Saved on another screen, or a larger one, the place is brought into this one's work
        // area so that the caption and its buttons are in reach.
        const WindowRectangle &saved = SavedWindowRect;
        RECT savedRect{saved.left, saved.top, saved.right, saved.bottom};
        // GetMonitorInfoW needs cbSize filled in beforehand; if the call fails, the saved place is
        // used unchanged.
        MONITORINFO info{};
        info.cbSize = sizeof info;
        WindowRectangle r = saved;
        if (GetMonitorInfoW(MonitorFromRect(&savedRect, MONITOR_DEFAULTTONEAREST), &info))
            r = FitIntoArea(
                saved, {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom});
        MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        return;
    }
    RECT rect;
    GetWindowRect(window, &rect);
    // With the same sample metrics the left edge is 23 + 20 + 8 + 66 = 117, so a window whose
    // right edge is at 800 becomes 683 wide.
    int left = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) +
               2 * GetSystemMetrics(SM_CYFRAME) + 66;
    MoveWindow(window, left, rect.top, rect.right - left, rect.bottom - rect.top, TRUE);
}

void OnCreate(HWND window) {
    CreateOperationMutex();
    PlaceWindow(window);
    PrepareFileDialogRecord(window);
    // The low bit of GetKeyState is the toggle state. The keyboard hook only flips CapsState, so a
    // wrong start value would leave the indicator inverted.
    CapsState = GetKeyState(VK_CAPITAL) & 1;
    // Path and title are cleared before UpdateMainTitle, which builds the caption from
    // CurrentFileTitle.
    CurrentFilePath.clear();
    CurrentFileTitle.clear();
    UpdateMainTitle(window);
    UnsavedChanges = 0;
    DragAcceptFiles(window, TRUE);
    ShowRecentFiles(window);
}

// Sends the chosen device to the programmer, renewing the link first if it is not confirmed. If
// the renewal fails, the selection stays, and OK in the option dialog tries link and set-up again.
void OnDeviceSelect(HWND window) {
    RunDeviceSelectionDialog(window);
    InvalidateRect(window, nullptr, TRUE);
    if (!DeviceSelection.Selected)
        return;
    if (!LinkConfirmed) {
        if (!RenewLink(window, PortChoice::AsLastLink))
            return;
    }
    // A device that was not accepted must not stay selected, or ApplyOptionDialog would send it
    // again.
    if (SendDeviceSetup(window) != DeviceSetupResult::Accepted)
        DeviceSelection.Selected = 0;
}

void OnChecksum(HWND window) {
    uint32_t first = 0, last = 0;
    DefaultChecksumRange(first, last);
    RunChecksumDialog(window, first, last);
}

// Save and Save As hand back the result of RunFileCommand, which reaches whoever sent WM_COMMAND;
// the other commands return 0.
LRESULT RunCommand(HWND window, WPARAM id) {
    switch (id) {
    case IDM_OPEN:
        RunFileCommand(window, FileCommand::Open);
        return 0;
    case IDM_SAVE:
        return RunFileCommand(window, FileCommand::Save);
    case IDM_SAVE_AS:
        return RunFileCommand(window, FileCommand::SaveAs);
    case IDM_EXIT:
        SendMessageW(window, WM_DESTROY, 0, 0);
        return 0;
    case IDM_NEW:
        RunFileCommand(window, FileCommand::New);
        return 0;
    case IDM_OPTION:
        RunOptionDialog(window);
        return 0;
    case IDM_OPEN_JOB:
        RunFileCommand(window, FileCommand::OpenJob);
        return 0;
    case IDM_SAVE_JOB:
        OnSaveJob(window);
        return 0;
    case IDM_CLOSE_JOB:
        RunFileCommand(window, FileCommand::CloseJob);
        return 0;
    case IDM_NEXT_CHIP:
        OnNextChip(window);
        return 0;
    case IDM_WRITE:
    case IDM_PROGRAM:
        // An open job lets nothing reach the chip unless the image is the job's.
        if (JobGateAllows(window))
            LaunchDeviceCommand(window, static_cast<int>(id), JobReadBackFor(static_cast<int>(id)));
        return 0;
    // These four do not ask JobGateAllows, so they run even when the image no longer matches the
    // open job.
    case IDM_BLANK_CHECK:
    case IDM_READ:
    case IDM_COMPARE:
    case IDM_ERASE:
        LaunchDeviceCommand(window, static_cast<int>(id), JobReadBackFor(static_cast<int>(id)));
        return 0;
    case IDM_HELP_HOW_TO:
        ShowHelp(window, HelpTopic::HowTo);
        return 0;
    case IDM_HELP_CONTENTS:
        ShowHelp(window, HelpTopic::Contents);
        return 0;
    case IDM_BUFFER_EDIT:
        OpenBufferView(window);
        return 0;
    case IDM_DEVICE_SELECT:
        OnDeviceSelect(window);
        return 0;
    case IDM_VERSION:
        RunVersionDialog(window);
        return 0;
    case IDM_CHECKSUM:
        OnChecksum(window);
        return 0;
    case IDM_CHECK_BEFORE_WRITE:
    case IDM_LIST_DIFFERENCES:
        ToggleSaferWriteSetting(window, static_cast<int>(id));
        return 0;
    // Recent files have no cases of their own: a negative index means the id belongs to none of
    // them, and the command does nothing.
    default:
        if (RecentFileIndex(static_cast<int>(id)) >= 0)
            OpenRecentFile(window, static_cast<int>(id));
        return 0;
    }
}

LRESULT OnCommand(HWND window, WPARAM id) {
    LRESULT result = RunCommand(window, id);
    // Device Select, the range dialog of a device command and a new connection are where the
    // device, range, mode and model change; a job they no longer match is over.
    EndJobIfDeparted(window);
    return result;
}

// Supplies toolbar tooltips on request. A command without a text leaves the request as it came.
void OnNotify(LPARAM lParam) {
    NMHDR *header = reinterpret_cast<NMHDR *>(lParam);
    if (header->code == TTN_NEEDTEXTA) {
        NMTTDISPINFOA *info = reinterpret_cast<NMTTDISPINFOA *>(lParam);
        if (const char *tip = ToolbarTooltip(static_cast<int>(header->idFrom)))
            info->lpszText = const_cast<char *>(tip);
    } else if (header->code == TTN_NEEDTEXTW) {
        // The tooltips of a Unicode window ask in wide form; the texts are ASCII either way.
        static wchar_t wide[32];
        NMTTDISPINFOW *info = reinterpret_cast<NMTTDISPINFOW *>(lParam);
        if (const char *tip = ToolbarTooltip(static_cast<int>(header->idFrom))) {
            // The buffer is static because the tooltip reads it after this handler has returned.
            // The length -1 converts the terminator too, so a text may have at most 31 characters.
            MultiByteToWideChar(932, 0, tip, -1, wide, 32);
            info->lpszText = wide;
        }
    }
}

// Keeps the window's place in SavedWindowRect, then ends the message loop.
void OnDestroy(HWND window) {
    QuitHelp();
    // A minimised window reports a rectangle far off the screen; keep where it will be restored.
    RECT rect;
    // GetWindowPlacement needs length set beforehand; should it fail, the plain window rectangle
    // is taken instead.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (IsIconic(window) && GetWindowPlacement(window, &placement))
        rect = placement.rcNormalPosition;
    else
        GetWindowRect(window, &rect);
    SavedWindowRect = {rect.left, rect.top, rect.right, rect.bottom};
    PostQuitMessage(0);
}
} // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE:
        // The default handling must still follow, as its result decides whether creation goes on.
        ComputeSizeLimits(window);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_CREATE:
        // Set before OnCreate because CreateWindow has not yet returned the handle to its caller.
        MainWindow = window;
        OnCreate(window);
        return 0;
    case WM_SIZE:
        // The toolbar and status bar fit themselves to the new width first; then the status parts
        // are laid out for it.
        SendMessageW(ToolbarWindow, TB_AUTOSIZE, 0, 0);
        SendMessageW(StatusBarWindow, WM_SIZE, wParam, lParam);
        LayoutStatusBar(window);
        return 1;
    case WM_SETFOCUS:
        BringWindowToTop(window);
        SetActiveWindow(window);
        SetFocus(window);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint also marks the area as painted; without it Windows would keep sending
        // WM_PAINT.
        HDC dc = BeginPaint(window, &paint);
        SendMessageW(ToolbarWindow, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        SendMessageW(StatusBarWindow, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_GETMINMAXINFO: {
        MINMAXINFO *info = reinterpret_cast<MINMAXINFO *>(lParam);
        info->ptMinTrackSize.x = MinTrackWidth;
        // Equal minimum and maximum heights let the user drag only the width.
        info->ptMinTrackSize.y = FixedTrackHeight;
        info->ptMaxTrackSize.y = FixedTrackHeight;
        return 0;
    }
    case WM_NOTIFY:
        OnNotify(lParam);
        return 0;
    // An accelerator sets the high word to 1, so id 100 arrives as 0x10064 and must be cut to its
    // low word to match a case in RunCommand.
    case WM_COMMAND:
        // An accelerator (Ctrl+O, Ctrl+S) is the menu item's command.
        return OnCommand(window, HIWORD(wParam) == 1 && lParam == 0 ? LOWORD(wParam) : wParam);
    case WM_DROPFILES:
        OpenFileByName(window, DroppedFile(reinterpret_cast<HDROP>(wParam)));
        return 0;
    case WM_JOB_DATA_LOADED:
        OnJobDataLoaded(window, wParam);
        return 0;
    // Leads to the same handler as the worker timer, so a finished worker need not wait for the
    // next tick.
    case WM_WORKER_DONE:
        OnWorkerTimer(window);
        return 0;
    // ChipWorker posts this after it has stored the chip's result and finished the operation;
    // OnChipDone takes that result and does nothing if there is none.
    case WM_CHIP_DONE:
        OnChipDone(window);
        return 0;
    case WM_TIMER:
        if (wParam == WorkerTimerId)
            OnWorkerTimer(window);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_DESTROY:
        OnDestroy(window);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
