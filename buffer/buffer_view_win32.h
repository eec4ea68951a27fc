// The buffer view window (class "Second Class"): the hex picture of the image with its caret, keys,
// typing, clicks and menu; and what the main window and the edit dialogs ask of it.
#pragma once
#include <windows.h>

inline constexpr const wchar_t *BufferViewClassName = L"Second Class";

// What the view and its edit dialogs need of the program around them, installed by wWinMain
// before the main window opens, so that nothing here reaches up to the main window or the workers.
struct BufferViewHost {
    HINSTANCE instance = nullptr;             // the view's menu and the edit dialogs' templates
    bool (*workerBusy)() = nullptr;           // a file transfer's worker has the image
    void (*markUnsaved)() = nullptr;          // the image now differs from the data file
    void (*enableBufferEdit)(bool) = nullptr; // the main window's Buffer Edit button and item
    // Opens the progress window with `text` over `owner` and shows it at once.
    void (*openProgress)(HWND owner, const char *text) = nullptr;
};
void InstallBufferViewHost(const BufferViewHost &host);
const BufferViewHost &ViewHost();

// The window that opened the view last (the main window), or null before the first view.
HWND BufferViewOwner();

LRESULT CALLBACK BufferViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Buffer Edit: does nothing while the last view is visible; otherwise releases a hidden earlier
// view (without ending the program) and opens a new one at address 0.
void OpenBufferView(HWND mainWindow);

// Redraws the whole picture into the view's bitmap from the image (ViewTop kept within its limit)
// and asks for the window to be repainted.
void DrawPage(HWND view);
// Places the caret from the view state.
void PlaceViewCaret(HWND view);

// False while something else has the image: a file transfer or device operation's worker, or the
// main window held disabled for one (or for a dialog of its own).
bool ImageEditsAllowed();
