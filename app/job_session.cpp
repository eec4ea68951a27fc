// The program's open job: the plan of opening one, the gate, and the job Save Job writes.
#include "app/job_session.h"

#include <cctype>
#include <cstdio>

#include "buffer/checksums.h"
#include "devices/device_catalogue.h"
#include "devices/device_search.h"
#include "files/file_dialog_logic.h"
#include "files/file_state.h"
#include "files/transfer_state.h"
#include "jobs/checksum_gate.h"
#include "link/link_state.h"
#include "link/model_traits.h"
#include "operations/frame/operation_worker.h"

// Turns job text into a plan for opening it, and the program's present state into a job to save,
// handing each refusal back as text for the caller to show. An empty CurrentJob means no job is
// open, and the title, the gate and the read-back choice then behave as if jobs did not exist.
// CurrentSaveJobFacts copies the shared selection, range and file state into one value.
// JobStillStands holds that value against the open job, while saving passes it through
// CheckSaveJobFacts first and MakeJobToSave second.
std::optional<OpenedJob> CurrentJob;

namespace {
// Strips spaces only, not tabs. "  AB " has its ends at 2 and 3 and gives "AB"; empty or all-space
// text gives "".
std::string Trimmed(const std::string &s) {
    std::size_t b = s.find_first_not_of(' ');
    std::size_t e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Upper case with no prefix or padding: 0x7fff gives "7FFF" and 0 gives "0".
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(v));
    return text;
}

std::string FileName(const std::string &path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The errors of a job as one box: what the job is, then one line per fault.
std::string JobErrorsText(const std::string &jobPath, const std::vector<JobError> &errors) {
    std::string text = "The job " + FileName(jobPath) + " cannot be opened:";
    for (const JobError &e : errors) {
        text += "\n";
        // An error with no line in the job file has a line of 0 or less and goes in without the
        // prefix.
        if (e.line > 0) {
            text += "Line ";
            text += std::to_string(e.line);
            text += ": ";
        }
        text += e.text;
    }
    return text;
}

// Both slashes count as one character and case is ignored, as Windows paths do. The casts matter:
// tolower is undefined for the negative values a plain char can hold in non-ASCII text.
bool SameFolderText(char a, char b) {
    if ((a == '/' || a == '\\') && (b == '/' || b == '\\'))
        return true;
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}
} // namespace

// Each check runs only when the ones before it found nothing, so `range` is used only after
// CheckJob has passed. `plan` is written after the last refusal, and a failed call leaves the
// caller's plan as it was.
bool PlanJobOpen(const std::string &jobPath, const std::string &text, const FileExists &exists,
                 JobOpenPlan &plan, std::string &error) {
    JobRead read = ReadJobText(text, FileName(jobPath));
    CheckedRange range;
    if (read.errors.empty())
        CheckJob(read, jobPath, exists, &range);
    if (read.errors.empty() && read.job.device.empty())
        read.errors.push_back({jobPath, read.lines.device, "the job names no device"});
    if (!read.errors.empty()) {
        error = JobErrorsText(jobPath, read.errors);
        return false;
    }
    const ProductionJob &job = read.job;
    // The checks above found the device once in the catalogue; this is where its lists show it.
    JobDevice found;
    std::string fault;
    if (!FindJobDevice(job.model, job.maker, job.device, found, fault)) {
        error = JobErrorsText(jobPath, {{jobPath, read.lines.device, fault}});
        return false;
    }
    plan = JobOpenPlan{};
    plan.opened.path = jobPath;
    plan.opened.job = job;
    plan.opened.range = range;
    // These catalogue names stand until SelectJobDevice replaces them with the ones
    // DeviceSelection holds.
    plan.opened.makerName = found.maker;
    plan.opened.deviceName = found.name;
    plan.makerIndex = found.makerIndex;
    plan.sizeIndex = found.sizeIndex;
    plan.deviceIndex = found.deviceIndex;
    // The range goes in as hex text because SetJobRange feeds it to CheckRangeEntry like typed
    // fields.
    plan.rangeEntry = {Hex(job.deviceStart), Hex(job.deviceEnd), Hex(job.bufferStart),
                       job.rangeMode};
    plan.dataPath = JobDataPath(jobPath, job);
    plan.format = job.format;
    plan.offset = job.offset;
    return true;
}

