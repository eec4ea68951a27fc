// File > Open Job, Save Job and Close Job, the open job's gate before Write and Program, and the
// end of a job the user has departed from, as the main window runs them.
#pragma once
#include <windows.h>

#include <string>

// Posted by the worker of a job's data file load: wParam 1 when the file loaded whole.
inline constexpr UINT WM_JOB_DATA_LOADED = WM_APP + 20;

// Open Job: the job file chosen, read and checked, then the device, the range and the data file
// set as Device Select, the range dialog and File > Open would set them. The job is open once its
// data file has loaded (WM_JOB_DATA_LOADED); any failure shows one box and leaves no job open.
void OnOpenJob(HWND mainWindow);
// Open Job's steps after the dialog, for the job file at `path` (UTF-8): the command line names
// one so when Explorer opens a job with the program.
void OpenJobFile(HWND mainWindow, const std::string &path);
// Whether `path` names a job file (.qvjob, in any case) rather than a data file.
bool NamesJobFile(const std::wstring &path);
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
