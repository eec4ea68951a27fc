// Title, save prompt and tooltip texts of the main window.
#include "app/main_title.h"

#include "resources/resource_ids.h"

namespace {
// The result refers either to the caller's own string or to the static fallback, so it must not
// outlive the argument; the static keeps the fallback valid after return.
const std::string &ShownTitle(const std::string &fileTitle) {
    static const std::string nothing = "Nothing";
    return fileTitle.empty() ? nothing : fileTitle;
}
} // namespace

// UpdateMainTitle adds the job name to this and converts the whole from code page 932, so the
// title must come in that encoding.
std::string MainWindowTitle(const std::string &fileTitle) {
    return std::string("Quorvel for Win32") + " - " + ShownTitle(fileTitle);
}

std::string SavePromptText(const std::string &fileTitle) {
    return "Save current changes in " + ShownTitle(fileTitle) + "?";
}

// The texts are string literals: they stay valid for the whole run and must not be freed.
const char *ToolbarTooltip(int commandId) {
    switch (commandId) {
    case IDM_OPEN:
        return "Open";
    case IDM_SAVE:
        return "Save";
    case IDM_NEW:
        return "New";
    case IDM_BLANK_CHECK:
        return "Blank Check";
    case IDM_WRITE:
        return "Write(ROM)";
    case IDM_READ:
        return "Read(ROM)";
    case IDM_PROGRAM:
        return "Program(ROM)";
    case IDM_HELP_CONTENTS:
        return "Help";
    case IDM_BUFFER_EDIT:
        return "Edit Buffer";
    case IDM_DEVICE_SELECT:
        return "Select Device";
    default:
        return nullptr;
    }
}