std::string JobUnreadableText(const std::string &shownPath) {
    return "The job file " + shownPath + " cannot be read.";
}

std::string JobModelMismatchText(int jobModel, int connectedModel) {
    std::string connected =
        connectedModel == 0 ? "not known yet" : "a Quorvel-" + std::to_string(connectedModel);
    return "This job is for the Quorvel-" + std::to_string(jobModel) +
           ", and the programmer connected is " + connected + ".\nThe job is not open.";
}

// Quotes the shared RangeAddressError as it stands, so call this straight after the refused check,
// before another one can change it.
std::string JobRangeRefusedText(const ProductionJob &job) {
    return "The job's range " + Hex(job.deviceStart) + "-" + Hex(job.deviceEnd) +
           " fails the range checks for the device as the programmer took it: \"" +
           RangeAddressError + "\"\nThe job is not open.";
}

std::string TitleWithJob(const std::string &title) {
    if (!CurrentJob)
        return title;
    return title + "  (Job: " + CurrentJob->job.name + ")";
}

// Empty text means go ahead, both with no job open and with a passed gate. JobGateAllows tells the
// cases apart by emptiness alone, so a failing gate has to bring a message.
std::string JobGateRefusal(const uint8_t *image) {
    if (!CurrentJob)
        return "";
    GateResult gate = CheckJobGate(image, CurrentJob->range, CurrentJob->job);
    return gate.passed ? "" : gate.message;
}

SaveJobFacts CurrentSaveJobFacts() {
    SaveJobFacts f;
    f.model = ProgrammerModel;
    f.selected = DeviceSelection.Selected;
    f.makerName = DeviceSelection.MakerName;
    f.deviceName = DeviceSelection.DeviceName;
    f.deviceType = DeviceSelection.DeviceType;
    f.deviceCode = DeviceSelection.DeviceCode;
    f.wordDevice = DeviceSelection.WordDevice;
    f.wordByteOrder = DeviceSelection.WordByteOrder;
    f.range = OperationRange;
    f.dataPath = CurrentFilePath;
    f.dataTitle = CurrentFileTitle;
    f.format = FileFormat;
    f.offset = FileOffset;
    f.unsavedChanges = UnsavedChanges;
    return f;
}

// Names are compared with those DeviceSelection gave when the job was opened, so the job file's
// own spelling cannot end the job. Byte order counts only for word devices, with a missing one
// read as 0, just as SelectJobDevice set it. The device end goes through RangeDialogDeviceEnd
// because a blank check changes the raw DeviceEnd, which would otherwise end the job.
bool JobStillStands(const OpenedJob &opened, const SaveJobFacts &now) {
    const CheckedRange &r = opened.range;
    return now.model == opened.job.model && now.selected && now.makerName == opened.makerName &&
           now.deviceName == opened.deviceName &&
           (!now.wordDevice || now.wordByteOrder == opened.job.byteOrder.value_or(0)) &&
           now.range.DeviceStart == r.deviceStart &&
           RangeDialogDeviceEnd(now.range, now.deviceCode) == r.deviceEnd &&
           now.range.BufferStart == r.bufferStart && now.range.RangeMode == r.rangeMode;
}

// Reports the first fault only. OnSaveJob calls it before asking for a file name, so nobody picks
// a name for a job that cannot be made.
bool CheckSaveJobFacts(const SaveJobFacts &facts, std::string &error) {
    if (!facts.selected || !IsKnownModel(facts.model)) {
        error = "Select a device before saving a job: the job names the device it is for.";
        return false;
    }
    if (facts.dataPath.empty()) {
        error = "Open a data file before saving a job: the job names the file its data comes from.";
        return false;
    }
    // The job's checksums are taken from the image, and opening the job loads its file as it
    // stands: an image that is not the file's would make a job that never passes its gate.
    if (facts.unsavedChanges) {
        error = "The image is not as " + facts.dataTitle +
                " gives it (it was edited, or loaded to other addresses).\n"
                "Save it to a data file first: a job loads its data file as it stands.";
        return false;
    }
    return true;
}

