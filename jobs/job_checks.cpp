// A read job checked against the catalogues, the range dialog's checks and the file system.
#include "jobs/job_checks.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices/device_catalogue.h"
#include "devices/device_search.h"
#include "devices/device_selection.h"
#include "devices/selection_dialog.h"
#include "platform/connection_string.h"
#include "platform/data_file.h"

namespace {
// Checks a parsed job and gathers its faults: CheckJob finds the device, puts the job's range
// through the range dialog's check, then tests the serial number's bytes and the data file, adding
// each fault to read.errors with its line instead of stopping at the first. The steps build on
// each other: without a device no range is checked, and without a passing range no serial number,
// so one wrong name brings no trail of follow-up errors. The data file is looked for in either
// case. Paths a job names resolve against the job file's folder, and the job's text is read here
// under a size limit.
std::string Lower(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Strips spaces only, not tabs; a string of nothing but spaces gives an empty one.
std::string Trimmed(const std::string &s) {
    std::size_t b = s.find_first_not_of(' ');
    std::size_t e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The device addresses a size label stands for: "  32KByte(256kbit)" is 32768 bytes, " 128KWord(
// 2Mbit)" 131072 words; a word device has one address per word.
std::optional<uint32_t> LabelAddresses(const std::string &label, int wordDevice) {
    // strtoul stops at the first character after the number, so "32KByte(256kbit)" gives n = 32
    // and a unit text starting with "KByte". The prefix tests below then ignore the bracketed bit
    // count.
    char *end = nullptr;
    unsigned long n = std::strtoul(label.c_str(), &end, 10);
    std::string unit(end);
    // Zero also stands for a label that does not begin with a number. No size is returned then,
    // which keeps the caller's "size - 1" from wrapping round.
    if (n == 0)
        return std::nullopt;
    // A word is two bytes, so the label's unit and the device's width both count: 32 KByte is
    // 16384 addresses on a word device, and 128 KWord is 262144 on a byte device.
    if (unit.rfind("KByte", 0) == 0)
        return static_cast<uint32_t>(wordDevice ? n * 512 : n * 1024);
    if (unit.rfind("KWord", 0) == 0)
        return static_cast<uint32_t>(wordDevice ? n * 1024 : n * 2048);
    return std::nullopt;
}

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(v));
    return text;
}
} // namespace

bool FindJobDevice(int model, const std::string &maker, const std::string &name, JobDevice &device,
                   std::string &error) {
    const DeviceCatalogue &catalogue = CatalogueForModel(model);
    std::vector<DeviceMatch> found;
    // The search result is narrowed to names equal apart from case, so a partial match never
    // selects a device. An empty maker accepts every maker; a given one is compared with the
    // catalogue's name stripped of its padding.
    for (const DeviceMatch &m : FindDevice(catalogue, name, ""))
        if (Lower(m.parts.name) == Lower(name) &&
            (maker.empty() || Lower(Trimmed(m.makerName)) == Lower(maker)))
            found.push_back(m);
    std::string who = "'" + name + "'" + (maker.empty() ? "" : " of '" + maker + "'");
    if (found.empty()) {
        error = "no device " + who + " in the Quorvel-" + std::to_string(model) + " catalogue";
        return false;
    }
    // A job has to name one device without doubt: several hits are refused rather than the first
    // one taken.
    if (found.size() > 1) {
        error = "device " + who + " is listed under several makers; give Maker=";
        return false;
    }
    const DeviceMatch &m = found.front();
    device.maker = m.makerName;
    device.name = m.parts.name;
    device.type = m.parts.type;
    device.code = m.parts.code;
    device.makerIndex = m.maker;
    device.sizeIndex = m.size;
    device.deviceIndex = m.device;
    device.wordDevice = AcceptedCodeForModel(model, m.parts.code).wordDevice;
    // Cleared first, so that a label that cannot be read leaves no limit from an earlier use of
    // `device`; CheckJob then skips its test against the last address. A 32768-address label gives
    // 7FFF.
    device.lastAddress.reset();
    if (std::optional<uint32_t> n = LabelAddresses(Trimmed(m.sizeLabel), device.wordDevice))
        device.lastAddress = *n - 1;
    return true;
}

