// File > Open Job's steps (file_commands.h orders them), Save Job, the end of a job (Close Job and
// one the user has departed from) and the open job's gate before Write and Program.
#pragma once
#include <windows.h>

#include <string>

#include "app/job_session.h"

// Posted by the worker of a job's data file load: wParam 1 when the file loaded whole.
inline constexpr UINT WM_JOB_DATA_LOADED = WM_APP + 20;

// Open Job's steps, in the order file_commands.h gives them: the job file chosen, read and
// checked, then the device, the range and the data file set as Device Select, the range dialog and
// File > Open would set them. Each that fails shows one box (none for a cancelled dialog) and
// returns false. The job is open once its data file has loaded (WM_JOB_DATA_LOADED).
bool ChooseJobToOpen(HWND mainWindow, std::string &path);
// The job file read and planned against its data file.
bool PlanJobFromFile(HWND mainWindow, const std::string &path, JobOpenPlan &plan);
// The programmer is the model the job was made for.
bool JobModelMatches(HWND mainWindow, const JobOpenPlan &plan);
// Device Select's steps with the lists left at the job's device: the model's checks and notices,
// DeviceSelection and status bar part 0, then the device set-up exchange. The job is then held
// against the device as DeviceSelection names it.
bool SelectJobDevice(HWND mainWindow, JobOpenPlan &plan);
// MODE_SET's steps with the job's fields typed in and its confirmation taken as given.
bool SetJobRange(HWND mainWindow, JobOpenPlan &plan);
// File > Open's load with the job's format and offset in place of LOADFILE's fields; a load that
// does not start leaves the file before current.
void LoadJobData(HWND mainWindow, const JobOpenPlan &plan);
void OnJobDataLoaded(HWND mainWindow, WPARAM loadedWhole);
// The job ends: none is open (nor loading), the title drops its name, Close Job is greyed and
// Write and Program are no longer gated. Close Job, and any load of another data file.
void EndJob(HWND mainWindow);
// Ends the open job when the program no longer has its model, device, range or mode: after a
// Device Select of another device, another range or mode taken in the range dialog, or a
// connection to another model. Run after every command of the main window.
void EndJobIfDeparted(HWND mainWindow);
// Save Job: a job written from the selection, the range and the data file as they stand.
void OnSaveJob(HWND mainWindow);
// Write and Program go on only when this is true: no job is open, or the image passes its gate
// (else its box has been shown).
bool JobGateAllows(HWND mainWindow);
