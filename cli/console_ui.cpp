// Message boxes and questions of the core, as the command-line tool shows them.
#include "cli/console_ui.h"

#include <cstdio>
#include <string>

#include "cli/terminal_text.h"
#include "platform/console.h"
#include "platform/null_ui.h"

namespace {
// Only message boxes reach the console; every other call is as silent as the null interface.
class ConsoleUi final : public NullUserInterface {
public:
    bool answerYes = false;
    bool quiet = false;
    int ShowMessageBox(WindowRef, const std::string &text, const std::string &,
                       unsigned style) override {
        bool question = (style & 0xF) == MbYesNo || (style & 0xF) == MbYesNoCancel;
        if (question) {
            PrintText(stderr, "qvprog: %s -> %s\n", VisibleText(Cp932ToUtf8(OneLine(text))).c_str(),
                      answerYes ? "yes (--yes)" : "no (give --yes to go on)");
            return answerYes ? IdYes : IdNo;
        }
        if (!quiet)
            PrintText(stderr, "qvprog: %s\n", VisibleText(Cp932ToUtf8(OneLine(text))).c_str());
        return IdOk;
    }
};

ConsoleUi console;
} // namespace

void UseConsoleUi(bool answerYes, bool quiet) {
    console.answerYes = answerYes;
    console.quiet = quiet;
    SetUi(&console);
}
