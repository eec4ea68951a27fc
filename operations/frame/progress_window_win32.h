// The modeless progress window (template MODELESS) shown while the image is erased, a file is
// loaded or saved, or a device operation runs.
#pragma once
#include <windows.h>

#include <string>

// Private message that closes the progress window; always posted, never sent.
inline constexpr UINT WM_CLOSE_PROGRESS = WM_USER + 10;
// Private message with the amount done (wParam) of the total (lParam); posted by the worker.
inline constexpr UINT WM_PROGRESS_AMOUNT = WM_USER + 11;

// The progress window open at present, or null.
extern HWND ProgressWindowHandle;

// Creates the progress window owned by `owner`, stores its handle and sets the main text
// (code page 932). Does not touch the owner's enabled state.
HWND OpenProgressWindow(HWND owner, const std::string &text);
// Shows the Cancel button (Esc does the same) in the progress window open now: for a device
// operation, whose worker stops where the link stays in a known state.
void OfferProgressCancel();
// open 1: OpenProgressWindow and disable the owner; open 0: post the close message and enable the
// owner.
void ShowProgress(HWND owner, const std::string &text, int open);
INT_PTR CALLBACK ProgressWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
