// The toolbar: its buttons in order with their images, commands and styles.
#include "app/toolbar_win32.h"

#include <commctrl.h>

#include "app/main_window_win32.h"
#include "resources/resource_ids.h"

// Builds the main toolbar from a fixed table: each row is copied into the common control's own
// structure, and the array goes to CreateToolbarEx. The command in a row is what the parent window
// receives in WM_COMMAND on a click.
HWND ToolbarWindow = nullptr;

namespace {
// In a TBSTYLE_SEP row the control takes the image number as a width, and no command is sent.
struct ButtonEntry {
    int image;
    int command;
    BYTE style;
};

// Images 3 (printer) and 6 (AUTO chip) are in the strip but no button uses them.
const ButtonEntry ToolbarButtons[14] = {
    {0, IDM_NEW, TBSTYLE_BUTTON},
    {1, IDM_OPEN, TBSTYLE_BUTTON},
    {2, IDM_SAVE, TBSTYLE_BUTTON},
    {0, 0, TBSTYLE_SEP},
    {4, IDM_BUFFER_EDIT, TBSTYLE_BUTTON},
    {0, 0, TBSTYLE_SEP},
    {5, IDM_DEVICE_SELECT, TBSTYLE_BUTTON},
    {0, 0, TBSTYLE_SEP},
    {7, IDM_BLANK_CHECK, TBSTYLE_BUTTON},
    {8, IDM_READ, TBSTYLE_BUTTON},
    {9, IDM_WRITE, TBSTYLE_BUTTON},
    {10, IDM_PROGRAM, TBSTYLE_BUTTON},
    {0, 0, TBSTYLE_SEP},
    {11, IDM_HELP_CONTENTS, TBSTYLE_BUTTON},
};
} // namespace

HWND CreateMainToolbar(HWND mainWindow) {
    // This size must stay equal to the table's, the loop's limit and the button count passed
    // below.
    TBBUTTON buttons[14] = {};
    for (int i = 0; i < 14; ++i) {
        buttons[i].iBitmap = ToolbarButtons[i].image;
        buttons[i].idCommand = ToolbarButtons[i].command;
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = ToolbarButtons[i].style;
        buttons[i].dwData = 0;
        buttons[i].iString = 0;
    }
    INITCOMMONCONTROLSEX init{sizeof init, ICC_BAR_CLASSES};
    InitCommonControlsEx(&init);
    // The first 14 counts the images in the strip, the second the buttons.
    return CreateToolbarEx(mainWindow, WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS, IDC_TOOLBAR, 14,
                           AppInstance, IDB_TOOLBAR, buttons, 14, 0, 0, 32, 32, sizeof(TBBUTTON));
}
