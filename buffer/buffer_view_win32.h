// The buffer view window (class "Second Class"): the hex picture of the image with its caret, keys,
// typing, clicks and menu; and what the main window and the edit dialogs ask of it.
#pragma once
#include <windows.h>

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
