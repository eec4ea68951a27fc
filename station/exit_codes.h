// The exit codes of a station's commands, one meaning each, as `qvprog --help` documents them
// and a chip's record in the production log keeps them.
#pragma once

enum ExitCode : int {
    ExitSuccess = 0,
    // A file could not be read or written, or the command was refused before the chip was touched
    // (an EPROM cannot be erased, the programmer refused the device, the range lies outside it).
    ExitFailure = 1,
    ExitUsage = 2,
    // The programmer did its work and found the chip wanting: not blank, a verify difference, a
    // write or erase error, a check sum that does not match.
    ExitChipFault = 3,
    // The port could not be opened, the programmer did not answer, or answered nonsense.
    ExitLinkFault = 4,
    // Several ports: not every one succeeded (each port's own code is in its result).
    ExitGangFailed = 5,
    // Ctrl-C stopped the device command where the programmer and the link were in a known state;
    // the message says how much was done and what that leaves on the chip or in the file.
    ExitCancelled = 6,
};
