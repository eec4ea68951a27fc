// The result of one port's run as a line for a person and as a JSON object.
#include "cli/port_result.h"

#include <cstdio>

#include "cli/image_file.h"
#include "cli/terminal_text.h"
#include "jobs/job_file.h"
#include "operations/launch/launch_plan.h"
#include "link/link_state.h"

// Renders the outcome of one port's run as a JSON object or as text for a person, and stamps
// failed runs with exit code, result word, message and elapsed time. Fail works on a copy and
// keeps what the run had already found, so a failure can still show its device, range and
// differences; `started` must be set before it is called. Both renderers take model, speed,
// firmware and device from shared variables outside the PortResult, so they must run while those
// still describe this port.
PortResult Fail(PortResult r, int exit, const std::string &message) {
    r.exit = exit;
    r.seconds = NowSeconds() - r.started;
    r.result = exit == ExitChipFault   ? "chip-fault"
               : exit == ExitLinkFault ? "link-fault"
               : exit == ExitUsage     ? "usage"
               : exit == ExitCancelled ? "cancelled"
                                       : "failed";
    r.message = message;
    return r;
}

namespace {
// The model as the probe found it (ModelName of a Quorvel-11 is set only by the device restore).
std::string ModelText() {
    return "Quorvel-" + std::to_string(ProgrammerModel);
}

std::string DeviceText() {
    // The maker's name is held in code page 932 and padded, so it is trimmed and converted before
    // being shown.
    return Cp932ToUtf8(Trim(DeviceSelection.MakerName)) + " " + DeviceSelection.DeviceName;
}

std::string ModeName(int mode) {
    // Numbers other than 1 and 2 read as "all".
    return mode == 1 ? "odd" : mode == 2 ? "even" : "all";
}

// The bytes a check found, one a line under the result.
std::string DifferenceLinesFor(const PortResult &r) {
    // Each block starts with a line break because the text is appended to a finished result line.
    std::string lines;
    if (r.checkedBeforeWrite && r.unwritable.count > 0)
        lines += "\n" + std::to_string(r.unwritable.count) +
                 " bytes need a bit to go from 0 to 1:\n" + DifferenceLines(r.unwritable);
    if (r.listedDifferences)
        lines += "\n" + std::to_string(r.differences.count) + " bytes differ:\n" +
                 DifferenceLines(r.differences);
    // Trailing line breaks are dropped so that the caller decides how the output ends.
    while (!lines.empty() && lines.back() == '\n')
        lines.pop_back();
    return lines;
}

} // namespace

// Returns members, not an object: the text starts with a comma and must follow another member
// inside an open object.
std::string ChecksumJson(const ImageChecksums &sums) {
    char sum[8], crc[12];
    // Four and eight hexadecimal digits, zero-padded, so a sum of 1A reads "001A"; the buffers
    // leave room for the closing zero.
    std::snprintf(sum, sizeof sum, "%04X", static_cast<unsigned>(sums.sum16));
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(sums.crc32));
    return ",\"first\":" + JsonString(HexText(sums.first)) +
           ",\"last\":" + JsonString(HexText(sums.last)) + ",\"sum16\":" + JsonString(sum) +
           ",\"crc32\":" + JsonString(crc) + ",\"sha256\":" + JsonString(DigestText(sums.sha256));
}

