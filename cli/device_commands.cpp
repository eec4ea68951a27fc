// qvprog's device commands: the command line read, then one port run here with its report, several
// as a gang, or checksum's FILE loaded without a programmer.
#include "cli/device_commands.h"

#include <cstdio>
#include <optional>

#include "buffer/checksums.h"
#include "buffer/image_buffer.h"
#include "cli/command_table.h"
#include "cli/device_options.h"
#include "cli/device_ui.h"
#include "cli/exit_codes.h"
#include "cli/gang_run.h"
#include "cli/image_file.h"
#include "cli/port_result.h"
#include "cli/port_run.h"
#include "cli/terminal_text.h"
#include "link/port_setup.h"
#include "operations/frame/cancel_request.h"
#include "platform/console.h"
#include "platform/run_console.h"

namespace {
// qvprog checksum FILE: the file as Open loads it, no programmer.
int RunFileChecksum(const DeviceRunContext &o) {
    DeviceUi ui(ProgressStyle::None, o.yes, "");
    SetUi(&ui);
    std::string error;
    LoadedFile loaded;
    bool ok = PrepareImage(error) &&
              LoadImageFile(o.file, {o.format, o.offset, 0, o.quiet, o.crop}, loaded, error);
    SetUi(nullptr);
    if (!o.quiet)
        for (const std::string &note : ui.Notes())
            PrintText(stderr, "qvprog: %s\n", VisibleText(Cp932ToUtf8(OneLine(note))).c_str());
    auto fail = [&](int exit, const std::string &text) {
        if (!o.json)
            return ErrorExit(exit, text);
        PrintText(stdout,
                  "{\"file\":%s,\"command\":\"checksum\",\"result\":\"%s\","
                  "\"exit\":%d,\"message\":%s}\n",
                  JsonString(o.file).c_str(), exit == ExitUsage ? "usage" : "failed", exit,
                  JsonString(text).c_str());
        return exit;
    };
    if (!ok)
        return fail(ExitFailure, error);
    uint32_t first = o.imageFirst, last = o.imageLast;
    if (!o.haveImageRange) {
        if (!loaded.storedAny)
            return fail(ExitFailure, "'" + o.file + "' put no bytes into the image; give --range");
        first = loaded.low;
        last = loaded.high;
    }
    if (!CheckImageRange(first, last, error))
        return fail(ExitUsage, error);
    ImageChecksums sums = ChecksumRange(ImageBuffer, first, last);
    if (o.json)
        PrintText(stdout,
                  "{\"file\":%s,\"command\":\"checksum\",\"result\":\"ok\",\"exit\":%d%s}\n",
                  JsonString(o.file).c_str(), ExitSuccess, ChecksumJson(sums).c_str());
    else
        PrintText(stdout, "%s: image %s-%s\n%s\n", o.file.c_str(), HexText(first).c_str(),
                  HexText(last).c_str(), ChecksumText(sums).c_str());
    return ExitSuccess;
}

// One port: the run, its notes on standard error and its result on standard output.
int RunSingle(const CommandEntry &command, const DeviceRunContext &o) {
    const std::string &port = o.ports.front();
    ProgressStyle style = o.quiet || o.gangMember ? ProgressStyle::None
                          : IsTerminal(stderr)    ? ProgressStyle::Bar
                                                  : ProgressStyle::Lines;
    DeviceUi ui(style, o.yes, o.gangMember ? port + ": " : "");
    // The first Ctrl-C stops the command where the programmer and the link are in a known state,
    // as the program's Cancel does; a second ends qvprog at once, as before.
    CatchStopRequest("\nqvprog: stopping at the next block or record (Ctrl-C again to end at "
                     "once)\n");
    ClearCancel();
    SetCancelSource(StopRequested);
    PortResult r = RunOnPort(command, o, port, ui);
    SetCancelSource(nullptr);
    CloseProgrammerPort();
    SetUi(nullptr);
    r.notes = ui.Notes();
    // A fault without a text of its own is told by the boxes on the way: the first of a link
    // fault (what went wrong first), the last of any other.
    if (r.exit != ExitSuccess && r.message.empty() && !r.notes.empty())
        r.message = r.exit == ExitLinkFault ? r.notes.front() : r.notes.back();
    if (!o.quiet)
        for (const std::string &note : r.notes)
            if (r.message.empty() || note.rfind(r.message, 0) != 0)
                PrintText(stderr, "qvprog: %s: %s\n", VisibleText(port).c_str(),
                          VisibleText(Cp932ToUtf8(OneLine(note))).c_str());
    if (o.gangMember) {
        PrintText(stdout, "%s\n%s\n", JsonResult(command.name, port, r).c_str(),
                  VisibleLines(HumanResult(command.name, command.commandId, port, r)).c_str());
    } else if (o.json) {
        PrintText(stdout, "%s\n", JsonResult(command.name, port, r).c_str());
    } else {
        PrintText(stdout, "%s\n",
                  VisibleLines(HumanResult(command.name, command.commandId, port, r)).c_str());
    }
    return r.exit;
}
} // namespace

int RunDeviceCommandLine(const CommandEntry &command, const std::vector<std::string> &args) {
    DeviceRunContext o;
    if (std::optional<int> ended = ReadDeviceOptions(command, args, o))
        return *ended;
    if (o.ports.size() > 1) {
        if (o.gangMember)
            return UsageError(command.name, "a gang member takes one port");
        // The members take the first Ctrl-C as their Cancel; the gang waits for their results.
        CatchStopRequest("\nqvprog: every programmer stops at its next block or record (Ctrl-C "
                         "again to end at once)\n");
        return RunGang(
            command.name, o.ports,
            [&](const std::string &port) { return GangMemberArgs(command, args, o, port); }, o.json,
            o.quiet, StallLimitMs(o.replyTimeoutMs, o.stallLimitMs));
    }
    if (IsChecksum(command) && !o.file.empty())
        return RunFileChecksum(o);
    return RunSingle(command, o);
}
