// The version dialog's value texts from the link's state.
#include "app/version_dialog.h"

#include "link/link_state.h"

VersionDialogTexts VersionDialogValues() {
    VersionDialogTexts t;
    t.program = std::string("Ver. ") + ProgramVersion;
    t.model = ModelName;
    t.firmware = "Ver. " + RomVersion;
    t.port = CommName + " / " + std::to_string(CommSpeed) + " Bps";
    return t;
}
