// Open Job's steps, Save Job, the end of a job and the gate, run on the GUI thread through the
// dialogs' own steps.
#include "app/job_commands_win32.h"

#include <commdlg.h>

#include <optional>
#include <string>

#include "app/job_session.h"
#include "app/main_title_win32.h"
#include "app/production_station.h"
#include "buffer/image_buffer.h"
#include "devices/device_selection.h"
#include "devices/device_setup.h"
#include "devices/range_dialog.h"
#include "devices/selection_dialog.h"
#include "files/file_state.h"
#include "files/load_save_win32.h"
#include "jobs/job_checks.h"
#include "jobs/job_file.h"
#include "link/link_state.h"
#include "platform/data_file.h"
#include "platform/ui.h"
#include "platform/win32/text_codec.h"
#include "station/data_hash.h"

namespace {
// The job whose data file is loading; it becomes CurrentJob when the load has gone through.
std::optional<OpenedJob> PendingJob;
// Its log, opened and checked before the programmer was spoken to; the job's station once the
// job is open.
std::unique_ptr<JobStation> PendingStation;

void ShowJobBox(HWND window, const std::string &text) {
    Ui().ShowMessageBox(window, text, AppCaption, MbOk | MbIconWarning);
}

std::string Shown(const std::string &utf8Path) {
    return WideToCp932(Utf8ToWide(utf8Path));
}

// The open or save dialog for *.qvjob, starting in the work folder as the data file dialogs do.
bool ChooseJobFile(HWND window, bool save, std::string &path) {
    wchar_t buffer[MAX_PATH] = {};
    std::wstring folder = Cp932ToWide(WorkFolder);
    OPENFILENAMEW record{};
    record.lStructSize = sizeof record;
    record.hwndOwner = window;
    record.lpstrFilter = L"Production Job(*.qvjob)\0*.qvjob\0All Files(*.*)\0*.*\0";
    record.nFilterIndex = 1;
    record.lpstrFile = buffer;
    record.nMaxFile = MAX_PATH;
    record.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    record.lpstrDefExt = L"qvjob";
    record.lpstrTitle = save ? L"Save Job" : L"Open Job";
    record.Flags = OFN_HIDEREADONLY | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    BOOL chosen = save ? GetSaveFileNameW(&record) : GetOpenFileNameW(&record);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    if (!chosen)
        return false;
    path = WideToUtf8(buffer);
    return true;
}

// The job's data as it loaded, which every chip starts from, and its file's digest for the
// chips' records.
bool TakeJobData(const OpenedJob &opened, JobStation &station) {
    LoadedJob &job = station.job;
    job.range = opened.range;
    job.dataPath = CurrentFilePath;
    job.span.assign(ImageBuffer + opened.range.bufferStart,
                    ImageBuffer + opened.range.bufferEnd + 1);
    return HashDataFile(job.dataPath, job.dataSha256);
}
} // namespace

bool ChooseJobToOpen(HWND window, std::string &path) {
    return ChooseJobFile(window, false, path);
}

bool PlanJobFromFile(HWND window, const std::string &path, JobOpenPlan &plan) {
    std::string text, error, why;
    if (!ReadJobFileText(path, text, why)) {
        ShowJobBox(window, JobUnreadableText(Shown(path)));
        return false;
    }
    if (!PlanJobOpen(path, text, DataFileExists, plan, error)) {
        ShowJobBox(window, error);
        return false;
    }
    // The job's own log or none, as qvprog's run takes it: a missing, copied or other log would
    // hand out numbers that chips of this job already carry.
    PendingStation.reset();
    if (JobNeedsItsLog(plan.opened.job)) {
        PendingStation = OpenJobStation(path, plan.opened.job, error);
        if (!PendingStation) {
            ShowJobBox(window, error);
            return false;
        }
    }
    return true;
}

bool JobModelMatches(HWND window, const JobOpenPlan &plan) {
    if (plan.opened.job.model == ProgrammerModel)
        return true;
    ShowJobBox(window, JobModelMismatchText(plan.opened.job.model, ProgrammerModel));
    return false;
}