std::optional<CheckedRange> JobRange(const ProductionJob &job, int wordDevice) {
    // The check keeps a typed end as the user's own end, which is the dialog's business only.
    const OperationRangeState kept = OperationRange;
    // The numbers are turned back into the hexadecimal text a user would type, so that a job
    // passes through the same check as the dialog's fields.
    RangeEntry entry{Hex(job.deviceStart), Hex(job.deviceEnd), Hex(job.bufferStart), job.rangeMode};
    std::optional<CheckedRange> range = CheckRangeEntry(entry, job.model, wordDevice);
    // Put back before the limit test below, so that both ways out leave the dialog's range as it
    // was.
    OperationRange = kept;
    // The fields hold at most eight digits; a value they would cut is no range either.
    if (job.deviceStart > DeviceAddressLimit || job.deviceEnd > DeviceAddressLimit ||
        job.bufferStart > BufferAddressLimit)
        return std::nullopt;
    return range;
}

namespace {
// "/..." on POSIX; on Windows also "\\...", "C:\..." and "C:..." (a drive is never relative to
// the job's folder).
bool AbsolutePath(const std::string &path) {
    if (path.empty())
        return false;
    if (std::strchr(PathSeparators, path[0]) != nullptr)
        return true;
    // A colon among PathSeparators serves as the test for Windows; elsewhere "C:data" is an
    // ordinary relative name.
    return path.size() > 1 && path[1] == ':' && std::strchr(PathSeparators, ':') != nullptr;
}

// A path the job names: from the job file's folder, wherever qvprog was started, unless it is
// absolute.
std::string FromJobFolder(const std::string &jobPath, const std::string &path) {
    if (AbsolutePath(path))
        return path;
    std::size_t slash = jobPath.find_last_of(PathSeparators);
    // The separator stays with the folder: "jobs/a.ini" and "x.bin" give "jobs/x.bin". A job path
    // without one leaves the name as it is, relative to the current folder.
    return slash == std::string::npos ? path : jobPath.substr(0, slash + 1) + path;
}
} // namespace

bool IsLocationUrl(const std::string &where) {
    std::size_t colon = where.find("://");
    // Two letters at least: "C://x" is a drive's path.
    if (colon == std::string::npos || colon < 2)
        return false;
    // A scheme: a letter, then letters, digits, "+", "-" or ".".
    if (!std::isalpha(static_cast<unsigned char>(where[0])))
        return false;
    for (std::size_t i = 1; i < colon; ++i)
        if (!std::isalnum(static_cast<unsigned char>(where[i])) &&
            std::strchr("+-.", where[i]) == nullptr)
            return false;
    return true;
}

std::string JobDataPath(const std::string &jobPath, const ProductionJob &job) {
    return FromJobFolder(jobPath, job.dataFile);
}

std::string JobLogLocation(const std::string &jobPath, const ProductionJob &job) {
    if (!job.log.empty())
        return IsLocationUrl(job.log) || IsKeyValueConnectionString(job.log)
                   ? job.log
                   : FromJobFolder(jobPath, job.log);
    // Without Log= the log goes beside the job file: "jobs/a.ini" gives "jobs/a.qvlog". A dot
    // before the last separator belongs to a folder, so "v1.2/job" becomes "v1.2/job.qvlog" and
    // not "v1.qvlog".
    std::size_t slash = jobPath.find_last_of(PathSeparators);
    std::size_t dot = jobPath.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return jobPath + ".qvlog";
    return jobPath.substr(0, dot) + ".qvlog";
}

bool ReadJobFileText(const std::string &path, std::string &text, std::string &why) {
    DataFileHandle file = OpenDataFileForRead(path);
    if (file == nullptr) {
        const PathKind kind = KindOfPath(path);
        why = kind == PathKind::Missing ? "there is no such file"
              : kind == PathKind::Regular
                  ? "it cannot be opened"
                  : std::string("it is ") + PathKindText(kind) + ", not a job file";
        return false;
    }
    std::string bytes;
    char chunk[4096];
    long n = 0;
    // The size is tested after each read, so `bytes` can pass the limit by at most one chunk. That
    // overshoot is what tells a file that is too large from one that just fits.
    while ((n = ReadDataFile(file, chunk, sizeof chunk)) > 0 && bytes.size() <= JobFileLimit)
        bytes.append(chunk, static_cast<std::size_t>(n));
    CloseDataFile(file);
    if (bytes.size() > JobFileLimit) {
        why = "it is larger than 1 MiB, which no job file is";
        return false;
    }
    if (n < 0) {
        why = "it cannot be read";
        return false;
    }
    // Assigned only on success; every failure leaves the caller's `text` as it was.
    text = std::move(bytes);
    return true;
}