// Members appear only when the run got far enough to know them, so a reader must expect them to be
// missing. The object opens with "port", which lets the later pieces begin with a comma.
std::string JsonResult(const char *command, const std::string &port, const PortResult &r) {
    std::string j = "{\"port\":" + JsonString(port) + ",\"command\":" + JsonString(command) +
                    ",\"result\":" + JsonString(r.result) + ",\"exit\":" + std::to_string(r.exit) +
                    ",\"message\":" + JsonString(Cp932ToUtf8(OneLine(r.message)));
    // Without a link, model, speed and firmware would be values this run had not read.
    if (r.linked) {
        j += ",\"model\":" + JsonString(ModelText()) + ",\"speed\":" + std::to_string(CommSpeed) +
             ",\"firmware\":" + JsonString(RomVersion);
    }
    if (r.haveDevice && DeviceSelection.Selected) {
        j += ",\"maker\":" + JsonString(Cp932ToUtf8(Trim(DeviceSelection.MakerName))) +
             ",\"device\":" + JsonString(DeviceSelection.DeviceName) +
             ",\"device_last\":" + JsonString(HexText(DeviceSelection.DeviceLastAddress));
        if (DeviceSelection.WordDevice)
            j += ",\"byte_order\":" + JsonString(ByteOrderName(DeviceSelection.WordByteOrder));
    } else if (r.linked) {
        // A null device tells a linked programmer without a known device from a port that was not
        // reached, where the member is missing.
        j += ",\"device\":null";
    }
    if (r.haveRange) {
        j += ",\"device_start\":" + JsonString(HexText(r.range.DeviceStart)) +
             ",\"device_end\":" + JsonString(HexText(r.range.DeviceEnd)) +
             ",\"buffer_start\":" + JsonString(HexText(r.range.BufferStart)) +
             ",\"buffer_end\":" + JsonString(HexText(r.range.BufferEnd)) +
             ",\"mode\":" + JsonString(ModeName(r.range.RangeMode));
    }
    if (r.operation.hasAddress)
        j += ",\"address\":" + JsonString(HexText(r.operation.address)) +
             ",\"data\":" + JsonString(HexText(r.operation.data));
    if (r.operation.hasCheckSum)
        j += ",\"checksum\":" + JsonString(HexText(r.operation.checkSum));
    // Zero counts are left out here and for "bytes", so a missing member means none.
    if (r.operation.missingBytes)
        j += ",\"missing_bytes\":" + std::to_string(r.operation.missingBytes);
    if (r.operation.sumsSettled)
        j += ",\"sums_settled\":true";
    if (r.bytes)
        j += ",\"bytes\":" + std::to_string(r.bytes);
    if (r.haveChecksums)
        j += ChecksumJson(r.checksums);
    // Lists the differences kept in `first`, while the count beside the list comes from the
    // report's own `count`.
    auto list = [](const DifferenceReport &report) {
        std::string items;
        for (const ByteDifference &d : report.first)
            items += (items.empty() ? "" : ",") + std::string("{\"address\":") +
                     JsonString(HexText(d.address)) + ",\"chip\":" + JsonString(HexText(d.chip)) +
                     ",\"image\":" + JsonString(HexText(d.wanted)) + "}";
        return "[" + items + "]";
    };
    // Written even when the count is 0: an empty list says the check ran and found nothing, a
    // missing one that it did not run.
    if (r.checkedBeforeWrite)
        j += ",\"unwritable_count\":" + std::to_string(r.unwritable.count) +
             ",\"unwritable\":" + list(r.unwritable);
    if (r.listedDifferences)
        j += ",\"difference_count\":" + std::to_string(r.differences.count) +
             ",\"differences\":" + list(r.differences);
    if (!r.file.empty())
        j += ",\"file\":" + JsonString(r.file);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", r.seconds);
    j += ",\"seconds\":" + std::string(seconds);
    j += ",\"notes\":[";
    // OneLine and the conversion to UTF-8 are applied to each note, as to the message above.
    for (std::size_t i = 0; i < r.notes.size(); ++i)
        j += (i ? "," : "") + JsonString(Cp932ToUtf8(OneLine(r.notes[i])));
    return j + "]}";
}

std::string HumanResult(const char *command, int commandId, const std::string &port,
                        const PortResult &r) {
    std::string line = port + ": " + command + " ";
    if (r.exit != ExitSuccess) {
        // Compares the words that Fail stores in `result`; a word changed there but not here would
        // show as "FAILED".
        line += r.result == "chip-fault"   ? "CHIP FAULT"
                : r.result == "link-fault" ? "LINK FAULT"
                : r.result == "usage"      ? "USAGE"
                : r.result == "cancelled"  ? "CANCELLED"
                                           : "FAILED";
        if (!r.message.empty())
            line += ": " + Cp932ToUtf8(OneLine(r.message));
        // A failure ends here, without device, range or checksums, but with the bytes that explain
        // it.
        return line + DifferenceLinesFor(r);
    }
    line += "OK:";
    line +=
        " " + ModelText() + " at " + std::to_string(CommSpeed) + " baud, firmware " + RomVersion;
    // Command 0 reports the device the programmer remembers, so it says so, and also says when
    // there is none.
    if (r.haveDevice && DeviceSelection.Selected)
        line += ", " + std::string(commandId == 0 ? "remembers " : "") + DeviceText();
    else if (commandId == 0)
        line += ", no device remembered";
    if (r.haveRange) {
        // Four numbers of up to eight digits and the mode's name come to 63 characters at most,
        // well within the buffer.
        char text[120];
        std::snprintf(
            text, sizeof text, ", device %X-%X, buffer %X-%X, mode %s",
            static_cast<unsigned>(r.range.DeviceStart), static_cast<unsigned>(r.range.DeviceEnd),
            static_cast<unsigned>(r.range.BufferStart), static_cast<unsigned>(r.range.BufferEnd),
            ModeName(r.range.RangeMode).c_str());
        line += text;
    }
    if (r.operation.hasCheckSum)
        line += ", check sum " + HexText(r.operation.checkSum);
    // The time is shown only together with a byte count; a run that moved no bytes leaves out
    // both.
    if (r.bytes) {
        char text[64];
        std::snprintf(text, sizeof text, ", %llu bytes in %.1f s",
                      static_cast<unsigned long long>(r.bytes), r.seconds);
        line += text;
    }
    // The file is named as a destination for a read only; JSON gives it for other commands too.
    if (!r.file.empty() && commandId == CommandRead)
        line += ", saved to " + r.file;
    if (!r.message.empty())
        line += " (" + Cp932ToUtf8(OneLine(r.message)) + ")";
    // Checksums start a line of their own, after the message in brackets and before the lists of
    // differing bytes.
    if (r.haveChecksums)
        line += "\n" + ChecksumText(r.checksums);
    return line + DifferenceLinesFor(r);
}
