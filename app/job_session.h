// The production job the program has open: what opening one turns into for the device, range and
// load steps of the dialogs, the gate before Write and Program, and the job Save Job writes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "devices/device_selection.h"
#include "devices/range_dialog.h"
#include "jobs/job_checks.h"
#include "jobs/job_file.h"

// A job open in the program.
struct OpenedJob {
    std::string path; // the job file (UTF-8)
    ProductionJob job;
    CheckedRange range; // the job's range as the range dialog works it out
    // The job's device as the catalogue holds it, as Device Select leaves it in DeviceSelection.
    std::string makerName; // with its leading blank
    std::string deviceName;
};
// The job open now; none while no job is open, and then Write and Program are not gated.
extern std::optional<OpenedJob> CurrentJob;

// What opening a job does, step by step, in the terms of the dialogs it stands in for.
struct JobOpenPlan {
    OpenedJob opened;
    // Device Select: where the selection dialog's maker, size and device lists would be left.
    int makerIndex = 0;
    int sizeIndex = 0;
    int deviceIndex = 0;
    // MODE_SET: the fields as a user would type them.
    RangeEntry rangeEntry;
    // File > Open and LOADFILE: the file, its format (0: as its first byte suggests), "OffSet
    // Address"; a job's file always lands from buffer start 0.
    std::string dataPath;
    int format = 0;
    uint32_t offset = 0;
};

// Reads `text`, the bytes of the job file `jobPath`, and runs every check of a job on it; false
// with `error`, the text of one box, when the job cannot be opened.
bool PlanJobOpen(const std::string &jobPath, const std::string &text, const FileExists &exists,
                 JobOpenPlan &plan, std::string &error);

// The box when the job file cannot be read at all.
std::string JobUnreadableText(const std::string &shownPath);
// The box when the job is for another model than the connected one.
std::string JobModelMismatchText(int jobModel, int connectedModel);
// The box when the job's range no longer passes the range checks after its device was set up.
std::string JobRangeRefusedText(const ProductionJob &job);

// The main window's title with the open job's name after it; as it stands while no job is open.
std::string TitleWithJob(const std::string &title);

// The gate's box before Write and Program: empty when no job is open or the image's checksums
// over the job's range are the job's.
std::string JobGateRefusal(const uint8_t *image);

// The job's ReadBack step in the program, as qvprog's run applies it: 1 when a job is open whose
// steps read the chip back and `commandId` (a CommandId) writes, programs or compares, so that the
// chip is read over the line and compared with the image after the command; else 0.
int JobReadBackFor(int commandId);

// What Save Job writes a job from, and what an open job is held against: the program's
// selection and data file as they stand.
struct SaveJobFacts {
    int model = 0;
    int selected = 0;
    std::string makerName; // with its leading space, as DeviceSelection holds it
    std::string deviceName;
    std::string deviceType;
    uint8_t deviceCode = 0;
    int wordDevice = 0;
    uint8_t wordByteOrder = 0; // the option dialog's order of a 16-bit device's bytes
    OperationRangeState range;
    std::string dataPath;  // UTF-8, empty when no data file was opened or saved
    std::string dataTitle; // as the title bar shows it
    int format = 0;
    uint32_t offset = 0;
    int unsavedChanges = 0;
};
// The facts from DeviceSelection, OperationRange, ProgrammerModel and the data file state.
SaveJobFacts CurrentSaveJobFacts();
// Whether the open job still describes what a Write would do: the connected model is the job's,
// its device is selected in the job's byte order, and the range dialog would open on the job's
// range and mode. A deliberate choice of another device, byte order, range or mode (or a
// connection to another model) departs from the job; a set-up that makes the whole device the
// range of a blank check does not, as the next range dialog opens on the user's end again. The
// image and the data file are not looked at: the gate catches edits, and loads end the job
// themselves.
bool JobStillStands(const OpenedJob &opened, const SaveJobFacts &now);
// Whether a job can be written from `facts` at all; false with the box's text when not.
bool CheckSaveJobFacts(const SaveJobFacts &facts, std::string &error);
// The job for `jobPath`, its checksums those of `image` over its range, read back through every
// check Open Job makes; false with the box's text when it would not open.
bool MakeJobToSave(const SaveJobFacts &facts, const std::string &jobPath, const uint8_t *image,
                   ProductionJob &job, std::string &error);

// The data file as a job at `jobPath` names it: relative to the job's folder (with slashes) when
// it lies below it, else the whole path.
std::string JobDataFileEntry(const std::string &jobPath, const std::string &dataPath);
// The job file's name without its folder and extension: the name a new job gets.
std::string JobNameFromPath(const std::string &jobPath);
