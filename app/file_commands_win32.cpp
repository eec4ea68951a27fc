// Each step of the file commands carried out in the main window.
#include "app/file_commands_win32.h"

#include "app/job_commands_win32.h"
#include "app/job_session.h"
#include "app/main_title_win32.h"
#include "app/recent_files_win32.h"
#include "devices/programmer_link.h"
#include "files/file_dialogs_win32.h"
#include "files/file_messages.h"
#include "files/file_state.h"
#include "files/load_save_win32.h"
#include "link/link_state.h"
#include "operations/frame/worker.h"
#include "operations/frame/worker_win32.h"
#include "platform/ui.h"
#include "platform/win32/text_codec.h"
#include "resources/resource_ids.h"

namespace {
// What one run of a command carries from step to step.
struct FileRun {
    HWND window = nullptr;
    // Set for a recent entry as well as for a named open; the menu commands leave it empty.
    std::wstring named;    // the named open's path
    int recentCommand = 0; // the recent entry's menu command
    std::string keptPath;  // the file before, for a load that does not start
    std::string keptTitle;
    // UTF-8, from the job dialog or from OpenFileByName; PlanJob turns it into the plan that the
    // later job steps read.
    std::string jobPath; // Open Job's file and what it plans
    JobOpenPlan jobPlan;
};

// The format's one argument is the title current at the call. ShowNotOpen runs before RestoreName,
// so its box names the refused file and not the one put back. wsprintfA writes at most 1024 bytes,
// which is the buffer's size.
void ShowFileMessage(HWND window, const char *format) {
    char text[1024];
    wsprintfA(text, format, CurrentFileTitle.c_str());
    Ui().ShowMessageBox(window, text, AppCaption, MbOk | MbIconWarning);
}

// Whether `path` names a job file (.qvjob, in any case) rather than a data file.
bool NamesJobFile(const std::wstring &path) {
    const std::wstring extension = L".qvjob";
    // The length test keeps the offset from falling below zero: for "a.qvjob", 7 characters
    // against 6, the comparison starts at offset 1. A path that is only the extension counts as a
    // data file.
    return path.size() > extension.size() &&
           _wcsicmp(path.c_str() + path.size() - extension.size(), extension.c_str()) == 0;
}

StepOutcome YesIf(bool yes) {
    return yes ? StepOutcome::Yes : StepOutcome::No;
}

// A transfer's return and whether its format dialog was cancelled.
StepOutcome TransferOutcome(int started) {
    if (started)
        return StepOutcome::Yes;
    // Meaningful only if the flag was cleared just before the transfer was called.
    return FileDialogCancelled ? StepOutcome::Cancelled : StepOutcome::No;
}

StepOutcome Run(FileRun &run, FileStep step) {
    HWND window = run.window;
    switch (step) {
    case FileStep::AskToSave: {
        int answer = AskToSaveChanges(window);
        if (answer == IdYes)
            return StepOutcome::Yes;
        // Any answer but Yes and No stops the command with nothing saved or opened.
        return answer == IdNo ? StepOutcome::No : StepOutcome::Cancelled;
    }
    case FileStep::SaveFirst:
        // Through the window, as the menu's Save would run.
        return YesIf(SendMessageW(window, WM_COMMAND, IDM_SAVE, 0) != 0);
    // Has to run before ChooseOpenFile or TakeNamedFile, which replace the current path and title.
    case FileStep::KeepName:
        run.keptPath = CurrentFilePath;
        run.keptTitle = CurrentFileTitle;
        break;
    case FileStep::RestoreName:
        CurrentFilePath = run.keptPath;
        CurrentFileTitle = run.keptTitle;
        break;
    case FileStep::ClearName:
        CurrentFilePath.clear();
        CurrentFileTitle.clear();
        break;
    case FileStep::TakeNamedFile:
        TakeNamedFile(run.named);
        break;
    case FileStep::ChooseOpenFile:
        return YesIf(ChooseOpenFile(window));
    case FileStep::ChooseSaveFile:
        return YesIf(ChooseSaveFile(window));
    case FileStep::LoadFile:
        // A flag left set by an earlier command would make a refused load look cancelled, and its
        // box would not be shown.
        FileDialogCancelled = 0;
        return TransferOutcome(LoadFile(window, CurrentFilePath.c_str()));
    case FileStep::SaveFile:
        FileDialogCancelled = 0;
        return TransferOutcome(SaveFile(window, CurrentFilePath.c_str()));
    case FileStep::ShowNotOpen:
        ShowFileMessage(window, MsgNotOpen);
        break;
    case FileStep::ShowCouldNotSave:
        ShowFileMessage(window, MsgCouldNotSave);
        break;
    case FileStep::ShowCouldNotSaveTo:
        ShowFileMessage(window, MsgCouldNotSaveTo);
        break;
    case FileStep::CheckRecentFile:
        return YesIf(RecentFileFound(run.named));
    case FileStep::ForgetRecentFile:
        ForgetMissingRecentFile(window, run.recentCommand);
        break;
    case FileStep::NoteRecent:
        NoteRecentFile(window, CurrentFilePath);
        break;
    case FileStep::ShowTitle:
        UpdateMainTitle(window);
        break;
    case FileStep::ClearUnsaved:
        UnsavedChanges = 0;
        break;
    case FileStep::EndJob:
        // For a job this comes before the device is selected, so a failure in a later step leaves
        // no job open. For a data file it comes after the load has started, so a refused load
        // keeps the job.
        EndJob(window);
        break;
    case FileStep::ChooseJobFile:
        return YesIf(ChooseJobToOpen(window, run.jobPath));
    case FileStep::PlanJob:
        return YesIf(PlanJobFromFile(window, run.jobPath, run.jobPlan));
    case FileStep::ConnectProgrammer:
        return YesIf(RenewLink(window, PortChoice::AsLastLink) != 0);
    case FileStep::CheckJobModel:
        return YesIf(JobModelMatches(window, run.jobPlan));
    case FileStep::WaitForEarlierWorker:
        WaitForEarlierWorker(window);
        break;
    case FileStep::SelectJobDevice:
        return YesIf(SelectJobDevice(window, run.jobPlan));
    case FileStep::SetJobRange:
        return YesIf(SetJobRange(window, run.jobPlan));
    case FileStep::LoadJobData:
        // Gives no outcome here: the command counts as finished once the call returns.
        LoadJobData(window, run.jobPlan);
        break;
    case FileStep::Finished:
    case FileStep::Stopped:
        break;
    }
    return StepOutcome::Yes;
}

// Taken once per command and not refreshed between steps. A Save that began without a file name
// keeps fileNamed false after the dialog has chosen one, so its failure shows the Save As box.
FileFacts GatherFacts(HWND window, bool nameGiven) {
    FileFacts facts;
    facts.unsavedChanges = UnsavedChanges != 0;
    facts.fileNamed = !CurrentFilePath.empty();
    facts.nameGiven = nameGiven;
    // Only the named, recent and named job opens are refused on this.
    facts.windowHeld = !IsWindowEnabled(window) || WorkerBusy;
    facts.linkConfirmed = LinkConfirmed != 0;
    return facts;
}

// Save with a named file runs SaveFile, ClearUnsaved and NoteRecent, then reaches Finished and
// returns 1. Stopped, or running into the step limit, returns 0.
int Walk(FileRun &run, FileCommand command, const FileFacts &facts) {
    FileStep step = FirstFileStep(command, facts);
    for (int n = 0; n < FileCommandStepLimit && !FileCommandOver(step); ++n)
        step = NextFileStep(command, facts, step, Run(run, step));
    return step == FileStep::Finished ? 1 : 0;
}
} // namespace

int RunFileCommand(HWND mainWindow, FileCommand command) {
    FileRun run;
    run.window = mainWindow;
    return Walk(run, command, GatherFacts(mainWindow, false));
}

int OpenFileByName(HWND mainWindow, const std::wstring &path) {
    FileRun run;
    run.window = mainWindow;
    run.named = path;
    if (NamesJobFile(path)) {
        // With the path already here, the walk starts at PlanJob instead of the job dialog.
        run.jobPath = WideToUtf8(path);
        return Walk(run, FileCommand::OpenNamedJob, GatherFacts(mainWindow, true));
    }
    return Walk(run, FileCommand::OpenNamed, GatherFacts(mainWindow, !path.empty()));
}

int OpenRecentFile(HWND mainWindow, int command) {
    FileRun run;
    run.window = mainWindow;
    run.recentCommand = command;
    // An empty path makes nameGiven false, and the command stops before its first step without a
    // box.
    run.named = RecentFilePath(command);
    return Walk(run, FileCommand::OpenRecent, GatherFacts(mainWindow, !run.named.empty()));
}
