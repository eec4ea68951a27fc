// The numbered user messages, exactly as the user sees them.
#include "link/message_table.h"

namespace {
// Maps sparse message codes to fixed texts and shows them. ShowMessage gets its text from
// MessageText, which scans the table from the top and returns an empty string when no code
// matches. That empty string is the sole sign of an unknown code, so a row with an empty text
// would never be shown.
struct NumberedMessage {
    int code;
    const char *text;
};

// Code 0 is an ordinary row here: passing 0 to ShowMessage opens a box, so callers must not use it
// to mean "no message".
const NumberedMessage Messages[] = {
    {0, "Not Communication. "},
    {16, "Blank Error\n"},
    {17, "Write Error\n"},
    {18, "Verifye Error\n"},
    {19, "Quorvel-22's Buffer Can't Load.\n"},
    {20, " Use Device Isn't Set Up\n"},
    {21, "Erase EPROM By The Ultraviolet Rays.\n"},
    {22, "Erase Error.\n"},
    {23, "Your Quorvel Can't Use This Device Now.\n"
         "Choose a device again."},
    {24, "A connected comm port is different from quorvel.\nOr, a power supply or a cable is "
         "unusual.\n"
         "Set up a comm port again after you confirm a normality movement.\n"},
    {32, "Parameter Error.\n"},
    {33, "Device Code Isn't Suitable.\n"},
    {34, "This Command isn't Being defined. \n"},
    {48, "Check Sum Error.\n"},
    {51, "Not Found The Data.\n"},
    {52, "Cancel\n"},
    {53, "You Can Erase Only EEPROM And FLASH Device.\n"},
    {256, "Time Out\n"},
    {901, "You Mistake Your Selected Adrress.\n"},
    {902, "Data Are Not Found.\n"},
    {903, "Practice is stopped.\n Because Communication can't be confirmed.\n"},
};
} // namespace

std::string MessageText(int code) {
    for (const NumberedMessage &m : Messages)
        if (m.code == code)
            return m.text;
    return {};
}

void ShowMessage(WindowRef owner, int code) {
    std::string text = MessageText(code);
    if (text.empty())
        return;
    Ui().ShowMessageBox(owner, text, AppCaption, MbOk | MbIconWarning);
}
