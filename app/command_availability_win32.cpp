// The menu items and toolbar buttons greyed or enabled from the commands' availability.
#include "app/command_availability_win32.h"

#include <commctrl.h>

#include "app/command_availability.h"
#include "app/job_session.h"
#include "app/production_station.h"
#include "app/toolbar_win32.h"

namespace {
// Only the view knows when it opens or closes; it says so through its host.
bool BufferViewOpen = false;

CommandFacts GatherFacts() {
    CommandFacts facts;
    facts.jobOpen = CurrentJob.has_value();
    facts.jobLogOpen = CurrentStation != nullptr;
    facts.bufferViewOpen = BufferViewOpen;
    return facts;
}
} // namespace

void ShowCommandAvailability(HWND mainWindow) {
    const CommandFacts facts = GatherFacts();
    HMENU menu = GetMenu(mainWindow);
    const CommandRow *rows = CommandRows();
    for (int i = 0; i < CommandRowCount(); ++i) {
        const int command = rows[i].command;
        const bool enabled = rows[i].enabled(facts);
        EnableMenuItem(menu, static_cast<UINT>(command),
                       MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
        // A command without a button is not found and changes nothing.
        if (ToolbarWindow)
            SendMessageW(ToolbarWindow, TB_ENABLEBUTTON, static_cast<WPARAM>(command),
                         MAKELONG(enabled ? 1 : 0, 0));
    }
    // Buffer Edit sits on the menu bar itself, which is drawn only when asked.
    DrawMenuBar(mainWindow);
}

void NoteBufferViewOpen(HWND mainWindow, bool open) {
    BufferViewOpen = open;
    ShowCommandAvailability(mainWindow);
}
