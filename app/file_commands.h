// The main window's file commands as decisions over facts: which step comes next, given the
// command, what the window knew when the command began and how the step before ended. The window
// runs each step and asks again until the command is over; nothing here touches a window, a file
// or the image, so every path through New, Open, Save, Save As, the named opens and the job
// commands can be walked without one.
#pragma once

enum class FileCommand {
    New,        // File > New
    Open,       // File > Open
    Save,       // File > Save: Save As while no file is named yet
    SaveAs,     // File > Save As
    OpenNamed,  // a file named without the open dialog: dropped, or given on the command line
    OpenRecent, // an entry of the recent list
    OpenJob,    // File > Open Job
    // A job file named without Open Job's dialog: on the command line, as Explorer's association
    // gives a double-clicked one, or dropped. It opens as Open Job opens the file it chose.
    OpenNamedJob,
    CloseJob, // File > Close Job
};

// What the window knows as the command begins.
struct FileFacts {
    bool unsavedChanges = false; // UnsavedChanges: New and the opens offer to save first
    bool fileNamed = false;      // CurrentFilePath is set: Save writes there without a dialog
    bool nameGiven = false;      // a named open came with a path, a recent command with an entry
    bool windowHeld = false;     // a dialog or an operation has the main window (or a worker runs)
    bool linkConfirmed = false;  // LinkConfirmed: Open Job connects first when it is not
};

enum class FileStep {
    // The ends of a command.
    Finished, // ran to its end: Save and Save As saved, a named open went past its checks
    Stopped,  // refused, cancelled or failed, each with its own box or none
    // The save prompt and the Save that its Yes runs.
    AskToSave, // Yes, No or Cancelled as answered
    SaveFirst, // Yes when the save went through (one that did not start counts as Cancel)
    // The current file's path and title.
    KeepName,      // copies kept of the path and the title
    RestoreName,   // the copies put back: the file before stays current
    ClearName,     // no file named
    TakeNamedFile, // the named path becomes the current file
    // Dialogs and the transfers they lead to.
    ChooseOpenFile,     // Yes when a file was chosen
    ChooseSaveFile,     // Yes when a file was chosen
    LoadFile,           // Yes started, No refused, Cancelled when the format dialog was cancelled
    SaveFile,           // Yes saved, No failed, Cancelled when the format dialog was cancelled
    ShowNotOpen,        // "Not Open ..." with the current title
    ShowCouldNotSave,   // the failed Save's box
    ShowCouldNotSaveTo, // the failed Save As's box
    // The recent list.
    CheckRecentFile,  // Yes when the entry's file is still there
    ForgetRecentFile, // says the file cannot be found and takes it off the list
    NoteRecent,       // the current file goes to the top of the list
    // The window and the open job.
    ShowTitle,    // the title bar from the current title (and the job)
    ClearUnsaved, // UnsavedChanges cleared
    EndJob,       // no job open any more
    // Open Job's own steps; each that fails has shown its own box (No).
    ChooseJobFile,        // Yes when a job file was chosen
    PlanJob,              // the job file read and checked against its data file
    ConnectProgrammer,    // Yes when the link now stands
    CheckJobModel,        // the programmer is the job's model
    WaitForEarlierWorker, // a save the prompt started ends before the programmer is spoken to
    SelectJobDevice,      // the job's device selected and set up
    SetJobRange,          // the job's range and mode taken
    LoadJobData,          // the job's data file loading; the job is open once it has loaded
};

// How a step ended; a step that cannot fail ends Yes.
enum class StepOutcome { Yes, No, Cancelled };

// The first step of `command`.
FileStep FirstFileStep(FileCommand command, const FileFacts &facts);
// The step after `done` ended as `outcome`. Finished and Stopped stay where they are.
FileStep NextFileStep(FileCommand command, const FileFacts &facts, FileStep done,
                      StepOutcome outcome);
// Finished or Stopped.
bool FileCommandOver(FileStep step);
// No command takes more steps than this; the window stops a run that would.
inline constexpr int FileCommandStepLimit = 32;
