// The note that the programmer sums otherwise, shown once.
#include "operations/frame/sums_otherwise.h"

namespace {
bool &NoteShown = OperationState.sumsNoteShown;
} // namespace

std::string TakeSumsOtherwiseNote() {
    if (!ProgrammerSumsOtherwise || NoteShown)
        return "";
    NoteShown = true;
    return SumsOtherwiseNote;
}
