// The program's entry point: start-up in its fixed order, the message loop, and shutdown.
#include <windows.h>

#include <commctrl.h>

#include "app/command_availability_win32.h"
#include "app/file_commands_win32.h"
#include "app/help_window_win32.h"
#include "app/keyboard_hook_win32.h"
#include "app/main_window_win32.h"
#include "app/recent_files_win32.h"
#include "app/settings_file.h"
#include "app/settings_file_win32.h"
#include "app/status_bar_win32.h"
#include "app/toolbar_win32.h"
#include "app/user_interface_win32.h"
#include "buffer/buffer_view_win32.h"
#include "buffer/image_buffer.h"
#include "devices/device_setup.h"
#include "devices/programmer_link.h"
#include "files/file_settings.h"
#include "files/file_state.h"
#include "files/load_save_win32.h"
#include "link/commport_dialog_win32.h"
#include "link/connection.h"
#include "link/link_state.h"
#include "link/message_table.h"
#include "operations/frame/progress_window_win32.h"
#include "operations/checks/safer_write_win32.h"
#include "operations/frame/worker_win32.h"
#include "platform/image_memory.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "resources/resource_ids.h"

namespace {
const char ImageEraseNotice[] = "Being Initialize Imagination memory Now...";
const char ImageMemoryFailure[] =
    "The 8 MB image buffer could not be reserved.\nClose other programs and start again.\n";

bool RegisterWindowClasses(HINSTANCE instance) {
    WNDCLASSW main{};
    main.style = CS_HREDRAW | CS_VREDRAW;
    main.lpfnWndProc = MainWindowProc;
    main.hInstance = instance;
    main.hIcon = LoadIconW(instance, L"quorvel");
    main.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    main.hbrBackground = GetSysColorBrush(COLOR_MENU);
    main.lpszMenuName = L"QUORVELMENU";
    main.lpszClassName = MainClassName;

    WNDCLASSW view{};
    view.style = CS_HREDRAW | CS_VREDRAW | CS_PARENTDC;
    view.lpfnWndProc = BufferViewProc;
    view.hInstance = instance;
    view.hIcon = LoadIconW(instance, L"quorvel");
    view.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    view.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    view.lpszMenuName = L"BUFFERMENU";
    view.lpszClassName = BufferViewClassName;
    return RegisterClassW(&main) && RegisterClassW(&view);
}

// The buffer view's needs of the main window, the file workers and the progress window.
void InstallBufferView(HINSTANCE instance) {
    BufferViewHost host;
    host.instance = instance;
    host.workerBusy = [] { return WorkerBusy != 0; };
    host.markUnsaved = [] { UnsavedChanges = 1; };
    host.enableBufferEdit = [](bool enable) { NoteBufferViewOpen(MainWindow, !enable); };
    host.openProgress = [](HWND owner, const char *text) {
        OpenProgressWindow(owner, text);
        UpdateWindow(ProgressWindowHandle);
    };
    InstallBufferViewHost(host);
}

// The file transfers run on the polled worker.
void InstallFileWorker() {
    FileWorkerHost host;
    host.start = [](HWND mainWindow, const std::string &text, std::function<void()> job) {
        return StartPolledWorker(mainWindow, text, [job](WindowRef) { job(); });
    };
    host.waitForEarlier = WaitForEarlierWorker;
    InstallFileWorkerHost(host);
}

// Without the image nothing can work: say so and leave before any setting is overwritten.
int StopWithoutImage(HWND window) {
    Ui().ShowMessageBox(window, ImageMemoryFailure, AppCaption, MbOk | MbIconWarning);
    CloseOperationMutex();
    RemoveKeyboardHook();
    DestroyWindow(window);
    return 1;
}
} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR, int showCommand) {
    InstallCommPortDialog();
    InstallWin32UserInterface();
    InstallDifferenceListWindow();
    SetSettings(&ProgramSettings);
    InstallRecentPathCodec();
    // The work folder is stored beside the port and is taken again with it on every connection.
    SetKeysReadWithConnection(FileSettingsKeys());
    AppInstance = instance;
    InstallBufferView(instance);
    InstallFileWorker();
    if (!previous)
        RegisterWindowClasses(instance);

    SettingsFilePresent = LocateAndReadWindowData();

    HWND window = CreateWindowW(MainClassName, L"Quorvel for Win32",
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 0;
    ShowSaferWriteChecks(window);

    InstallKeyboardHook();
    ToolbarWindow = CreateMainToolbar(window);
    // The buttons are made enabled; the rows say which of them start otherwise.
    ShowCommandAvailability(window);
    ShowWindow(window, showCommand);
    ShowWindow(ToolbarWindow, SW_RESTORE);
    UpdateWindow(window);
    CreateStatusBar(window);
    SetStatusPart(1, "MODE:ALL");
    SetStatusPart(2, CapsState ? "CAPS" : "    ");

    ImageBuffer = ReserveImageMemory(ImageSize);
    if (!ImageBuffer)
        return StopWithoutImage(window);
    ShowProgress(window, ImageEraseNotice, 1);
    FillImage(0, ImageLastAddress, ErasedByte);
    ShowProgress(window, "", 0);

    ModelName = "Quorvel**";
    RomVersion = "0.00";
    RenewLink(window, PortChoice::AsSettingsFile);
    if (LinkConfirmed) {
        RestoreDeviceSelection(window);
    } else {
        ShowMessage(window, 24);
        SetStatusPart(0, NoLinkStatus);
    }

    // A file named on the command line (as "Open with" names it) opens once start-up is done.
    if (IsWindow(window))
        OpenFileByName(window, CommandLineFile());

    // F1 asks for help wherever the program's own message loop runs; while an operation has
    // the main window disabled, the key does nothing. The command goes as the menu's own does
    // (notification code 0), which is the only form the main window answers.
    // Ctrl+O and Ctrl+S likewise, from the main window and the windows it owns (the hex view,
    // the help window), never while it is disabled.
    HACCEL keys = LoadAcceleratorsW(instance, L"QUORVELKEYS");
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_KEYDOWN && message.wParam == VK_F1 && IsWindow(window) &&
            IsWindowEnabled(window)) {
            SendMessageW(window, WM_COMMAND, IDM_HELP_CONTENTS, 0);
            continue;
        }
        if (HelpTakesKey(message))
            continue;
        // F5 is Next Chip's, only while the menu item is available (a job with its log open).
        // Enter stays with the dialogs and the hex view.
        if (message.message == WM_KEYDOWN && message.wParam == VK_F5 && IsWindow(window) &&
            IsWindowEnabled(window) &&
            !(GetMenuState(GetMenu(window), IDM_NEXT_CHIP, MF_BYCOMMAND) & MF_GRAYED)) {
            SendMessageW(window, WM_COMMAND, IDM_NEXT_CHIP, 0);
            continue;
        }
        if (keys && IsWindow(window) && IsWindowEnabled(window) &&
            TranslateAcceleratorW(window, keys, &message))
            continue;
        // Esc and the Cancel button's keys in the progress window.
        if (ProgressWindowHandle != nullptr && IsDialogMessageW(ProgressWindowHandle, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CloseOperationMutex();
    CloseProgrammerPort();
    RemoveKeyboardHook();
    WriteAllSettings(ProgramSettings);
    ReleaseImageMemory(ImageBuffer);
    ImageBuffer = nullptr;
    return static_cast<int>(message.wParam);
}
