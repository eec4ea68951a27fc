// The buffer view window (class "Second Class") as the main window registers it.
#pragma once
#include <windows.h>

// Its window procedure. (A stand-in that only keeps the Buffer Edit bookkeeping lives in
// app/pending_handlers_win32.cpp until the hex view lands.)
LRESULT CALLBACK BufferViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
