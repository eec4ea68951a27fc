// The check sums of every model read from the programmer: whether it makes them otherwise than
// the PC does (learnt once the data agreed where only the sums differed, said once in a result
// box), and the read whose readings never agreed.
#pragma once
#include <string>

#include "operations/frame/operation.h"

// Set once the data has agreed where only the sums differed: this programmer sums otherwise, and
// every difference goes on being settled by the data.
inline int &ProgrammerSumsOtherwise = OperationState.ProgrammerSumsOtherwise;
// The line that says so, the first time only (empty afterwards, and while the sums agreed); the
// workers add it to their result box.
std::string TakeSumsOtherwiseNote();

inline constexpr const char *SumsOtherwiseNote =
    "\n\nQuorvel's check sums are made otherwise than the PC's.\n"
    "The data was read back and agrees; it will be proved so from now on.";
// A read whose uploads never matched the programmer's sum nor one another.
inline constexpr const char *UploadSumDifferenceMessage =
    "The check sum of the data read from Quorvel did not agree.\n"
    "Quorvel:%s  PC:%04X\n"
    "Read %d times, no two readings were alike.\n"
    "The read was not completed.";
