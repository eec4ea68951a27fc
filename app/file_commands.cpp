// The order of the file commands' steps and what each outcome leads to.
#include "app/file_commands.h"

namespace {
bool Saves(FileCommand command) {
    return command == FileCommand::Save || command == FileCommand::SaveAs;
}

bool OpensJob(FileCommand command) {
    return command == FileCommand::OpenJob || command == FileCommand::OpenNamedJob;
}

// Where a command goes once the save prompt has let it on (or was not needed).
FileStep AfterPrompt(FileCommand command) {
    switch (command) {
    case FileCommand::New:
        // A new document is not the job's data file any more.
        return FileStep::EndJob;
    default:
        return OpensJob(command) ? FileStep::WaitForEarlierWorker : FileStep::KeepName;
    }
}

FileStep Prompted(FileCommand command, const FileFacts &facts) {
    return facts.unsavedChanges ? FileStep::AskToSave : AfterPrompt(command);
}

FileStep AfterEndJob(FileCommand command) {
    switch (command) {
    case FileCommand::New:
        return FileStep::ClearName;
    case FileCommand::OpenJob:
    case FileCommand::OpenNamedJob:
        return FileStep::SelectJobDevice;
    case FileCommand::Open:
    case FileCommand::OpenNamed:
    case FileCommand::OpenRecent:
        return FileStep::NoteRecent;
    default:
        return FileStep::Finished;
    }
}

FileStep OnYes(StepOutcome outcome, FileStep next) {
    return outcome == StepOutcome::Yes ? next : FileStep::Stopped;
}
} // namespace

FileStep FirstFileStep(FileCommand command, const FileFacts &facts) {
    switch (command) {
    case FileCommand::New:
    case FileCommand::Open:
        return Prompted(command, facts);
    case FileCommand::Save:
        return facts.fileNamed ? FileStep::SaveFile : FileStep::ChooseSaveFile;
    case FileCommand::SaveAs:
        return FileStep::ChooseSaveFile;
    case FileCommand::OpenNamed:
    case FileCommand::OpenRecent:
        // While a dialog or an operation has the main window, no command reaches it.
        if (!facts.nameGiven || facts.windowHeld)
            return FileStep::Stopped;
        return command == FileCommand::OpenRecent ? FileStep::CheckRecentFile
                                                  : Prompted(command, facts);
    case FileCommand::OpenJob:
        return FileStep::ChooseJobFile;
    case FileCommand::OpenNamedJob:
        // Refused without a word while held, as a named data file is; the dialog is skipped.
        return !facts.nameGiven || facts.windowHeld ? FileStep::Stopped : FileStep::PlanJob;
    case FileCommand::CloseJob:
        return FileStep::EndJob;
    }
    return FileStep::Stopped;
}

FileStep NextFileStep(FileCommand command, const FileFacts &facts, FileStep done,
                      StepOutcome outcome) {
    switch (done) {
    case FileStep::Finished:
    case FileStep::Stopped:
        return done;
    case FileStep::AskToSave:
        if (outcome == StepOutcome::Yes)
            return FileStep::SaveFirst;
        return outcome == StepOutcome::No ? AfterPrompt(command) : FileStep::Stopped;
    case FileStep::SaveFirst:
        return OnYes(outcome, AfterPrompt(command));
    case FileStep::KeepName:
        return command == FileCommand::Open ? FileStep::ChooseOpenFile : FileStep::TakeNamedFile;
    case FileStep::ChooseOpenFile:
        return outcome == StepOutcome::Yes ? FileStep::LoadFile : FileStep::ShowTitle;
    case FileStep::TakeNamedFile:
        return FileStep::LoadFile;
    case FileStep::LoadFile:
        // Another file chosen on purpose is a departure from any open job: its gate would only
        // stand in the way of the file. A load that did not start leaves the file before current.
        if (outcome == StepOutcome::Yes)
            return FileStep::EndJob;
        return outcome == StepOutcome::No ? FileStep::ShowNotOpen : FileStep::RestoreName;
    case FileStep::ShowNotOpen:
        return FileStep::RestoreName;
    case FileStep::RestoreName:
    case FileStep::ClearName:
        return FileStep::ShowTitle;
    case FileStep::EndJob:
        return AfterEndJob(command);
    case FileStep::NoteRecent:
        return Saves(command) ? FileStep::Finished : FileStep::ShowTitle;
    case FileStep::ShowTitle:
        // Save As shows the chosen file's title before it writes; the others end with the title.
        return Saves(command) ? FileStep::SaveFile : FileStep::ClearUnsaved;
    case FileStep::ClearUnsaved:
        return Saves(command) ? FileStep::NoteRecent : FileStep::Finished;
    case FileStep::ChooseSaveFile:
        return OnYes(outcome, FileStep::ShowTitle);
    case FileStep::SaveFile:
        if (outcome == StepOutcome::Yes)
            return FileStep::ClearUnsaved;
        if (outcome == StepOutcome::Cancelled)
            return FileStep::Stopped;
        return command == FileCommand::Save && facts.fileNamed ? FileStep::ShowCouldNotSave
                                                               : FileStep::ShowCouldNotSaveTo;
    case FileStep::ShowCouldNotSave:
    case FileStep::ShowCouldNotSaveTo:
        return FileStep::Stopped;
    case FileStep::CheckRecentFile:
        return outcome == StepOutcome::Yes ? Prompted(command, facts) : FileStep::ForgetRecentFile;
    case FileStep::ForgetRecentFile:
        return FileStep::Stopped;
    case FileStep::ChooseJobFile:
        return OnYes(outcome, FileStep::PlanJob);
    case FileStep::PlanJob:
        return OnYes(outcome,
                     facts.linkConfirmed ? FileStep::CheckJobModel : FileStep::ConnectProgrammer);
    case FileStep::ConnectProgrammer:
        return OnYes(outcome, FileStep::CheckJobModel);
    case FileStep::CheckJobModel:
        // The prompt comes last of the checks: nothing is saved for a job that cannot open.
        return OnYes(outcome, Prompted(command, facts));
    case FileStep::WaitForEarlierWorker:
        // From here on the selection changes: the job open before no longer describes it.
        return FileStep::EndJob;
    case FileStep::SelectJobDevice:
        return OnYes(outcome, FileStep::SetJobRange);
    case FileStep::SetJobRange:
        return OnYes(outcome, FileStep::LoadJobData);
    case FileStep::LoadJobData:
        return FileStep::Finished;
    }
    return FileStep::Stopped;
}

bool FileCommandOver(FileStep step) {
    return step == FileStep::Finished || step == FileStep::Stopped;
}
