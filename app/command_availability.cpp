// The availability of each command of the main window.
#include "app/command_availability.h"

#include <iterator>

#include "resources/resource_ids.h"

namespace {
bool Always(const CommandFacts &) {
    return true;
}

bool WithJobOpen(const CommandFacts &facts) {
    return facts.jobOpen;
}

bool WithJobLogOpen(const CommandFacts &facts) {
    return facts.jobOpen && facts.jobLogOpen;
}

bool WithoutBufferView(const CommandFacts &facts) {
    return !facts.bufferViewOpen;
}

// A command added to the menu or the toolbar gets its row here. The recent files are rows of
// their own list (recent_files.h) and always available.
const CommandRow Rows[] = {
    {IDM_NEW, Always},
    {IDM_OPEN, Always},
    {IDM_SAVE, Always},
    {IDM_SAVE_AS, Always},
    {IDM_OPEN_JOB, Always},
    {IDM_SAVE_JOB, Always},
    {IDM_CLOSE_JOB, WithJobOpen},
    {IDM_NEXT_CHIP, WithJobLogOpen},
    {IDM_EXIT, Always},
    {IDM_BUFFER_EDIT, WithoutBufferView},
    {IDM_DEVICE_SELECT, Always},
    {IDM_BLANK_CHECK, Always},
    {IDM_WRITE, Always},
    {IDM_READ, Always},
    {IDM_PROGRAM, Always},
    {IDM_COMPARE, Always},
    {IDM_ERASE, Always},
    {IDM_CHECKSUM, Always},
    {IDM_CHECK_BEFORE_WRITE, Always},
    {IDM_LIST_DIFFERENCES, Always},
    {IDM_OPTION, Always},
    {IDM_HELP_CONTENTS, Always},
    {IDM_HELP_HOW_TO, Always},
    {IDM_VERSION, Always},
};
} // namespace

const CommandRow *CommandRows() {
    return Rows;
}

int CommandRowCount() {
    return static_cast<int>(std::size(Rows));
}

bool CommandEnabled(int command, const CommandFacts &facts) {
    for (const CommandRow &row : Rows)
        if (row.command == command)
            return row.enabled(facts);
    return false;
}
