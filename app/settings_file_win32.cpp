// The settings file's place on this machine: the legacy Windows-directory file on old Windows,
// else Brightfen\QVFORWIN under the user's application-data folder.
#include "app/settings_file_win32.h"

#include <windows.h>

#include <shlobj.h>
#include <shlwapi.h>

#include "app/recent_files.h"
#include "app/settings_file.h"
#include "app/window_settings.h"
#include "operations/checks/safer_write.h"
#include "platform/ui.h"
#include "platform/win32/text_codec.h"

// Finds the settings file at start-up and loads the window's share of it. LocateSettingsFile
// gathers facts about the machine, lets ChooseSettingsPath decide and creates the folders that
// choice needs. LocateAndReadWindowData stores the path in ProgramSettings before anything is read
// through it, tests that the file can be opened, and only then reads the sections.
IniFileStore ProgramSettings;

namespace {
int CurrentWindowsVersionCode() {
    OSVERSIONINFOW info{};
    // Windows checks this size to tell which structure it was given; the call fails when it is not
    // set.
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    BOOL known = GetVersionExW(&info);
#pragma GCC diagnostic pop
    // A failed query gives -1, which ChooseSettingsPath groups with the old systems: a file
    // already in the Windows directory is then used.
    return WindowsVersionCode(known != 0, static_cast<int>(info.dwMajorVersion),
                              static_cast<int>(info.dwMinorVersion));
}

std::string LocateSettingsFile() {
    SettingsPathFacts facts;
    facts.versionCode = CurrentWindowsVersionCode();
    wchar_t windowsFolder[256] = {};
    GetWindowsDirectoryW(windowsFolder, 256);
    facts.windowsFolder = WideToUtf8(windowsFolder);
    std::wstring legacy = Utf8ToWide(LegacySettingsPath(facts.windowsFolder));
    facts.legacyFileExists = PathFileExistsW(legacy.c_str()) != 0;
    wchar_t appData[MAX_PATH] = {};
    // On failure the folder stays empty, and ChooseSettingsPath falls back to the Windows
    // directory.
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData)))
        facts.appDataFolder = WideToUtf8(appData);
    std::vector<std::string> folders;
    std::string path = ChooseSettingsPath(facts, folders);
    // Goes in the order given, parent first, because CreateDirectoryW makes only the last folder
    // of a path.
    for (const std::string &folder : folders) {
        std::wstring wide = Utf8ToWide(folder);
        if (!PathIsDirectoryW(wide.c_str()))
            CreateDirectoryW(wide.c_str(), nullptr);
    }
    return path;
}
} // namespace

int LocateAndReadWindowData() {
    ProgramSettings.SetPath(LocateSettingsFile());
    // Opened exclusively for reading and writing: a read-only or locked file counts as missing.
    HANDLE file =
        CreateFileW(Utf8ToWide(ProgramSettings.Path()).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Nothing is read in this case, so the settings keep the values they already hold; the 0 tells
    // the caller so.
    if (file == INVALID_HANDLE_VALUE) {
        Ui().ShowMessageBox(nullptr, SettingsCreatedMessage, AppCaption, MbOk | MbIconWarning);
        return 0;
    }
    // The handle shares the file with nobody, so it has to be closed before the reads below open
    // the file again.
    CloseHandle(file);
    ReadSettingsKeys(ProgramSettings, WindowSettingsKeys());
    ReadSaferWriteSettings(ProgramSettings);
    ReadRecentFileSettings(ProgramSettings);
    ReadHelpWindowSettings(ProgramSettings);
    return 1;
}
