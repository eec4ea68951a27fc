// One port's run of a device command, what it found, and how qvprog reports it: a result line
// for a person or one JSON object for a script.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "buffer/checksums.h"
#include "cli/device_ui.h"
#include "cli/exit_codes.h"
#include "devices/device_selection.h"
#include "operations/checks/chip_differences.h"
#include "operations/frame/operation.h"

// One port's run and what it found.
struct PortResult {
    int exit = ExitSuccess;
    std::string result = "ok";
    std::string message; // code page 932
    std::vector<std::string> notes;
    bool linked = false;
    bool haveDevice = false;
    bool haveRange = false;
    OperationRangeState range;
    OperationResult operation;
    uint64_t bytes = 0;
    double seconds = 0;
    std::string file;
    double started = NowSeconds();
    bool haveChecksums = false;
    ImageChecksums checksums;
    bool checkedBeforeWrite = false;
    DifferenceReport unwritable;
    bool listedDifferences = false;
    DifferenceReport differences;
};

// `r` ended with `exit` and `message` (code page 932), its time taken now.
PortResult Fail(PortResult r, int exit, const std::string &message);

// The checksums' members of a JSON object, each after a comma.
std::string ChecksumJson(const ImageChecksums &sums);
// The JSON object of `command` run on `port`.
std::string JsonResult(const char *command, const std::string &port, const PortResult &r);
// The result line of `command` (`commandId` 0: probe) run on `port`, with the bytes a check found
// on the lines under it.
std::string HumanResult(const char *command, int commandId, const std::string &port,
                        const PortResult &r);
