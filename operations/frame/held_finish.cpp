// The held finish of one step of a longer operation.
#include "operations/frame/held_finish.h"

int HeldFinish::ShowMessageBox(WindowRef owner, const std::string &text, const std::string &caption,
                               unsigned style) {
    const unsigned buttons = style & 0xF;
    const bool question = buttons == MbYesNo || buttons == MbYesNoCancel;
    // A question is the user's to answer even in a quiet step, and is no result to keep.
    if (question && quietBoxes_ && passQuestions_)
        return inner_.ShowMessageBox(owner, text, caption, style);
    lastBox = text;
    lastStyle = style;
    if (!quietBoxes_)
        return inner_.ShowMessageBox(owner, text, caption, style);
    if (question)
        return style & MbDefButton2 ? IdNo : IdYes;
    return IdOk;
}

void HeldFinish::EnableWindow(WindowRef window, bool enable) {
    if (!(enable && window == mainWindow_))
        inner_.EnableWindow(window, enable);
}
