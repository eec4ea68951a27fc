// qvprog job new and job show: a job written from the device commands' options with the
// checksums of its data file as loaded, and a job shown as qvprog understands it.
#include "cli/job_commands.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "buffer/checksums.h"
#include "buffer/image_buffer.h"
#include "cli/command_table.h"
#include "cli/device_ui.h"
#include "cli/exit_codes.h"
#include "cli/image_file.h"
#include "cli/job_load.h"
#include "cli/job_log.h"
#include "cli/job_prerun.h"
#include "cli/option_parser.h"
#include "cli/station_settings.h"
#include "cli/terminal_text.h"
#include "files/file_formats.h"
#include "logbook/production_log.h"
#include "platform/data_file.h"

namespace {
// Digits only: a sign, a blank or empty text fails and leaves `value` alone. The limit of 19
// digits keeps strtoull from overflowing, since 9999999999999999999 is still below 2^64; a
// 20-digit text is refused even where its value would fit.
bool ParseCount(const std::string &text, uint64_t &value) {
    if (text.empty() || text.size() > 19 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

// Paths are UTF-8 here; a path made from a plain string would take the system's code page on
// Windows, where a Japanese name does not survive it.
std::filesystem::path Utf8Path(const std::string &text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
std::string Utf8Text(const std::filesystem::path &path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

// Both paths are made absolute and canonical first, so that links and ".." parts do not spoil the
// comparison. A file outside the job's folder is still named relative to it where possible: job
// /a/jobs/x.job with /a/data/y.bin gives ../data/y.bin.
std::string PathFromJob(const std::string &jobPath, const std::string &file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path jobDir = fs::absolute(Utf8Path(jobPath), ec).parent_path();
    fs::path data = fs::weakly_canonical(fs::absolute(Utf8Path(file), ec), ec);
    fs::path relative = fs::relative(data, fs::weakly_canonical(jobDir, ec), ec);
    // Between two Windows drives, for one, there is no relative path; the job then keeps the full
    // one.
    if (ec || relative.empty())
        return Utf8Text(data.lexically_normal());
    return Utf8Text(relative);
}

namespace {

// Sets one of job new's options; false with `error` for a value it does not take.
bool SetJobOption(const ParsedOption &p, ProductionJob &job, SerialRule &serial, bool &haveSerial,
                  bool &haveEnd, std::string &error) {
    const std::string &v = p.value;
    uint32_t address = 0;
    uint64_t count = 0;
    // Parses into `address` first, so the job's field changes only when the whole value was good.
    // The caller returns the lambda's result directly, with the message already set.
    auto hex = [&](uint32_t &to) {
        if (!ParseHexNumber(v, address)) {
            error = NoAddressText(v, p.name);
            return false;
        }
        to = address;
        return true;
    };
    // The decimal counterpart of `hex`, for counts and serial numbers.
    auto number = [&](uint64_t &to) {
        if (!ParseCount(v, count)) {
            error = "--" + p.name + " '" + v + "' is not a decimal number";
            return false;
        }
        to = count;
        return true;
    };
    const std::string &n = p.name;
    if (n == "model") {
        if (v != "11" && v != "22" && v != "33") {
            error = "model '" + v + "' is not 11, 22 or 33";
            return false;
        }
        job.model = std::atoi(v.c_str());
    } else if (n == "name") {
        job.name = v;
    } else if (n == "device") {
        job.device = v;
    } else if (n == "maker") {
        job.maker = v;
    } else if (n == "byte-order") {
        return ParseByteOrder(v, job.byteOrder, error);
    } else if (n == "start") {
        return hex(job.deviceStart);
    } else if (n == "end") {
        // Noted apart from the value, because no value of deviceEnd could tell JobNew that --end
        // was left out. Without the flag JobNew takes the device's last address.
        haveEnd = true;
        return hex(job.deviceEnd);
    } else if (n == "buffer-start") {
        return hex(job.bufferStart);
    } else if (n == "offset") {
        return hex(job.offset);
    } else if (n == "mode") {
        // A negative mode means the name is unknown; the command ends on it, so it never gets into
        // the written job.
        job.rangeMode = RangeModeFromName(v);
        if (job.rangeMode < 0) {
            error = NoModeText(v);
            return false;
        }
    } else if (n == "format") {
        job.format = FormatFromName(v);
        // 0 is the answer for an unknown name, but to LoadImageFile it means a guess from the
        // file's first byte. It must be refused here, or a mistyped format would quietly turn into
        // a guess.
        if (job.format == 0) {
            error = UnknownFormatText(v);
            return false;
        }
    } else if (n == "erase") {
        job.steps.erase = true;
    } else if (n == "blank-check") {
        job.steps.blankCheck = true;
    } else if (n == "write") {
        job.steps.write = JobWrite::Write;
    } else if (n == "verify") {
        job.steps.verify = true;
    } else if (n == "check-before-write") {
        job.steps.checkBeforeWrite = true;
    } else if (n == "list-differences") {
        job.steps.listDifferences = true;
    } else if (n == "no-read-back") {
        job.steps.readBack = false;
    } else if (n == "log") {
        // Kept as typed for now; JobNew rewrites a file path from the job's folder once all
        // options are read.
        job.log = v;
    } else if (n.rfind("serial-", 0) == 0) {
        // Any serial option asks for a serial rule, even one that is refused further down. JobNew
        // then insists on --serial-at, so a rule cannot come about without an address.
        haveSerial = true;
        if (n == "serial-at")
            return hex(serial.address);
        if (n == "serial-length") {
            uint64_t length = 0;
            if (!number(length))
                return false;
            // The count has 64 bits and the field 32: a plain cast would turn 4294967297 into a
            // length of 1. Anything above the limit becomes the limit plus one instead, so it is
            // still too long when CheckSerialRule sees it.
            serial.length = static_cast<uint32_t>(
                length > SerialLengthLimit + 1 ? SerialLengthLimit + 1 : length);
        } else if (n == "serial-encoding") {
            if (!SerialEncodingFromName(v, serial.encoding)) {
                error =
                    "serial encoding '" + v + "' is not binary-le, binary-be, bcd, decimal or hex";
                return false;
            }
        } else if (n == "serial-prefix") {
            serial.prefix = v;
        } else if (n == "serial-first") {
            return number(serial.first);
        } else if (n == "serial-step") {
            return number(serial.step);
        }
    }
    return true;
}

// Only the last extension goes: "jobs/lot.7.job" gives "lot.7". A name whose only dot comes first,
// such as ".job", is kept whole rather than emptied. Without a separator find_last_of gives npos,
// and adding one wraps to 0, so the whole text is taken.
std::string FileStem(const std::string &path) {
    std::string base = path.substr(path.find_last_of(PathSeparators) + 1);
    std::size_t dot = base.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

// Collects the options, fills gaps from the device catalogue, loads the data for its checksums,
// ties the log, then reads its own text back through the job checks. The job file is written last,
// so a refusal at an earlier step leaves a job file already at that path as it was, even with
// --force.
int JobNew(const CommandEntry &command, const std::vector<ParsedOption> &options,
           const std::vector<std::string> &operands) {
    const std::string name = command.name;
    // The first operand is the word "new" itself, the second the job's path.
    if (operands.size() != 2)
        return UsageError(name, operands.size() < 2 ? "JOB is needed" : "too many operands");
    const std::string &jobPath = operands[1];
    ProductionJob job;
    // 0 marks a model not given; SetJobOption lets only 11, 22 and 33 through.
    job.model = 0;
    SerialRule serial;
    bool haveSerial = false, haveEnd = false, force = false, yes = false, quiet = false,
         otherTables = false;
    std::string file, error;
    // Options that steer the command are taken here, those that describe the job go to
    // SetJobOption. The first value it refuses ends the command before any file is touched.
    for (const ParsedOption &p : options) {
        if (p.name == "file")
            file = p.value;
        else if (p.name == "force")
            force = true;
        else if (p.name == "yes")
            yes = true;
        else if (p.name == "quiet")
            quiet = true;
        else if (p.name == "other-tables")
            otherTables = true;
        else if (!SetJobOption(p, job, serial, haveSerial, haveEnd, error))
            return UsageError(name, error);
    }
    if (job.model == 0)
        return UsageError(name, "no programmer model: give --model 11, 22 or 33");
    if (job.device.empty())
        return UsageError(name, "no device: give --device NAME (qvprog devices)");
    if (file.empty())
        return UsageError(name, "no data file: give --file FILE");
    // haveSerial tells only that some serial option was there, so the address is looked for by
    // name. Testing its value instead could not tell a given address 0 from none.
    bool serialAt = false;
    for (const ParsedOption &p : options)
        serialAt = serialAt || p.name == "serial-at";
    if (haveSerial && !serialAt)
        return UsageError(name, "a serial number needs --serial-at ADDR");
    if (haveSerial) {
        if (!CheckSerialRule(serial, error))
            return UsageError(name, error);
        // The rule enters the job only after its check; a job without serial options keeps
        // `serial` empty, which later code reads as no serial numbers.
        job.serial = serial;
    }
    if (job.name.empty())
        job.name = FileStem(jobPath);
    // Asked before the data is loaded and the log is opened, so that a refusal here leaves no new
    // log behind.
    if (!force && PathExists(jobPath))
        return ErrorExit(ExitFailure,
                         "the job '" + jobPath + "' exists already; --force replaces it");
    JobDevice device;
    if (!FindJobDevice(job.model, job.maker, job.device, device, error))
        return UsageError(name, error + " (see qvprog devices --model " +
                                    std::to_string(job.model) + ")");
    // The catalogue's spelling replaces what was typed, and the maker is filled in when it was not
    // given. LoadJob looks the device up again by these two and the model.
    job.device = device.name;
    job.maker = Trim(device.maker);
    // Written for every 16-bit device, so that the job says what its chips get.
    if (device.wordDevice && !job.byteOrder)
        job.byteOrder = 0;
    // With no --end the range runs to the device's last address. A device for which the catalogue
    // has none needs the option, since nothing else here tells its size.
    if (!haveEnd) {
        if (!device.lastAddress)
            return UsageError(name,
                              "the catalogue gives no size for " + device.name + ": give --end");
        job.deviceEnd = *device.lastAddress;
    }
    // Can be worked out only now that the end and the byte order are settled. The buffer addresses
    // it gives choose the bytes the checksums below cover.
    std::optional<CheckedRange> range = JobRange(job, device.wordDevice);
    if (!range)
        return UsageError(name, std::string("the range fails the range checks: \"") +
                                    RangeAddressError + "\"");
    // From here on the job holds the path as seen from its own folder, while the load below still
    // uses `file` as typed, from the current directory.
    job.dataFile = PathFromJob(jobPath, file);
    // A log file, as the data file, is read from the job's folder.
    if (!job.log.empty() && !IsLocationUrl(job.log) && !IsServerLog(job.log))
        job.log = PathFromJob(jobPath, job.log);

    // The checksums are those of the data as it loads now, so the job holds what was checked.
    LoadedFile loaded;
    // Stands in for the user while the file is read, so that --yes can answer a reader's question.
    DeviceUi ui(ProgressStyle::None, yes, "");
    SetUi(&ui);
    // The image is erased to FF first, so addresses in the range that the file does not fill count
    // as FF in the checksums. The load is quiet and without `crop`: a file that reaches outside
    // the image fails, instead of giving checksums for a part of it.
    bool ok = PrepareImage(error) &&
              LoadImageFile(file, {job.format, job.offset, 0, true, false}, loaded, error);
    // `ui` is a local object, so the pointer is taken back before any return. That is why the
    // result waits in `ok`.
    SetUi(nullptr);
    if (!ok)
        return ErrorExit(ExitFailure, error);
    // Covers the job's buffer range alone. Data the file has outside that range is loaded too but
    // does not change the checksums.
    ImageChecksums sums = ChecksumRange(ImageBuffer, range->bufferStart, range->bufferEnd);
    job.crc32 = sums.crc32;
    job.sha256 = DigestText(sums.sha256);
    job.sum16 = sums.sum16;

    // The log the job's numbers come from is made now, or the one there taken, and recorded in
    // the job, so that a run never starts a log of its own.
    std::string logNote = "this qvprog opens no production log: the job records none yet, and "
                          "\"qvprog job adopt-log\" or \"job new-log\" on the station ties it";
    // The log is the one named on this command line, or the job's own file: the station chose it.
    const std::string where = JobLogLocation(jobPath, job);
    // Done before the job's text is made, because it sets the log's identity in `job`, and that
    // has to be in the text. When this qvprog opens no logs, the job goes without an identity and
    // the note above stands.
    if (ProductionLogsAvailable() &&
        !TieNewJobToLog(where, StationLogAccess(ReadStationSettings(), where, true), otherTables,
                        job, logNote, error))
        return ErrorExit(ExitFailure, error + "; the job was not written");

    // The job as it will be read, through every check a run makes.
    const std::string text = WriteJobText(job);
    // What counts is how the text reads back, not what `job` holds in memory, so both the
    // comparison and the checks below work on this copy.
    JobRead read = ReadJobText(text, jobPath);
    // A value the reader would take otherwise: blanks at an end are trimmed, and " ;" begins a
    // comment.
    if (read.job.name != job.name || read.job.dataFile != job.dataFile || read.job.log != job.log)
        return UsageError(name, "a name, file or log that begins or ends with a blank, or holds "
                                "a blank before ';', would not read back as given");
    // Every data file is taken as present, since this one was loaded a moment ago. LoadJob passes
    // DataFileExists here instead.
    CheckJob(read, jobPath, [&](const std::string &) { return true; });
    if (!read.errors.empty()) {
        // All faults go into one message, parted by "; ", so that they can be mended in one go.
        std::string all;
        for (const JobError &e : read.errors)
            all += (all.empty() ? "" : "; ") + e.text;
        return UsageError(name, all);
    }
    if (!ReplaceFileWith(jobPath, text))
        return ErrorExit(ExitFailure, "cannot write the job '" + jobPath + "'");
    if (!quiet)
        std::printf("%s: job '%s', %s on the Quorvel-%d, device %X-%X, image %s-%s\n%s\n",
                    VisibleText(jobPath).c_str(), VisibleText(job.name).c_str(), job.device.c_str(),
                    job.model, static_cast<unsigned>(range->deviceStart),
                    static_cast<unsigned>(range->deviceEnd), HexText(range->bufferStart).c_str(),
                    HexText(range->bufferEnd).c_str(), ChecksumText(sums).c_str());
    if (!quiet)
        std::printf("%s\n", logNote.c_str());
    return ExitSuccess;
}

// Goes on past a failed gate, a log that does not open and the problems a run would find, printing
// each, so that one call shows them together. Only wrong arguments or a job that LoadJob refuses
// end it early. The exit code sums it up at the end.
int JobShow(const CommandEntry &command, const std::vector<ParsedOption> &options,
            const std::vector<std::string> &operands) {
    if (operands.size() != 2)
        return UsageError(command.name,
                          operands.size() < 2 ? "JOB is needed" : "too many operands");
    bool yes = false;
    for (const ParsedOption &p : options)
        if (p.name == "yes")
            yes = true;
        else if (p.name != "quiet")
            return UsageError(command.name, "option --" + p.name + " is not one of job show's");
    LoadedJob l;
    std::string message;
    // A failed checksum gate does not count as a failure here: LoadJob reports it in l.gate, which
    // is shown further down.
    if (int exit = LoadJob(operands[1], yes, l, message); exit != ExitSuccess)
        return ErrorExit(exit, message);
    const ProductionJob &j = l.job;
    // Names and paths from the job file reach the terminal as text, never as its commands.
    std::printf("Job:      %s (%s)\n", VisibleText(j.name).c_str(), VisibleText(l.path).c_str());
    // The catalogue's maker name is trimmed and turned from CP932 into UTF-8 for the terminal.
    std::printf("Device:   %s %s (%s) on the Quorvel-%d\n",
                Cp932ToUtf8(Trim(l.device.maker)).c_str(), j.device.c_str(), l.device.type.c_str(),
                j.model);
    // With order 0 the image bytes 34 12 make the word 1234, with order 1 the word 3412. A job
    // that names no order counts as 0, just as RunJobChip sends it to the device.
    if (l.device.wordDevice)
        std::printf("Order:    %s: each even image byte is the %s half of its word\n",
                    ByteOrderName(j.byteOrder.value_or(0)),
                    j.byteOrder.value_or(0) == 1 ? "high" : "low");
    std::printf("Range:    device %X-%X, buffer %X-%X, mode %s\n",
                static_cast<unsigned>(l.range.deviceStart),
                static_cast<unsigned>(l.range.deviceEnd),
                static_cast<unsigned>(l.range.bufferStart),
                static_cast<unsigned>(l.range.bufferEnd), RangeModeName(j.rangeMode));
    std::printf("Data:     %s (%s, offset %s), SHA-256 of the file %s\n",
                VisibleText(l.dataPath).c_str(), JobFormatName(j.format), HexText(j.offset).c_str(),
                l.dataSha256.c_str());
    // Each part brings its own ", " and the last two characters are cut off when printing: "erase,
    // verify, " becomes "erase, verify". An empty list must be caught first, since size() - 2
    // would wrap around.
    std::string steps = j.steps.erase ? "erase, " : "";
    steps += j.steps.blankCheck ? "blank check, " : "";
    // One choice of three: a job programs, writes or does neither.
    steps += j.steps.write == JobWrite::Program ? "program, "
             : j.steps.write == JobWrite::Write ? "write, "
                                                : "";
    steps += j.steps.verify ? "verify, " : "";
    steps += j.steps.checkBeforeWrite ? "check before write, " : "";
    steps += j.steps.listDifferences ? "list differences, " : "";
    steps += j.steps.readBack ? "read back, " : "";
    std::printf("Steps:    %s\n",
                steps.empty() ? "none" : steps.substr(0, steps.size() - 2).c_str());
    // The casts to unsigned long long are needed for %llu, because uint64_t is unsigned long on
    // some platforms. An empty prefix prints as nothing at all, its lead-in words included.
    if (j.serial)
        std::printf("Serial:   at %s, %u bytes %s%s%s, first %llu, step %llu\n",
                    HexText(j.serial->address).c_str(), static_cast<unsigned>(j.serial->length),
                    SerialEncodingName(j.serial->encoding),
                    j.serial->prefix.empty() ? "" : " after the prefix ",
                    VisibleText(j.serial->prefix).c_str(),
                    static_cast<unsigned long long>(j.serial->first),
                    static_cast<unsigned long long>(j.serial->step));
    // The log a run would use, checked as the run checks it before any port; its location shown
    // without a password.
    const std::string where = JobLogLocation(l.path, j);
    const StationSettings station = ReadStationSettings();
    // False where JobNew passes true: this location comes from the job file, not from the command
    // line, so it does not count as one the station chose.
    const LogAccess access = StationLogAccess(station, where, false);
    std::unique_ptr<ProductionLog> log;
    std::string logProblem;
    // When this qvprog opens no logs, OpenRunLog is not called, the log counts as ready and `log`
    // stays null. The problems are then gathered by JobProblems, which needs no log.
    const bool logReady = !ProductionLogsAvailable() ||
                          OpenRunLog(l, where, access, UntrustedServerHint(station, where, access),
                                     log, logProblem) == ExitSuccess;
    // The joined text is a temporary that lives until printf returns, so passing its c_str() is
    // valid.
    std::printf("Log:      %s%s\n", ShownLogLocation(where).c_str(),
                j.logId.empty() ? " (no log identity recorded)" : (", log " + j.logId).c_str());
    if (!logReady)
        std::printf("%s\n", VisibleLines(logProblem).c_str());
    // What a run would refuse before opening a port.
    const std::vector<std::string> problems = log ? PreRunProblems(l, *log, 1) : JobProblems(l);
    for (const std::string &p : problems)
        std::printf("Problem:  %s\n", VisibleText(p).c_str());
    const ImageChecksums &a = l.gate.actual;
    // A "-" stands for a checksum the job does not record; for a missing SHA-256, job seal can add
    // it.
    std::printf("Expected: CRC-32 %s  SHA-256 %s\n", j.crc32 ? Crc32Text(*j.crc32).c_str() : "-",
                j.sha256 ? j.sha256->c_str() : "-");
    std::printf("Image:    CRC-32 %s  SHA-256 %s  Sum16 %s\n", Crc32Text(a.crc32).c_str(),
                DigestText(a.sha256).c_str(), Sum16Text(a.sum16).c_str());
    // A failed gate decides the exit code by itself, whatever the log and the problems gave.
    if (!l.gate.passed) {
        std::printf("%s\n", l.gate.message.c_str());
        return ExitFailure;
    }
    std::printf("The image has the checksums the job expects.\n");
    // Success takes all three: the gate passed, the log ready (or no logs in this qvprog) and no
    // problem listed.
    return logReady && problems.empty() ? ExitSuccess : ExitFailure;
}

// job seal JOB: the SHA-256 of the image range written into a job that lacks it, when the data
// file as it loads now gives every checksum the job expects; the rest of the file is kept line
// for line. The new line stands after File=.
int JobSeal(const CommandEntry &command, const std::vector<ParsedOption> &options,
            const std::vector<std::string> &operands) {
    if (operands.size() != 2)
        return UsageError(command.name,
                          operands.size() < 2 ? "JOB is needed" : "too many operands");
    bool yes = false, quiet = false;
    for (const ParsedOption &p : options)
        if (p.name == "yes")
            yes = true;
        else if (p.name == "quiet")
            quiet = true;
        else
            return UsageError(command.name, "option --" + p.name + " is not one of job seal's");
    const std::string &path = operands[1];
    LoadedJob l;
    std::string message;
    if (int exit = LoadJob(path, yes, l, message); exit != ExitSuccess)
        return ErrorExit(exit, message);
    // Sealing a job a second time is a success that writes nothing; the digest already there is
    // never replaced.
    if (l.job.sha256) {
        if (!quiet)
            std::printf("%s: the job expects a SHA-256 already; nothing changed\n",
                        VisibleText(path).c_str());
        return ExitSuccess;
    }
    // Refused when a checksum the job does record disagrees. Otherwise the digest of some other
    // data would be written in as the expected one, and later runs would accept that data.
    if (!l.gate.differs.empty()) {
        std::string all;
        for (const std::string &line : l.gate.differs)
            all += line + "\n";
        return ErrorExit(ExitFailure, all + "the data file is not the one the job was made with; "
                                            "nothing changed");
    }
    // The edit works on the file's raw text. WriteJobText knows only the job's values, so writing
    // the job anew with it would lose comments and layout.
    std::string text, why;
    if (!ReadJobFileText(path, text, why))
        return ErrorExit(ExitFailure, "cannot read the job file '" + path + "': " + why);
    const JobRead read = ReadJobText(text, path);
    const std::string digest = DigestText(l.gate.actual.sha256);
    // After the File= line, ended as that line is (a last line without an end gets one).
    std::size_t at = 0, end = 0;
    for (int line = 1; line <= read.lines.dataFile; ++line) {
        end = text.find('\n', at);
        if (end == std::string::npos) {
            text += '\n';
            end = text.size() - 1;
        }
        at = end + 1;
    }
    // The character before the line feed tells a Windows line end; the test of `end` keeps the
    // index from going below 0.
    const bool crlf = end > 0 && text[end - 1] == '\r';
    text.insert(at, "SHA256=" + digest + (crlf ? "\r\n" : "\n"));
    // Reads the edited text as a run would, to prove that the new line is found and holds this
    // digest. Only the copy in memory has changed so far, so the file is untouched if this fails.
    const JobRead again = ReadJobText(text, path);
    if (!again.errors.empty() || again.job.sha256 != digest)
        return ErrorExit(ExitFailure,
                         "the SHA-256 could not be placed in '" + path + "'; nothing changed");
    if (!ReplaceFileWith(path, text))
        return ErrorExit(ExitFailure, "cannot write the job '" + path + "'");
    if (!quiet)
        std::printf("%s: SHA-256 %s of the image %s-%s added\n", VisibleText(path).c_str(),
                    digest.c_str(), HexText(l.range.bufferStart).c_str(),
                    HexText(l.range.bufferEnd).c_str());
    return ExitSuccess;
}
} // namespace

// The first operand names the sub-command and stays in the list, which is why the handlers count
// two operands for one JOB. The sub-commands share one option table, so show, seal, new-log and
// adopt-log each turn away options that belong to the others.
int RunJobCommand(const CommandEntry &command, const std::vector<std::string> &args) {
    std::vector<ParsedOption> options;
    std::vector<std::string> operands;
    std::string error;
    if (!ParseOptions(args, 1, ParserOptions(command), options, operands, error))
        return UsageError(command.name, error);
    // Looked for before the operands are checked, so that --help works without a sub-command or a
    // job.
    for (const ParsedOption &p : options)
        if (p.name == "help") {
            PrintCommandHelp(command);
            return ExitSuccess;
        }
    if (operands.empty())
        return UsageError(command.name, "give new, show, seal, new-log or adopt-log");
    if (operands[0] == "new")
        return JobNew(command, options, operands);
    if (operands[0] == "show")
        return JobShow(command, options, operands);
    if (operands[0] == "seal")
        return JobSeal(command, options, operands);
    if (operands[0] == "new-log")
        return JobNewLog(command, options, operands);
    if (operands[0] == "adopt-log")
        return JobAdoptLog(command, options, operands);
    return UsageError(command.name,
                      "'" + operands[0] + "' is not new, show, seal, new-log or adopt-log");
}