bool SelectJobDevice(HWND window, JobOpenPlan &plan) {
    SelectionDialogOpened();
    MakerChosen(plan.makerIndex);
    SizeChosen(plan.sizeIndex);
    DeviceChosen(plan.deviceIndex);
    int taken = TakeChosenDevice(window, ProgrammerModel);
    InvalidateRect(window, nullptr, TRUE);
    if (!taken)
        return false;
    // The option dialog's order, set as the job gives it before the set-up sends it.
    if (DeviceSelection.WordDevice)
        DeviceSelection.WordByteOrder = plan.opened.job.byteOrder.value_or(0);
    if (SendDeviceSetup(window) != DeviceSetupResult::Accepted) {
        DeviceSelection.Selected = 0;
        return false;
    }
    plan.opened.makerName = DeviceSelection.MakerName;
    plan.opened.deviceName = DeviceSelection.DeviceName;
    return true;
}

bool SetJobRange(HWND window, JobOpenPlan &plan) {
    const OperationRangeState before = OperationRange;
    OpenRangeDialog(1);
    std::optional<CheckedRange> range =
        CheckRangeEntry(plan.rangeEntry, ProgrammerModel, DeviceSelection.WordDevice);
    if (!range) {
        OperationRange = before;
        ShowJobBox(window, JobRangeRefusedText(plan.opened.job));
        return false;
    }
    AcceptRange(*range, before);
    plan.opened.range = *range;
    return true;
}

void LoadJobData(HWND window, const JobOpenPlan &plan) {
    const std::string keptPath = CurrentFilePath;
    const std::string keptTitle = CurrentFileTitle;
    CurrentFilePath = plan.dataPath;
    std::string shown = Shown(plan.dataPath);
    CurrentFileTitle = shown.substr(shown.find_last_of("/\\") + 1);
    PendingJob = plan.opened;
    GivenLoad load;
    load.format = plan.format;
    load.offset = plan.offset;
    load.eraseFirst = true;
    load.whenDone = [window](bool whole) {
        PostMessageW(window, WM_JOB_DATA_LOADED, whole ? 1 : 0, 0);
    };
    if (!LoadFileAsGiven(window, plan.dataPath.c_str(), load)) {
        PendingJob.reset();
        PendingStation.reset();
        CurrentFilePath = keptPath;
        CurrentFileTitle = keptTitle;
    }
    UpdateMainTitle(window);
    UnsavedChanges = 0;
}

void OnJobDataLoaded(HWND window, WPARAM loadedWhole) {
    // A file that stopped short or left bytes out has said so in its own box.
    if (loadedWhole && PendingJob) {
        CurrentJob = std::move(PendingJob);
        CurrentStation = std::move(PendingStation);
        if (CurrentStation && !TakeJobData(*CurrentJob, *CurrentStation)) {
            ShowJobBox(window,
                       "The data file " + Shown(CurrentFilePath) +
                           " cannot be read again for the chips' records.\nThe job is not open.");
            CurrentJob.reset();
            CurrentStation.reset();
        }
    }
    PendingJob.reset();
    PendingStation.reset();
    UpdateMainTitle(window);
}

void EndJob(HWND window) {
    CurrentJob.reset();
    PendingJob.reset();
    // A job being opened ends the one before it after its log was checked: that log stays.
    CurrentStation.reset();
    UpdateMainTitle(window);
}

void EndJobIfDeparted(HWND window) {
    if (CurrentJob && !JobStillStands(*CurrentJob, CurrentSaveJobFacts()))
        EndJob(window);
}

void OnSaveJob(HWND window) {
    SaveJobFacts facts = CurrentSaveJobFacts();
    std::string error;
    if (!CheckSaveJobFacts(facts, error)) {
        ShowJobBox(window, error);
        return;
    }
    std::string path;
    if (!ChooseJobFile(window, true, path))
        return;
    ProductionJob job;
    if (!MakeJobToSave(facts, path, ImageBuffer, job, error)) {
        ShowJobBox(window, error);
        return;
    }
    if (!ReplaceFileWith(path, WriteJobText(job)))
        ShowJobBox(window, "The job file " + Shown(path) + " cannot be written.");
}

bool JobGateAllows(HWND window) {
    std::string refusal = JobGateRefusal(ImageBuffer);
    if (refusal.empty())
        return true;
    ShowJobBox(window, refusal);
    return false;
}