// `job` is overwritten from the start, so after a false return it may be half filled and must not
// be written out.
bool MakeJobToSave(const SaveJobFacts &facts, const std::string &jobPath, const uint8_t *image,
                   ProductionJob &job, std::string &error) {
    job = ProductionJob{};
    job.name = JobNameFromPath(jobPath);
    job.model = facts.model;
    job.maker = Trimmed(facts.makerName);
    job.device = facts.deviceName;
    // Without it qvprog would run the job's chips EVENLOW whatever the option dialog says here.
    if (facts.wordDevice)
        job.byteOrder = facts.wordByteOrder;
    job.deviceStart = facts.range.DeviceStart;
    // A blank check's set-up leaves the whole device in DeviceEnd; the job keeps the end the user
    // chose, as the next range dialog shows it.
    job.deviceEnd = RangeDialogDeviceEnd(facts.range, facts.deviceCode);
    job.bufferStart = facts.range.BufferStart;
    job.rangeMode = facts.range.RangeMode;
    job.dataFile = JobDataFileEntry(jobPath, facts.dataPath);
    job.format = facts.format;
    job.offset = facts.offset;
    job.steps = JobSteps{};
    // Only the types "EE" and "FE" get an erase step; other types are programmed and verified
    // without one.
    job.steps.erase = facts.deviceType == "EE" || facts.deviceType == "FE";
    job.steps.write = JobWrite::Program;
    job.steps.verify = true;
    JobDevice device;
    std::string fault;
    std::optional<CheckedRange> range;
    // An unknown device and a refused range both leave `range` empty, so the single exit below
    // serves both, with `fault` saying which.
    if (FindJobDevice(job.model, job.maker, job.device, device, fault)) {
        range = JobRange(job, device.wordDevice);
        if (!range)
            fault = "the range " + Hex(job.deviceStart) + "-" + Hex(job.deviceEnd) +
                    " from buffer start " + Hex(job.bufferStart) + " fails the range checks: \"" +
                    RangeAddressError + "\"";
    }
    if (!range) {
        error = "No job was saved:\n" + fault;
        return false;
    }
    // The checksums cover the checked range's buffer addresses, so this has to follow the range
    // check.
    ImageChecksums sums = ChecksumRange(image, range->bufferStart, range->bufferEnd);
    job.crc32 = sums.crc32;
    job.sha256 = DigestText(sums.sha256);
    job.sum16 = sums.sum16;
    // The job as Open Job will read it, through every check but the data file's presence.
    JobRead read = ReadJobText(WriteJobText(job), FileName(jobPath));
    if (read.errors.empty())
        CheckJob(read, jobPath, [](const std::string &) { return true; });
    if (!read.errors.empty()) {
        error = "No job was saved:";
        // Line numbers are left out, since they would point into text the user has never seen.
        for (const JobError &e : read.errors)
            error += "\n" + e.text;
        return false;
    }
    return true;
}

// Gives a path relative to the job's folder when the data file lies under it, otherwise the data
// path unchanged. With the folder "C:/Jobs/", "c:\jobs\rom\a.bin" matches over 8 characters and
// becomes "rom/a.bin". The length test also keeps the loop from reading past the end of
// `dataPath`.
std::string JobDataFileEntry(const std::string &jobPath, const std::string &dataPath) {
    std::string folder = FolderOfPath(jobPath);
    if (folder.empty() || dataPath.size() <= folder.size())
        return dataPath;
    for (std::size_t i = 0; i < folder.size(); ++i)
        if (!SameFolderText(folder[i], dataPath[i]))
            return dataPath;
    std::string relative = dataPath.substr(folder.size());
    // Slashes read the same in the program and in qvprog on any system.
    for (char &c : relative)
        if (c == '\\')
            c = '/';
    return relative;
}

// Drops the last extension only: "a.b.qvjob" gives "a.b". A name whose only dot comes first, such
// as ".qvjob", is kept whole so that the job name is not empty.
std::string JobNameFromPath(const std::string &jobPath) {
    std::string base = FileName(jobPath);
    std::size_t dot = base.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

// Gives 1 only when the open job asks for read-back and the command is Write, Program or Compare;
// otherwise 0.
int JobReadBackFor(int commandId) {
    const bool verifies =
        commandId == CommandWrite || commandId == CommandProgram || commandId == CommandCompare;
    return CurrentJob && CurrentJob->job.steps.readBack && verifies ? 1 : 0;
}
