// The main window's title bar and save prompt.
#include "app/main_title_win32.h"

#include "app/command_availability_win32.h"
#include "app/job_session.h"
#include "app/main_title.h"
#include "app/production_station.h"
#include "files/file_state.h"
#include "platform/ui.h"
#include "platform/win32/text_codec.h"

void UpdateMainTitle(HWND window) {
    std::string title = TitleWithJob(MainWindowTitle(CurrentFileTitle));
    if (CurrentJob && CurrentStation)
        title += StationTitleText(*CurrentStation);
    SetWindowTextW(window, Cp932ToWide(title).c_str());
    // Close Job follows the title: there is a job to close exactly while the title names one.
    ShowCommandAvailability(window);
}

int AskToSaveChanges(HWND window) {
    return Ui().ShowMessageBox(window, SavePromptText(CurrentFileTitle), AppCaption,
                               MbYesNoCancel | MbIconQuestion);
}
