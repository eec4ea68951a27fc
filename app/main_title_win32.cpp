// The main window's title bar and save prompt.
#include "app/main_title_win32.h"

#include "app/job_session.h"
#include "app/main_title.h"
#include "files/file_state.h"
#include "platform/ui.h"
#include "platform/win32/text_codec.h"
#include "resources/resource_ids.h"

void UpdateMainTitle(HWND window) {
    SetWindowTextW(window, Cp932ToWide(TitleWithJob(MainWindowTitle(CurrentFileTitle))).c_str());
    // Close Job follows the title: there is a job to close exactly while the title names one.
    EnableMenuItem(GetMenu(window), IDM_CLOSE_JOB,
                   MF_BYCOMMAND | (CurrentJob ? MF_ENABLED : MF_GRAYED));
}

bool SavePromptAllowsContinuing(HWND window) {
    if (!UnsavedChanges)
        return true;
    int answer = Ui().ShowMessageBox(window, SavePromptText(CurrentFileTitle), AppCaption,
                                     MbYesNoCancel | MbIconQuestion);
    if (answer == IdYes)
        return SendMessageW(window, WM_COMMAND, IDM_SAVE, 0) != 0;
    return answer == IdNo;
}
