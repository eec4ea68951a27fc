// The held finish of one step of a longer operation.
#include "operations/frame/held_finish.h"

int HeldFinish::ShowMessageBox(WindowRef owner, const std::string &text, const std::string &caption,
                               unsigned style) {
    lastBox = text;
    lastStyle = style;
    if (!quietBoxes_)
        return inner_.ShowMessageBox(owner, text, caption, style);
    const unsigned buttons = style & 0xF;
    if (buttons == MbYesNo || buttons == MbYesNoCancel)
        return style & MbDefButton2 ? IdNo : IdYes;
    return IdOk;
}

void HeldFinish::EnableWindow(WindowRef window, bool enable) {
    if (!(enable && window == mainWindow_))
        inner_.EnableWindow(window, enable);
}
