// Title, save prompt and tooltip texts of the main window.
#include "app/main_title.h"

namespace {
const std::string &ShownTitle(const std::string &fileTitle) {
    static const std::string nothing = "Nothing";
    return fileTitle.empty() ? nothing : fileTitle;
}
} // namespace

std::string MainWindowTitle(const std::string &fileTitle) {
    return std::string("Quorvel for Win32") + " - " + ShownTitle(fileTitle);
}

std::string SavePromptText(const std::string &fileTitle) {
    return "Save current changes in " + ShownTitle(fileTitle) + "?";
}

const char *ToolbarTooltip(int commandId) {
    switch (commandId) {
    case 10:
        return "Open";
    case 11:
        return "Save";
    case 15:
        return "New";
    case 41:
        return "Blank Check";
    case 42:
        return "Write(ROM)";
    case 43:
        return "Read(ROM)";
    case 44:
        return "Program(ROM)";
    case 61:
        return "Help";
    case 94:
        return "Edit Buffer";
    case 5013:
        return "Select Device";
    default:
        return nullptr;
    }
}
