// Giving the keyboard back to one of the program's windows once a box, a dialog or a worker that
// had it has gone, so that the next key works without a click.
#pragma once
#include <windows.h>

// Brings `window` to the foreground (its thread then gives it the focus) when nothing of this
// program that takes keys has the foreground: none at all, or one of ours hidden or disabled.
// Another program the user went to keeps it, and so does a window of ours that can take keys.
void ReturnKeyboardTo(HWND window);
