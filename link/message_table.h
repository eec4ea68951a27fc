// The numbered user messages and the routine that shows them.
#pragma once
#include <string>

#include "platform/ui.h"

// The text of a numbered message; empty for a code outside the table.
std::string MessageText(int code);
// Shows the message of `code` in a warning box with an OK button, owned by `owner`. A code outside
// the table shows nothing.
void ShowMessage(WindowRef owner, int code);
