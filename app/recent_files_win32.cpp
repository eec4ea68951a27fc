// The command-line file, files dropped on the main window and the recent files of the File menu.
#include "app/recent_files_win32.h"

#include "app/recent_files.h"
#include "platform/ui.h"
#include "platform/win32/text_codec.h"
#include "resources/resource_ids.h"

namespace {
// Marks a path kept in UTF-8 because code page 932 lacks one of its characters; a Windows path
// cannot begin so, its only colon being the drive's.
const char Utf8Mark[] = "utf-8:";

const char MissingFileText[] = "\ncannot be found. It is taken off the list of recent files.";

// Picks the form by a trial conversion: the call has no output buffer and only reports the length
// and whether a character was lost. WC_NO_BEST_FIT_CHARS makes a lookalike substitute count as a
// loss, since a path changed that way would name another file.
std::string StoredPath(const std::string &path) {
    std::wstring wide = Utf8ToWide(path);
    BOOL lossy = FALSE;
    int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.c_str(),
                                static_cast<int>(wide.size()), nullptr, 0, nullptr, &lossy);
    if (n > 0 && !lossy)
        return WideToCp932(wide);
    return Utf8Mark + path;
}

// Reverses StoredPath. The mark is tested first because the rest of a marked entry is UTF-8 and
// would be garbled if read as code page 932. sizeof counts the terminating null, hence the minus
// 1.
std::string TakenPath(const std::string &stored) {
    if (stored.rfind(Utf8Mark, 0) == 0)
        return stored.substr(sizeof Utf8Mark - 1);
    return WideToUtf8(Cp932ToWide(stored));
}

// Found by position, so File has to stay the first menu of the bar.
HMENU FileMenu(HWND mainWindow) {
    return GetSubMenu(GetMenu(mainWindow), 0);
}

std::wstring FullPath(const std::wstring &name) {
    // The sizing call counts the terminating null and the second call does not: for C:\a.hex they
    // return 9 and 8. The last resize therefore drops the null.
    DWORD n = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return name;
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(name.c_str(), n, full.data(), nullptr);
    full.resize(n);
    return full;
}
} // namespace

// Has to run before the recent files are read or written; until then the codec passes paths
// through unchanged.
void InstallRecentPathCodec() {
    SetRecentPathCodec({StoredPath, TakenPath});
}

// Rebuilds the entries from nothing on each call, so it can be repeated after any change to the
// list.
void ShowRecentFiles(HWND mainWindow) {
    HMENU menu = FileMenu(mainWindow);
    if (!menu)
        return;
    DeleteMenu(menu, IDM_RECENT_SEPARATOR, MF_BYCOMMAND);
    // Goes through every possible id, not just the list's present size, because the list may have
    // shrunk since the menu was built. Deleting an id that is absent does nothing.
    for (int i = 0; i < RecentFilesLimit; ++i)
        DeleteMenu(menu, IDM_RECENT_FILE_1 + i, MF_BYCOMMAND);
    if (!RecentFiles.empty()) {
        // The separator carries an id of its own, so that it is found again whatever else the
        // menu holds.
        MENUITEMINFOW separator{};
        separator.cbSize = sizeof separator;
        separator.fMask = MIIM_FTYPE | MIIM_ID;
        separator.fType = MFT_SEPARATOR;
        separator.wID = IDM_RECENT_SEPARATOR;
        InsertMenuItemW(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &separator);
    }
    for (size_t i = 0; i < RecentFiles.size(); ++i) {
        std::wstring text = Utf8ToWide(RecentMenuText(static_cast<int>(i), RecentFiles[i]));
        // The ids run on from IDM_RECENT_FILE_1 in list order; RecentFileIndex subtracts the same
        // base to get back to the entry.
        AppendMenuW(menu, MF_STRING, IDM_RECENT_FILE_1 + i, text.c_str());
    }
    DrawMenuBar(mainWindow);
}

void NoteRecentFile(HWND mainWindow, const std::string &path) {
    RememberRecentFile(RecentFiles, path);
    ShowRecentFiles(mainWindow);
}

int RecentFileIndex(int command) {
    int index = command - IDM_RECENT_FILE_1;
    return index >= 0 && index < static_cast<int>(RecentFiles.size()) ? index : -1;
}

std::wstring RecentFilePath(int command) {
    int index = RecentFileIndex(command);
    if (index < 0)
        return {};
    return Utf8ToWide(RecentFiles[static_cast<size_t>(index)]);
}

bool RecentFileFound(const std::wstring &path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void ForgetMissingRecentFile(HWND mainWindow, int command) {
    int index = RecentFileIndex(command);
    if (index < 0)
        return;
    // A copy, not a reference: ForgetRecentFile erases from this very list while still comparing
    // against the path.
    std::string path = RecentFiles[static_cast<size_t>(index)];
    std::string text = "The file " + WideToCp932(Utf8ToWide(path)) + MissingFileText;
    Ui().ShowMessageBox(mainWindow, text, AppCaption, MbOk | MbIconWarning);
    ForgetRecentFile(RecentFiles, path);
    ShowRecentFiles(mainWindow);
}

std::wstring CommandLineFile() {
    int count = 0;
    LPWSTR *arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return {};
    // Argument 0 is the program itself. The name is copied before LocalFree releases the block
    // that holds all the arguments.
    std::wstring name = count > 1 ? arguments[1] : L"";
    LocalFree(arguments);
    return name.empty() ? name : FullPath(name);
}

std::wstring DroppedFile(HDROP drop) {
    // The length comes back without the terminating null, so the buffer gets one more place and
    // the second resize trims it to what was copied.
    UINT n = DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring name;
    if (n > 0 && n != 0xFFFFFFFF) {
        name.resize(n + 1);
        name.resize(DragQueryFileW(drop, 0, name.data(), n + 1));
    }
    // Runs even when no name was obtained, since the drop's memory has to be released either way;
    // `drop` is invalid afterwards.
    DragFinish(drop);
    return name.empty() ? name : FullPath(name);
}
