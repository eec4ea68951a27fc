// The program's entry point: start-up in its fixed order, the message loop, and shutdown.
#include <windows.h>

#include <commctrl.h>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "app/settings_file.h"
#include "app/settings_file_win32.h"
#include "app/toolbar.h"
#include "app/win32_user_interface.h"
#include "buffer/buffer_view_win32.h"
#include "buffer/image_buffer.h"
#include "link/link_state.h"
#include "link/message_table.h"
#include "operations/progress_window.h"
#include "platform/image_memory.h"
#include "platform/ui.h"

namespace {
// Runs the program from start-up to exit. It sets up the interface and settings, makes the main
// window with its bars, reserves and erases the image, tries the programmer link, and then serves
// messages until WM_QUIT. The order carries dependencies: later steps use the window, handles and
// globals set by earlier ones. Shutdown writes the settings and then releases the image.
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
    // Both this system brush and the stock brush below belong to Windows and must not be deleted.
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
    // The view class is tried only when the main class was registered.
    return RegisterClassW(&main) && RegisterClassW(&view);
}

void CreateStatusBar(HWND window) {
    StatusBarWindow = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                      window, nullptr, AppInstance, nullptr);
    // The layout returns at once while StatusBarWindow is null, so it has to follow the creation.
    LayoutStatusBar(window);
}

// Without the image nothing can work: say so and leave before any setting is overwritten.
int StopWithoutImage(HWND window) {
    Ui().MessageBox(window, ImageMemoryFailure, AppCaption, MbOk | MbIconWarning);
    CloseHandle(OperationMutex);
    RemoveKeyboardHook();
    DestroyWindow(window);
    return 1;
}
} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR, int showCommand) {
    // This comes first because LocateAndReadWindowData may show a message through Ui().
    InstallWin32UserInterface();
    SetSettings(&ProgramSettings);
    // The toolbar and the status bar are created with this instance, so it is set before either.
    AppInstance = instance;
    // Win32 passes null here in every process, so the classes are registered on each start.
    if (!previous)
        RegisterWindowClasses(instance);

    SettingsFilePresent = LocateAndReadWindowData();

    HWND window = CreateWindowW(MainClassName, L"Quorvel for Win32",
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 0;

    InstallKeyboardHook();
    ToolbarWindow = CreateMainToolbar(window);
    ShowWindow(window, showCommand);
    ShowWindow(ToolbarWindow, SW_RESTORE);
    UpdateWindow(window);
    // SetStatusPart drops its text while there is no status bar, so the bar is made before the two
    // calls below.
    CreateStatusBar(window);
    SetStatusPart(1, "MODE:ALL");
    SetStatusPart(2, CapsState ? "CAPS" : "    ");

    ImageBuffer = ReserveImageMemory(ImageSize);
    if (!ImageBuffer)
        return StopWithoutImage(window);
    ShowProgress(window, ImageEraseNotice, 1);
    // The whole image starts out as erased bytes, before a device or a file can put data in it.
    FillImage(0, ImageLastAddress, ErasedByte);
    ShowProgress(window, "", 0);

    // Set ahead of the connection attempt, so that the version dialog has a model and firmware
    // text even when no programmer answers.
    ModelName = "Quorvel**";
    RomVersion = "0.00";
    LinkConfirmed = ConnectProgrammer(window);
    if (LinkConfirmed) {
        RestoreDeviceSelection(window);
    } else {
        ShowMessage(window, 24);
        SetStatusPart(0, NoLinkStatus);
    }

    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 for an error; the comparison ends the loop on both,
    // where a plain truth test would go on after -1.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CloseHandle(OperationMutex);
    CloseProgrammerPort();
    RemoveKeyboardHook();
    // Written after the loop, so that changes made during the whole session are included.
    WriteAllSettings(ProgramSettings);
    ReleaseImageMemory(ImageBuffer);
    ImageBuffer = nullptr;
    // After WM_QUIT, wParam holds the exit code given to PostQuitMessage.
    return static_cast<int>(message.wParam);
}
