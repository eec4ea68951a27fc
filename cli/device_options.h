// The command line of a device command read into the one context its run works from.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_table.h"

// A device command's run as the command line asks for it.
struct DeviceRunContext {
    std::vector<std::string> ports;
    int speed = 9600;
    bool highSpeed = false;
    long replyTimeoutMs = 0;
    long stallLimitMs = 0; // 0: StallLimitMs's default
    std::string device, maker;
    // --byte-order: a 16-bit device's order of the two bytes of a word in the image (0 EVENLOW,
    // 1 EVENHIGH); without it a named device is run EVENLOW and a remembered one as the
    // programmer remembers it.
    std::optional<uint8_t> byteOrder;
    std::optional<uint32_t> start, end, bufferStart;
    int mode = -1;
    int format = 0;
    uint32_t offset = 0;
    bool yes = false, quiet = false, json = false, gangMember = false;
    bool checkBeforeWrite = false, goOn = false, listDifferences = false, crop = false;
    bool readBack = false;
    bool erase = false; // program --erase
    // The image already holds what the run writes (a job's copy for one chip): neither erased
    // nor loaded from FILE again.
    bool imageLoaded = false;
    bool haveImageRange = false;
    uint32_t imageFirst = 0, imageLast = 0;
    std::string file;
};

// checksum takes either FILE or a port, and behaves as a file command with FILE.
bool IsChecksum(const CommandEntry &command);
// Whether the command moves a range between the chip and the image.
bool TakesRange(const CommandEntry &command);

// Reads args[1..] into `run`; the exit code when the command ends here (a usage error, or
// ExitSuccess after --help), nothing when the run goes on.
std::optional<int> ReadDeviceOptions(const CommandEntry &command,
                                     const std::vector<std::string> &args, DeviceRunContext &run);

// Seconds as --reply-timeout and --stall-limit take them (more than 0, at most a day) into
// milliseconds; false for anything else.
bool ParseSeconds(const std::string &text, long &milliseconds);
// How long a gang's parent lets a member go without a sign of life: --stall-limit, or the
// member's own reply limit and five minutes for what is no traffic on the port (loading the
// file, the production log).
long StallLimitMs(long replyTimeoutMs, long stallLimitMs);

// A gang member's arguments: the options as read, one port, and the file (per port for a read).
std::vector<std::string> GangMemberArgs(const CommandEntry &command,
                                        const std::vector<std::string> &args,
                                        const DeviceRunContext &run, const std::string &port);
