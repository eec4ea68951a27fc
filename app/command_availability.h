// Which of the main window's commands are available, as one function of what the window knows:
// one row per command of the menu and the toolbar, each with its rule. The window gathers the
// facts, asks for every row and shows the answers (greyed items, disabled buttons).
#pragma once

// What decides availability. While an operation or a dialog has the main window it is disabled
// as a whole and no command reaches it; that needs no row.
struct CommandFacts {
    bool jobOpen = false;        // a production job is open: Close Job has one to close
    bool jobLogOpen = false;     // and its production log is open: Next Chip can number a chip
    bool bufferViewOpen = false; // the hex view is open: Buffer Edit would only open it again
};

struct CommandRow {
    int command;                           // its IDM_ id
    bool (*enabled)(const CommandFacts &); // its rule
};

// Every command of the menu and the toolbar, in menu order.
const CommandRow *CommandRows();
int CommandRowCount();
// The row's rule for `command`; false for an id without a row.
bool CommandEnabled(int command, const CommandFacts &facts);