// Existing means that it can be opened for reading, so a file that is there but cannot be opened
// counts as absent.
bool DataFileExists(const std::string &path) {
    DataFileHandle file = OpenDataFileForRead(path);
    if (file == nullptr)
        return false;
    CloseDataFile(file);
    return true;
}

void CheckJob(JobRead &read, const std::string &jobPath, const FileExists &exists,
              CheckedRange *range) {
    const ProductionJob &job = read.job;
    // Faults count as Malformed unless the caller says otherwise; below, only an absent data file
    // does.
    auto error = [&](int line, const std::string &text, JobFault fault = JobFault::Malformed) {
        read.errors.push_back({jobPath, line, text, fault});
    };
    JobDevice device;
    std::string text;
    // A job without a device name adds no error here, but its range and serial number then go
    // unchecked.
    bool haveDevice =
        !job.device.empty() && FindJobDevice(job.model, job.maker, job.device, device, text);
    if (!job.device.empty() && !haveDevice)
        error(read.lines.device, text);
    // On a byte device the order would be sent and change nothing: a job that gives it was made
    // for another device.
    if (haveDevice && job.byteOrder && !device.wordDevice)
        error(read.lines.byteOrder,
              "ByteOrder= is for 16-bit devices; the " + device.name + " takes bytes");
    std::optional<CheckedRange> checked;
    if (haveDevice) {
        checked = JobRange(job, device.wordDevice);
        if (!checked)
            error(read.lines.range, "the range " + Hex(job.deviceStart) + "-" + Hex(job.deviceEnd) +
                                        " from buffer start " + Hex(job.bufferStart) + " (" +
                                        RangeModeName(job.rangeMode) +
                                        ") fails the range checks: \"" + RangeAddressError + "\"");
        else if (device.lastAddress && job.deviceEnd > *device.lastAddress)
            error(read.lines.deviceEnd, "DeviceEnd=" + Hex(job.deviceEnd) + " lies beyond the " +
                                            device.name + "'s last address " +
                                            Hex(*device.lastAddress));
    }
    // Handed out as soon as the range checks pass, even when DeviceEnd lies beyond the device. A
    // filled `range` is therefore no sign of a good job; read.errors has to be looked at too.
    if (checked && range != nullptr)
        *range = *checked;
    // The last byte is worked out in 64 bits, so that an address near the top of the 32-bit range
    // cannot wrap to a low one and seem to fit. With an image range of 100-1FF, four bytes from
    // 1FE end at 201 and are refused.
    if (checked && job.serial) {
        const SerialRule &rule = *job.serial;
        if (rule.address < checked->bufferStart ||
            uint64_t{rule.address} + rule.length - 1 > checked->bufferEnd)
            error(read.lines.serialAddress,
                  "the serial number's bytes " + Hex(rule.address) + "-" +
                      Hex(rule.address + rule.length - 1) + " do not lie inside the image range " +
                      Hex(checked->bufferStart) + "-" + Hex(checked->bufferEnd));
        else if (job.rangeMode != 0 && rule.length > 1)
            // Only every other image byte reaches the chip in these modes.
            error(read.lines.serialAddress,
                  "a serial number of more than one byte needs Mode=all: in mode " +
                      std::string(RangeModeName(job.rangeMode)) +
                      " only every other image byte reaches the chip");
    }
    if (!job.dataFile.empty()) {
        std::string path = JobDataPath(jobPath, job);
        if (!exists(path)) {
            // The kind is asked for only after `exists` has said no, to choose the error: a
            // folder, for instance, is a Malformed job, while an absent file gets its own fault
            // that a caller can tell apart.
            const PathKind kind = KindOfPath(path);
            if (kind == PathKind::Missing || kind == PathKind::Regular)
                error(read.lines.dataFile, "the data file '" + path + "' does not exist",
                      JobFault::MissingDataFile);
            else
                error(read.lines.dataFile, "the data file '" + path + "' is " + PathKindText(kind) +
                                               ", not a data file");
        }
    }
}
