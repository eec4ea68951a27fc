// The note that the programmer sums otherwise, shown once.
#include "operations/frame/sums_otherwise.h"

int ProgrammerSumsOtherwise = 0;

namespace {
bool NoteShown = false;
} // namespace

std::string TakeSumsOtherwiseNote() {
    if (!ProgrammerSumsOtherwise || NoteShown)
        return "";
    NoteShown = true;
    return SumsOtherwiseNote;
}

void ResetSumsOtherwise() {
    ProgrammerSumsOtherwise = 0;
    NoteShown = false;
}
